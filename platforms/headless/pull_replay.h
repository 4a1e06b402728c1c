#pragma once

// A recorded pull run again on the headless platform: the same game code, the
// recorded set-up, seed and inputs, one update per recorded frame time. The
// pull server checks every submitted distance with it.

#include <cstdint>
#include <string>

#include "base/game_context.h"
#include "contract/submission.h"

namespace tg {

struct PullReplayResult {
    bool ok = false;
    std::string error;    // why the pull could not be run to its end
    double distance = 0;  // feet, the pull's greatest distance
    int result = 0;       // RACE_RESULT_WIN or RACE_RESULT_LOSE
    double award = 0;     // points the pull paid
    // Seconds from the green light to the hard stop, when it got there.
    std::optional<double> stopSeconds;
};

// `entry` is the event's goal and payout (a quick pull by default).
// `distances`, when given, hears the tractor's distance after each update
// (feet), which costs the pull's snapshot every update.
PullReplayResult replayPull(const PullSetup& setup, std::uint32_t seed, const PullInputs& inputs,
                            const PullEntry& entry = PullEntry{},
                            std::vector<double>* distances = nullptr);

}  // namespace tg
