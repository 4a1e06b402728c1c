#pragma once

// The reference tractor built by hand, for tests of the tractor on its own.
// The assembly test checks that it is what the pull builds for the reference
// tractor of the catalogue.

#include "base/random.h"
#include "platform/platform.h"
#include "sim/car.h"

namespace tg::testing {

// "Hot Farm" (450 hp), curve 30/60/100, rev limiter 9, mass 3000, the
// 6-speed gears, no part or service bonus, track randomness 1.0, over a
// 300-ft track.
inline Car referenceTractor(Platform& platform) {
    Car car;
    car.carClass = "Hot Farm";
    car.baseHP = 450;
    car.powerCurve = {135, 270, 450};
    car.maxRPM = 9000;
    car.mass = 3000;
    car.numberOfGears = 6;
    const double ratios[] = {3.266, 2.13, 1.517, 1.147, 0.921, 0.738};
    for (int gear = 1; gear <= 6; ++gear) car.gearRatios[gear] = ratios[gear - 1];
    car.gearRatios[0] = 5;
    car.gearRatios[-1] = ratios[0];
    car.trackDistance = 300;
    car.trackRandomness = 1.0;
    car.isPlayersCar = true;
    car.setupEmitters(platform, 2);
    return car;
}

}  // namespace tg::testing
