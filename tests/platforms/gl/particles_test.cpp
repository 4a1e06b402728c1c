#include "gl/particles.h"

#include <gtest/gtest.h>

namespace tg {
namespace {

EmitterSettings smoke() {
    EmitterSettings s;
    s.texture = "race/smoke.png";
    s.rate = 60;
    // Equal minimum and maximum leave nothing to chance. Ten seconds also outlast the three that
    // the rate test runs, so no particle retires while it counts.
    s.lifetimeMin = s.lifetimeMax = 10;
    s.direction = {0, 0, 1};
    s.speedMin = s.speedMax = 5;
    return s;
}

TEST(Particles, RateSpawnsThatManyASecondOnlyOnceStarted) {
    ParticleSystem system;
    EmitterId id = system.addEmitter(smoke());
    for (int i = 0; i < 60; ++i) system.advance(1.0 / 60);
    EXPECT_TRUE(system.particlesOf(id).empty());
    system.startEmitter(id);
    for (int i = 0; i < 60; ++i) system.advance(1.0 / 60);
    EXPECT_NEAR(static_cast<double>(system.particlesOf(id).size()), 60, 1);
    system.setEmitterRate(id, 0);
    for (int i = 0; i < 60; ++i) system.advance(1.0 / 60);
    EXPECT_NEAR(static_cast<double>(system.particlesOf(id).size()), 60, 1);
    system.removeEmitter(id);
    EXPECT_TRUE(system.emitters().empty());
    EXPECT_TRUE(system.particlesOf(id).empty());  // its particles go with it
}

TEST(Particles, GravitySpeedAndDirectionMoveThem) {
    ParticleSystem system;
    EmitterSettings dirt = smoke();
    dirt.gravity = -200;
    dirt.speedMin = dirt.speedMax = 50;
    dirt.direction = {0, 0, 1};
    dirt.position = {4, 100, 0.5};
    EmitterId id = system.addEmitter(dirt);
    system.startEmitter(id);
    system.advance(1.0 / 60);  // one particle is born
    system.setEmitterRate(id, 0);
    for (int i = 0; i < 30; ++i) system.advance(1.0 / 60);
    ASSERT_EQ(system.particlesOf(id).size(), 1u);
    const Particle& p = system.particlesOf(id)[0];
    // Thrown up at 50, pulled down at 200 per second squared: falling by now.
    EXPECT_LT(p.velocity.z, 0);
    EXPECT_NEAR(p.position.x, 4, 1e-9);
    EXPECT_NEAR(p.position.y, 100, 1e-9);
}

TEST(Particles, LifetimeAndFadingRetireThem) {
    struct Case {
        double lifetime, alphaChange;
        int steps;  // of 1/60 s after the birth
        bool alive;
    };
    const Case cases[] = {
        {1.8, -0.5, 100, true},   // 1.67 s old, alpha 0.17
        {1.8, -0.5, 110, false},  // past its lifetime
        {10, -2.0, 29, true},     // alpha just above 0
        {10, -2.0, 31, false},    // faded out
    };
    for (const Case& c : cases) {
        ParticleSystem system;
        EmitterSettings s = smoke();
        s.lifetimeMin = s.lifetimeMax = c.lifetime;
        s.alphaChangeMin = s.alphaChangeMax = c.alphaChange;
        EmitterId id = system.addEmitter(s);
        system.startEmitter(id);
        system.advance(1.0 / 60);
        system.setEmitterRate(id, 0);
        for (int i = 0; i < c.steps; ++i) system.advance(1.0 / 60);
        EXPECT_EQ(!system.particlesOf(id).empty(), c.alive)
            << c.lifetime << " " << c.alphaChange << " " << c.steps;
    }
}

TEST(Particles, ChangesToAMissingEmitterAreIgnored) {
    ParticleSystem system;
    system.startEmitter(3);
    system.setEmitterRate(3, 10);
    system.setEmitterPosition(3, {1, 2, 3});
    system.setEmitterDirection(3, {1, 0, 0});
    system.removeEmitter(3);
    system.advance(1);
    EXPECT_TRUE(system.emitters().empty());
}

// Smoke left behind by a tractor driving away trails towards the chase
// camera and fades with it; smoke rising straight up or blown away from the
// camera keeps its alpha.
TEST(Particles, AThinnedPlumeFadesOnlyWhereItTrailsTowardsTheCamera) {
    const Vec3 stack{4, 100, 11};
    const Vec3 chase{0, 0.866, -0.5};  // looking down the track, 60 degrees down
    const Vec3 side{0.866, 0, -0.5};   // the replay's, from the side
    struct Case {
        Vec3 particle;
        Vec3 forward;
        double share;
    };
    const Case cases[] = {
        {{4, 100, 11}, chase, 1},                            // just out of the stack
        {{4, 100, 30}, chase, 1},                            // risen straight up
        {{4, 110, 14}, chase, 1},                            // ahead, away from the camera
        {{4, 100 - THIN_TRAIL / 2, 14}, chase, 0.5},         // half way back
        {{4, 100 - THIN_TRAIL * 3, 20}, chase, THIN_LEAST},  // far back: as faint as it gets
        {{4, 100 - THIN_TRAIL * 3, 20}, side, 1},            // the same seen from the side
        {{4, 100, 11}, Vec3{0, 0, -1}, 1},                   // straight down: no ground direction
    };
    for (const Case& c : cases)
        EXPECT_NEAR(thinnedTowardCamera(c.particle, stack, c.forward), c.share, 1e-9)
            << c.particle.x << " " << c.particle.y << " " << c.particle.z;
}

}  // namespace
}  // namespace tg
