#pragma once

// The throttle and clutch sliders' travel and what the clutch does.

#include "pull/pull_layout.h"

namespace tg {

inline double clampNubY(double layoutY) {
    return layoutY < TOP_NUB_Y ? TOP_NUB_Y : (layoutY > BOTTOM_NUB_Y ? BOTTOM_NUB_Y : layoutY);
}
// 0 with the knob at the bottom, 1 at the top.
inline double sliderValue(double layoutY) {
    return (BOTTOM_NUB_Y - clampNubY(layoutY)) / SLIDER_TRAVEL;
}

// Mph the tractor must reach before nitrous may fire.
inline constexpr double NITROUS_MIN_SPEED = 10;

struct ClutchEffect {
    bool braking = false;
    bool halfClutch = false;
};

// Only the first quarter of the track feels the clutch: held firmly it holds
// the speed, eased it launches a wheelie.
inline ClutchEffect clutchEffect(double clutchValue, double distanceFeet, double trackFeet) {
    const bool firstQuarter = distanceFeet / trackFeet < 0.25;
    ClutchEffect effect;
    effect.braking = firstQuarter && clutchValue > 0.6;
    effect.halfClutch = firstQuarter && !effect.braking;
    return effect;
}

}  // namespace tg
