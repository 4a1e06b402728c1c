#pragma once

// The mapping between a gear slider knob's place on its bar and the ratio
// it sets (the ranges are the catalogue's). Positions are reference-layout units.

#include "data/catalogue.h"

namespace tg {

inline constexpr double GEAR_KNOB_MIN_X = 390;  // left end of the travel: the lower bound
inline constexpr double GEAR_KNOB_MAX_X = 810;  // right end: the upper bound
inline constexpr double GEAR_BAR_X = 600;       // bar centre
// The rows start below the item's name (at 170) and end above the action
// button (at 620), so the panel covers neither.
inline constexpr double GEAR_BAR_FIRST_Y = 238;
inline constexpr double GEAR_BAR_STEP_Y = 60;
inline constexpr double GEAR_BAR_WIDTH = 420;
inline constexpr double GEAR_BAR_HEIGHT = 10;

// Knob x for a ratio of gear `gear` (counted from 0).
inline double knobXForRatio(int gear, double ratio) {
    const GearRange& r = GEAR_RANGES[static_cast<std::size_t>(gear)];
    return GEAR_KNOB_MIN_X + (ratio - r.lower) / (r.upper - r.lower) * GEAR_BAR_WIDTH;
}

// The knob's x limited to its travel.
inline double clampKnobX(double x) {
    return x < GEAR_KNOB_MIN_X ? GEAR_KNOB_MIN_X : (x > GEAR_KNOB_MAX_X ? GEAR_KNOB_MAX_X : x);
}

// Ratio set by a knob at x (already within its travel) on gear `gear`'s bar;
// never a rounding past either end of the gear's range.
inline double ratioForKnobX(int gear, double knobX) {
    const GearRange& r = GEAR_RANGES[static_cast<std::size_t>(gear)];
    const double ratio = r.lower + (knobX - GEAR_KNOB_MIN_X) / GEAR_BAR_WIDTH * (r.upper - r.lower);
    return ratio < r.lower ? r.lower : (ratio > r.upper ? r.upper : ratio);
}

}  // namespace tg
