/*
 * Pairs each pull screen control with its name in one switch and finds a control by running that
 * same switch over a list, so the two directions cannot disagree about a spelling.
 */
#include "pull/pull_control.h"

namespace tg {

namespace {

// The search by name walks this list, so an enumerator left out of it has a name but cannot be
// found by it.
inline constexpr PullControl ALL_CONTROLS[] = {
    PullControl::Nitrous,      PullControl::Challenge,     PullControl::ClutchKnob,
    PullControl::ClutchBar,    PullControl::ClutchCaption, PullControl::Exit,
    PullControl::ExitArea,     PullControl::Facebook,      PullControl::Feet,
    PullControl::ReturnPrompt, PullControl::ThrottleBar,   PullControl::ThrottleKnob,
    PullControl::Skip};

}  // namespace

const char* pullControlName(PullControl control) {
    switch (control) {
        case PullControl::Nitrous:
            return "boost";
        case PullControl::Challenge:
            return "challenge";
        case PullControl::ClutchKnob:
            return "clutch";
        case PullControl::ClutchBar:
            return "clutchBg";
        case PullControl::ClutchCaption:
            return "clutchw";
        case PullControl::Exit:
            return "exit";
        case PullControl::ExitArea:
            return "exitPostRace";
        case PullControl::Facebook:
            return "facebook";
        case PullControl::Feet:
            return "feet";
        case PullControl::ReturnPrompt:
            return "returnPrompt";
        case PullControl::ThrottleBar:
            return "scrollBg";
        case PullControl::ThrottleKnob:
            return "scroller";
        case PullControl::Skip:
            return "skip";
    }
    // Each enumerator returns above; this serves only a value cast from outside the enum.
    return "";
}

// The match is exact, case included: "clutchBg" gives ClutchBar, "clutchbg" gives nothing.
std::optional<PullControl> pullControlNamed(std::string_view name) {
    for (const PullControl c : ALL_CONTROLS)
        if (name == pullControlName(c)) return c;
    return std::nullopt;
}

}  // namespace tg
