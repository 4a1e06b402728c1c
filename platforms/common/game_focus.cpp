/*
 * The switch has no default, so a value matching none of the listed states falls through to the
 * closing return and gets no focus.
 */
#include "common/game_focus.h"

namespace tg {

bool focusWanted(std::optional<PullState> pullState) {
    if (!pullState) return true;
    switch (*pullState) {
        case PullState::Replay:
        case PullState::Postrace:
            return true;
        case PullState::None:
        case PullState::Prerace:
        case PullState::Counting:
        case PullState::Racing:
            return false;
    }
    return false;
}

}  // namespace tg
