#pragma once

// Whether a submitted pull is one a player could have made in the game: a
// catalogue tractor on its class's board, parts the shop sells, service
// levels a fill can reach, gear ratios the gear panel can set, the hosts'
// fixed step, slider values a slider can take. The server refuses every
// other.

#include <optional>
#include <string>

#include "contract/submission.h"

namespace tg {

// The reason the pull cannot be ranked, or none.
std::optional<std::string> submissionProblem(const PullSubmission& submission);

}  // namespace tg
