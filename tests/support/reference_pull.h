#pragma once

// The reference pull: a new "Big Yeller" (Hot Farm, 450 hp in the pull, the
// 30/60/100 curve, six gears) at full throttle from the countdown on, on an
// even track. The physics changes by fixed amounts per update, so each
// figure is exact for its update rate.

namespace tg {

inline constexpr const char* REFERENCE_TRACTOR = "Big Yeller";
inline constexpr double REFERENCE_PULL_FEET = 148.555;       // at 60 updates a second
inline constexpr double REFERENCE_PULL_FEET_30HZ = 132.418;  // at 30 updates a second
inline constexpr double REFERENCE_GREEN_FEET = 5.898;        // distance at the green light
inline constexpr double REFERENCE_SLIP_FEET = 106.036;       // where the wheels first slip
inline constexpr double REFERENCE_CLOCK_SECONDS = 6.1;       // green light to the track length

// The figures are known to three decimals; anything off by more than the
// last quoted digit is a different pull (one update's advance at launch
// speed is about 1 ft).
inline constexpr double REFERENCE_FEET_TOLERANCE = 0.001;
// The pull clock is a sum of frame deltas; only the summing error remains.
inline constexpr double CLOCK_TOLERANCE_SECONDS = 1e-9;

}  // namespace tg
