#pragma once

// Particle emitters for smoke and dirt: spawned at a rate, flying along a
// cone about the emitter's direction, pulled by gravity along -z, fading by
// their alpha change. Plain C++ with its own random numbers, so drawing
// never touches the game's generator (the pull stays the same on any host).

#include <map>
#include <random>
#include <vector>

#include "common/emitter_table.h"
#include "platform/particles.h"

namespace tg {

struct Particle {
    Vec3 position;                 // world units
    Vec3 velocity;                 // world units per second
    double age = 0, lifetime = 1;  // seconds
    double alpha = 1;
    double alphaChange = 0;  // per second
    double scale = 1;
};

class ParticleSystem : public EmitterTable {
public:
    // Used where an emitter leaves them unset.
    static constexpr double DEFAULT_GRAVITY = 0;    // world units per second squared
    static constexpr double DEFAULT_SPEED_MIN = 6;  // world units per second
    static constexpr double DEFAULT_SPEED_MAX = 10;
    static constexpr int MAX_PARTICLES_PER_EMITTER = 400;

    // Moves time on by dt seconds: spawns, moves and retires particles.
    void advance(double dt);

    // The live particles of an emitter (none for an unknown one).
    const std::vector<Particle>& particlesOf(EmitterId id) const;

private:
    struct Flight {
        double carry = 0;  // fraction of a particle owed from earlier steps
        std::vector<Particle> particles;
    };
    void forget(EmitterId id) override { flights_.erase(id); }
    double uniform(double lo, double hi);

    std::map<EmitterId, Flight> flights_;
    std::minstd_rand random_{12345};
};

}  // namespace tg
