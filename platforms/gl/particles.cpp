#include "gl/particles.h"

#include <algorithm>
#include <cmath>

namespace tg {

double thinnedTowardCamera(Vec3 particle, Vec3 emitter, Vec3 forward) {
    const double length = std::hypot(forward.x, forward.y);
    if (length <= 0) return 1;
    // Negative: between the emitter and the camera.
    const double ahead =
        ((particle.x - emitter.x) * forward.x + (particle.y - emitter.y) * forward.y) / length;
    return std::clamp(1 + ahead / THIN_TRAIL, THIN_LEAST, 1.0);
}

EmitterId ParticleSystem::add(const EmitterSettings& settings) {
    EmitterId id = next_++;
    emitters_[id].settings = settings;
    return id;
}

void ParticleSystem::start(EmitterId id) {
    auto it = emitters_.find(id);
    if (it != emitters_.end()) it->second.started = true;
}

void ParticleSystem::setRate(EmitterId id, double particlesPerSecond) {
    auto it = emitters_.find(id);
    if (it != emitters_.end()) it->second.settings.rate = particlesPerSecond;
}

void ParticleSystem::setPosition(EmitterId id, Vec3 position) {
    auto it = emitters_.find(id);
    if (it != emitters_.end()) it->second.settings.position = position;
}

void ParticleSystem::setDirection(EmitterId id, Vec3 direction) {
    auto it = emitters_.find(id);
    if (it != emitters_.end()) it->second.settings.direction = direction;
}

void ParticleSystem::remove(EmitterId id) {
    emitters_.erase(id);
}

double ParticleSystem::uniform(double lo, double hi) {
    if (hi <= lo) return lo;
    return lo + (hi - lo) * std::uniform_real_distribution<double>(0, 1)(random_);
}

void ParticleSystem::advance(double dt) {
    if (dt <= 0) return;
    for (auto& [id, e] : emitters_) {
        const EmitterSettings& s = e.settings;
        const double gravity = s.gravity.value_or(DEFAULT_GRAVITY);
        for (Particle& p : e.particles) {
            p.age += dt;
            p.velocity.z += gravity * dt;
            p.position.x += p.velocity.x * dt;
            p.position.y += p.velocity.y * dt;
            p.position.z += p.velocity.z * dt;
            p.alpha += p.alphaChange * dt;
        }
        e.particles.erase(
            std::remove_if(e.particles.begin(), e.particles.end(),
                           [](const Particle& p) { return p.age >= p.lifetime || p.alpha <= 0; }),
            e.particles.end());
        if (!e.started || s.rate <= 0) continue;

        e.carry += s.rate * dt;
        const double len = std::sqrt(s.direction.x * s.direction.x + s.direction.y * s.direction.y +
                                     s.direction.z * s.direction.z);
        const Vec3 dir = len > 1e-9
                             ? Vec3{s.direction.x / len, s.direction.y / len, s.direction.z / len}
                             : Vec3{0, 0, 1};
        while (e.carry >= 1) {
            e.carry -= 1;
            if (static_cast<int>(e.particles.size()) >= MAX_PARTICLES_PER_EMITTER) continue;
            Particle p;
            p.position = s.position;
            // The cone spread scatters each axis of the direction by up to
            // that much before the speed is applied.
            Vec3 d{dir.x + uniform(-s.coneSpread, s.coneSpread),
                   dir.y + uniform(-s.coneSpread, s.coneSpread),
                   dir.z + uniform(-s.coneSpread, s.coneSpread)};
            const double speed = uniform(s.speedMin.value_or(DEFAULT_SPEED_MIN),
                                         s.speedMax.value_or(DEFAULT_SPEED_MAX));
            p.velocity = {d.x * speed, d.y * speed, d.z * speed};
            p.lifetime = uniform(s.lifetimeMin, s.lifetimeMax);
            p.alphaChange = uniform(s.alphaChangeMin, s.alphaChangeMax);
            p.scale = s.scale;
            e.particles.push_back(p);
        }
    }
}

}  // namespace tg
