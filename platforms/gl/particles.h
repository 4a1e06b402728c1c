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

// How far along the ground towards the camera a particle of a thinned
// emitter may trail before it is as faint as it gets, world units, and how
// faint that is (a share of its own alpha).
inline constexpr double THIN_TRAIL = 14;
inline constexpr double THIN_LEAST = 0.12;

// The share of its alpha a particle keeps that has trailed from its
// emitter's place towards a camera looking along `forward`: measured along
// the ground only, so smoke rising straight up keeps all of it.
double thinnedTowardCamera(Vec3 particle, Vec3 emitter, Vec3 forward);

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
