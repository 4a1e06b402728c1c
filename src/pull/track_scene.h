#pragma once

// The 3D scene of a pull: where the camera sits and where the sled's weight
// box is. World units are feet along the track (y), across it (x), up (z).

#include "platform/platform.h"

namespace tg {

inline constexpr double LANE_CENTRE_X = 4;
inline constexpr double ROLLER_START_X = 4;
inline constexpr double ROLLER_SPEED = 10;  // world units per second across the track

struct CameraPlacement {
    Vec3 position;
    double angleDown = 60;
    double angleAround = 0;
};

// Behind and above the tractor, closing in over the first 75 feet; during the
// replay abreast of it from the side. `distance` is in world units.
CameraPlacement raceCamera(double distance, bool inReplay);

// y of the weight box relative to the tractor's origin: it slides from 38
// behind to 23 behind over the first 140 feet.
double weightBoxOffset(double distanceFeet);

}  // namespace tg
