#include "sim/car.h"

#include <algorithm>
#include <array>

#include "base/math.h"

namespace tg {

double Car::getHP() const {
    // The curve is walked by polylineLerp's own rule, which climbs only part
    // of each segment and steps up at the next point; the tuning of every
    // tractor rests on exactly those steps.
    const double c = maxRPM / 3;
    const std::array<Point2, 6> points = {{
        {0, 0},
        {700, powerCurve.low / 2},
        {c / 2, powerCurve.low},
        {c, powerCurve.mid},
        {2 * c, powerCurve.high},
        {3 * c, powerCurve.high},
    }};
    return polylineLerp(points, rpm / maxRPM).second + boostAmount;
}

void Car::setAccelerating(double ratio) {
    acceleratorRatio = ratio;
    isAccelerating = ratio > 0;
}

void Car::shiftUp() {
    if (isFinished) return;
    gear = std::min(gear + 1, numberOfGears);
}

void Car::finish(Platform& platform) {
    isFinished = true;
    if (soundId != -1) {
        platform.audio().stopSound(soundId);
        platform.audio().stopSoundsNamed("sound/Turbo.ogg");
        platform.audio().stopSoundsNamed("sound/TurboDown.ogg");
        soundId = -1;
    }
}

void Car::cleanUp(Platform& platform) {
    for (EmitterId emitter : emitters) platform.particles().removeEmitter(emitter);
    for (EmitterId emitter : dirtEmitters) platform.particles().removeEmitter(emitter);
    // A tractor dropped without finish() would leave its engine loop running.
    if (soundId != -1) platform.audio().stopSound(soundId);
    *this = Car{};
}

}  // namespace tg
