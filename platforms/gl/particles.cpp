/*
 * Steps particles on the CPU: advance() ages and moves those in flight, drops the spent ones, then
 * spawns new ones from each emitter's settings. They live in flights_, keyed by emitter id.
 * particlesOf() returns a reference into that map, so a later advance() may change or reallocate
 * what the caller holds. thinnedTowardCamera() uses none of this state.
 */
#include "gl/particles.h"

#include <algorithm>
#include <cmath>

namespace tg {

double thinnedTowardCamera(Vec3 particle, Vec3 emitter, Vec3 forward) {
    const double length = std::hypot(forward.x, forward.y);
    // A view straight down has no direction along the ground, and dividing by its zero length must
    // be avoided.
    if (length <= 0) return 1;
    // Negative: between the emitter and the camera.
    const double ahead =
        ((particle.x - emitter.x) * forward.x + (particle.y - emitter.y) * forward.y) / length;
    // With a trail of 14, 7 units towards the camera gives 1 - 0.5 = 0.5; from 12.32 units on it
    // stays at 0.12.
    return std::clamp(1 + ahead / THIN_TRAIL, THIN_LEAST, 1.0);
}

const std::vector<Particle>& ParticleSystem::particlesOf(EmitterId id) const {
    // Static, so the returned reference outlives the call.
    static const std::vector<Particle> none;
    auto it = flights_.find(id);
    return it == flights_.end() ? none : it->second.particles;
}

double ParticleSystem::uniform(double lo, double hi) {
    // An empty or reversed range gives lo and draws no random number.
    if (hi <= lo) return lo;
    return lo + (hi - lo) * std::uniform_real_distribution<double>(0, 1)(random_);
}

void ParticleSystem::advance(double dt) {
    if (dt <= 0) return;
    for (const auto& [id, emitter] : emitters()) {
        const EmitterSettings& s = emitter.settings;
        Flight& flight = flights_[id];
        const double gravity = s.gravity.value_or(DEFAULT_GRAVITY);
        for (Particle& p : flight.particles) {
            p.age += dt;
            p.velocity.z += gravity * dt;
            p.position.x += p.velocity.x * dt;
            p.position.y += p.velocity.y * dt;
            p.position.z += p.velocity.z * dt;
            p.alpha += p.alphaChange * dt;
        }
        flight.particles.erase(
            std::remove_if(flight.particles.begin(), flight.particles.end(),
                           [](const Particle& p) { return p.age >= p.lifetime || p.alpha <= 0; }),
            flight.particles.end());
        // A stopped emitter spawns nothing, but its particles were moved above and fly on until
        // spent.
        if (!emitter.started || s.rate <= 0) continue;

        // From zero, rate 25 and dt 0.1 owe 2.5: two spawn now and 0.5 carries over.
        flight.carry += s.rate * dt;
        const double len = std::sqrt(s.direction.x * s.direction.x + s.direction.y * s.direction.y +
                                     s.direction.z * s.direction.z);
        const Vec3 dir = len > 1e-9
                             ? Vec3{s.direction.x / len, s.direction.y / len, s.direction.z / len}
                             : Vec3{0, 0, 1};
        while (flight.carry >= 1) {
            flight.carry -= 1;
            // The debt is already paid down here, so a full emitter saves up no burst for later.
            if (static_cast<int>(flight.particles.size()) >= MAX_PARTICLES_PER_EMITTER) continue;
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
            flight.particles.push_back(p);
        }
    }
}

}  // namespace tg
