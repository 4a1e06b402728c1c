#pragma once

// Whether a submitted pull is one a player could have made in the game: a
// catalogue tractor on its class's board, parts the shop sells, service
// levels a fill can reach, gear ratios the gear panel can set, the hosts'
// fixed step, slider values a slider can take.

#include <optional>
#include <string>

#include "pull/pull_recording.h"

namespace tg::server {

// The reason the pull cannot be ranked, or none.
std::optional<std::string> submissionProblem(const PullSubmission& submission);

}  // namespace tg::server
