#include "pull/light_tree.h"

#include <algorithm>

namespace tg {

int treeLampsLit(double countdownSeconds) {
    int lit = 0;
    for (double at : TREE_LAMP_SECONDS)
        if (countdownSeconds >= at) ++lit;
    return lit;
}

CountdownStep advanceCountdown(Countdown& countdown, double delta) {
    CountdownStep step;
    countdown.seconds += delta;
    if (countdown.seconds > FIRST_SHIFT_SECONDS && countdown.firstShiftDue) {
        step.shiftUp = true;
        countdown.firstShiftDue = false;
    }
    if (countdown.seconds > GREEN_LIGHT_SECONDS) {
        step.green = true;
        countdown.seconds = 0;
    }
    return step;
}

int treeLampsDue(PullState state, double countdownSeconds) {
    if (state == PullState::Counting) return treeLampsLit(countdownSeconds);
    if (pullStarted(state) || state == PullState::Postrace) return TREE_LAMP_COUNT;
    return 0;
}

double treeLampSoundRate(int lamp) {
    return lamp == TREE_LAMP_COUNT ? 1.5 : 1.0;
}

double treeOpacity(PullState state, double secondsSinceGreen, bool bannerShown) {
    if (bannerShown) return 0;
    switch (state) {
        case PullState::Prerace:
        case PullState::Counting:
            return 1;
        case PullState::Racing: {
            const double fading = secondsSinceGreen - TREE_SHOWN_AFTER_GREEN;
            if (fading <= 0) return 1;
            return std::max(0.0, 1 - fading / TREE_FADE_SECONDS);
        }
        default:
            return 0;
    }
}

}  // namespace tg
