/*
 * Turns a pull's stage into the fixed word used for it outside the game.
 */
#include "pull/pull_state.h"

namespace tg {

const char* pullStateName(PullState state) {
    switch (state) {
        case PullState::None:
            return "none";
        case PullState::Prerace:
            return "prerace";
        case PullState::Counting:
            return "counting";
        case PullState::Racing:
            return "racing";
        case PullState::Replay:
            return "replay";
        case PullState::Postrace:
            return "postrace";
    }
    // Reached only by a value outside the enum, which reads as no pull.
    return "none";
}

}  // namespace tg
