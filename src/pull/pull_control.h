#pragma once

// The pull screen's controls by identity. Their names are what the platform
// and scripts see; the pull turns a name into its control once, as an event
// arrives, and works with the enum from there.

#include <optional>
#include <string_view>

namespace tg {

// In the order of their names, so that walking the controls visits them in
// the order the platform has always been told of them.
enum class PullControl {
    Nitrous,        // "boost"
    Challenge,      // "challenge": a ranked pull sent to others to race
    ClutchKnob,     // "clutch"
    ClutchBar,      // "clutchBg"
    ClutchCaption,  // "clutchw": the word under the clutch
    Exit,           // "exit": leaves mid-pull
    ExitArea,       // "exitPostRace": the result board, a tap anywhere (the platform's)
    Facebook,       // "facebook"
    Feet,           // "feet": the distance under the clutch
    ReturnPrompt,   // "returnPrompt": the board's words to return (the platform's)
    ThrottleBar,    // "scrollBg"
    ThrottleKnob,   // "scroller"
    Skip,           // "skip": ends the replay
};

const char* pullControlName(PullControl control);
// None for a name that is not the pull's.
std::optional<PullControl> pullControlNamed(std::string_view name);

// A finger on the bar or its knob moves the slider.
inline bool movesThrottle(PullControl c) {
    return c == PullControl::ThrottleBar || c == PullControl::ThrottleKnob;
}
inline bool movesClutch(PullControl c) {
    return c == PullControl::ClutchBar || c == PullControl::ClutchKnob;
}

}  // namespace tg
