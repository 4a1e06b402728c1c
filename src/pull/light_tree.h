#pragma once

// The light tree beside the track: a stage lamp when the countdown begins,
// three ambers a second apart and the green (red after a jumped start) at the
// green light itself. The lamps follow the countdown clock of the pull; they
// never move it.

#include "ui/layout.h"

namespace tg {

// The countdown's clock, seconds from the stage lamp: the first gear goes in
// just before the green.
inline constexpr double GREEN_LIGHT_SECONDS = 5.5;
inline constexpr double FIRST_SHIFT_SECONDS = 5.4;

// Lamps top to bottom: stage, three ambers, green.
inline constexpr int TREE_LAMP_COUNT = 5;
inline constexpr int TREE_GREEN_LAMP = TREE_LAMP_COUNT - 1;
// Countdown seconds at which the stage lamp and the ambers light.
inline constexpr double TREE_LAMP_SECONDS[TREE_GREEN_LAMP] = {0, 2.5, 3.5, 4.5};
// The tree stays up this long after the green, so the green is seen.
inline constexpr double TREE_SHOWN_AFTER_GREEN = 1.5;  // seconds
inline constexpr double TREE_FADE_SECONDS = 0.5;
inline constexpr const char* TREE_LAMP_SOUND = "sound/TreeLight.ogg";

// Lamps lit during the countdown `countdownSeconds` in (the green excluded).
int treeLampsLit(double countdownSeconds);

// Where the tree stands, layout units, about the middle of the screen: left
// of the track, clear of the throttle and of the start flag (and right of
// it, mirrored with the gauges, when the controls are swapped).
inline constexpr Point TREE_PLACE{430, 250};

}  // namespace tg
