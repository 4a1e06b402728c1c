#pragma once

// The light tree beside the track: a stage lamp when the countdown begins,
// three ambers a second apart and the green (red after a jumped start) at the
// green light itself. The lamps follow the countdown clock of the pull; they
// never move it.

#include "pull/pull_state.h"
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

// The countdown from the stage lamp to the green light.
struct Countdown {
    double seconds = 0;  // from the stage lamp; back to 0 at the green
    bool firstShiftDue = true;
};

// What one update of the countdown asks of the pull.
struct CountdownStep {
    bool shiftUp = false;  // the first gear goes in
    bool green = false;    // the green light: the pull itself begins
};

// Runs the countdown on by `delta` seconds: the first gear goes in once it
// is past FIRST_SHIFT_SECONDS, the green comes once past GREEN_LIGHT_SECONDS.
CountdownStep advanceCountdown(Countdown& countdown, double delta);

// The lamps the tree shows in `state`, the countdown `countdownSeconds` in
// while counting: all of them from the green on.
int treeLampsDue(PullState state, double countdownSeconds);
// The sound's rate for lamp `lamp` (1, the stage lamp, to TREE_LAMP_COUNT):
// the green rings higher than the ambers.
double treeLampSoundRate(int lamp);
// How much of the tree shows, 0 to 1: up through the countdown, fading after
// the green; bannerShown: a banner over the track (an early stop) takes its
// place.
double treeOpacity(PullState state, double secondsSinceGreen, bool bannerShown);

// Where the tree stands, layout units, about the middle of the screen: left
// of the track, clear of the throttle and of the start flag (and right of
// it, mirrored with the gauges, when the controls are swapped).
inline constexpr Point TREE_PLACE{430, 250};

}  // namespace tg
