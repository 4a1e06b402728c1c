#pragma once

// Needle angles of the pull's three gauges and the mirrored layout. Angles are
// radians, positive as the renderer's 2D rotation.

#include <string>

#include "pull/pull_layout.h"

namespace tg {

inline constexpr double PULL_PI = 3.14159265358979323846;

inline double rpmNeedleAngle(double rpm) {
    return rpm / 1412 - 0.17 * PULL_PI;
}
inline double boostNeedleAngle(double boost) {
    return (boost - 65) * 0.012 * PULL_PI + 0.5 * PULL_PI;
}
inline double egtNeedleAngle(double shownEgt) {
    return (shownEgt - 13) * 0.06 * PULL_PI + 0.5 * PULL_PI;
}

// The temperature needle sweeps up over the first two seconds of the
// countdown instead of jumping.
inline double shownEgt(double egt, bool counting, double countdownSeconds) {
    if (counting && countdownSeconds < 2) return egt * countdownSeconds / 2;
    return egt;
}

// The engine-speed dial of a tractor class.
std::string rpmGaugeFace(const std::string& tractorClass);

}  // namespace tg
