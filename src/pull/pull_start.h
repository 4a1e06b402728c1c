#pragma once

// What starts a pull: the entry the pull selection chose, and what a tool
// fixes beyond it.

#include <memory>
#include <optional>

#include "base/game_context.h"
#include "contract/submission.h"

namespace tg {

struct PullStart {
    PullEntry entry;
    // Fixes the track's randomness factor instead of drawing it (the pull simulator).
    std::optional<double> trackRandomness{};
    // Plays these inputs instead of the fingers' (a server running a ranked pull again).
    std::shared_ptr<const PullInputs> recordedInputs{};
};

}  // namespace tg
