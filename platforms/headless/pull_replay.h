#pragma once

// A recorded pull run again on the headless platform: the same game code, the
// recorded set-up, seed and inputs, one update per recorded frame time. The
// pull server checks every submitted distance with it.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "contract/submission.h"

namespace tg {

struct PullReplayResult {
    bool ok = false;
    std::string error;    // why the pull could not be run to its end
    double distance = 0;  // feet, the pull's greatest distance
};

PullReplayResult replayPull(const PullSetup& setup, std::uint32_t seed, const PullInputs& inputs);

}  // namespace tg
