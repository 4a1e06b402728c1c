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

// A held throttle key opens the throttle from nothing to full in this many
// seconds, so that short taps feather it.
inline constexpr double THROTTLE_KEY_RAMP_SECONDS = 0.5;
// Rumble of a pad while the driven wheels slip, 0 to 1.
inline constexpr double SLIP_RUMBLE = 0.6;

inline double clampSliderValue(double value) {
    return value < 0 ? 0 : (value > 1 ? 1 : value);
}
// Where the knob stands, layout y, for a slider at `value` (0 to 1): a pedal
// sets the value and the knob follows, as a finger sets the knob.
inline double knobLayoutY(double value) {
    return BOTTOM_NUB_Y - clampSliderValue(value) * SLIDER_TRAVEL;
}

// How far a held throttle key has opened the throttle after dt more seconds:
// it climbs while held and drops to nothing when let go, as a finger lifted
// off the slider does.
inline double throttleKeyRamp(double ramp, bool held, double dt) {
    if (!held) return 0;
    const double next = ramp + dt / THROTTLE_KEY_RAMP_SECONDS;
    return next > 1 ? 1 : next;
}

// What the pull last took from the held controls (keyboard and pad), so that
// only a change moves a slider: a finger and a pedal can share one.
struct HeldInputState {
    double throttleKeyRamp = 0;  // 0 to 1
    double throttle = 0;         // last pedal or key value applied, 0 to 1
    double clutch = 0;
    bool nitrous = false;
    double rumble = 0;
};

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
