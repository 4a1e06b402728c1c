#pragma once

// When the keyboard's and pad's focus visits the screen's buttons: in the
// menus, the pull's replay and its result board, not while the pull runs
// (there the keys drive the tractor).

#include <optional>

#include "pull/pull_state.h"

namespace tg {

// pullState: the pull's state, none outside a pull.
bool focusWanted(std::optional<PullState> pullState);

}  // namespace tg
