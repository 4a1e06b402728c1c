#pragma once

// Particle emitters (smoke, dirt), started, moved and removed by the game;
// the host spawns, moves and draws their particles.

#include <optional>
#include <string>

#include "platform/types.h"

namespace tg {

// An emitter's set-up. Unset optionals mean "the renderer's default".
struct EmitterSettings {
    std::string texture;
    double rate = 0;                          // particles per second
    double lifetimeMin = 1, lifetimeMax = 1;  // seconds
    double coneSpread = 0;
    double scale = 1;
    double alphaChangeMin = 0, alphaChangeMax = 0;  // per second
    std::optional<double> gravity;
    std::optional<double> speedMin, speedMax;
    Vec3 direction{0, 0, 1};
    Vec3 position;
    // Particles left behind towards the camera fade, so that a plume does
    // not hide what emits it from a camera that follows it.
    bool thinTowardCamera = false;
};

class Particles {
public:
    virtual ~Particles() = default;
    virtual EmitterId addEmitter(const EmitterSettings& settings) = 0;
    virtual void startEmitter(EmitterId emitter) = 0;
    virtual void setEmitterRate(EmitterId emitter, double particlesPerSecond) = 0;
    virtual void setEmitterPosition(EmitterId emitter, Vec3 position) = 0;
    virtual void setEmitterDirection(EmitterId emitter, Vec3 direction) = 0;
    virtual void removeEmitter(EmitterId emitter) = 0;
};

}  // namespace tg
