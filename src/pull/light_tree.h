#pragma once

// The light tree beside the track: a stage lamp when the countdown begins,
// three ambers a second apart and the green (red after a jumped start) at the
// green light itself. The lamps follow the countdown clock of the pull; they
// never move it.

#include "ui/layout.h"

namespace tg {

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
// of the track, clear of the throttle and of the start flag.
inline constexpr Point TREE_PLACE{430, 250};

}  // namespace tg
