#pragma once

// A recorded pull run again on the headless platform: the same game code, the
// recorded set-up, seed and inputs, one update per recorded frame time. The
// pull server checks every submitted distance with it.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pull/pull_recording.h"

namespace tg {

struct PullReplayResult {
    bool ok = false;
    std::string error;    // why the pull could not be run to its end
    double distance = 0;  // feet, the pull's greatest distance
    // Seconds from the green light to the hard stop, when it got there.
    std::optional<double> stopSeconds;
    // The tractor's distance after each update, feet.
    std::vector<double> distances;
};

// `event` is 1 to 9 of the tractor's class, or 0 for a quick pull.
PullReplayResult replayPull(const PullSetup& setup, std::uint32_t seed, const PullInputs& inputs,
                            int event = QUICK_PULL_EVENT);

}  // namespace tg

namespace tg {

// A ranked pull played with fingers on the real pull screen, for tests and
// benchmarks: the native side answers `pullTicket` with "TICKET SEED".
struct RankedPullPlay {
    std::string ticket = "ticket";
    std::uint32_t seed = 1;
    std::string tractor = "Big Yeller";
    std::vector<std::pair<std::string, std::string>> parts{};  // category, part installed
    std::vector<double> gears{};                               // custom ratios, or none
    // Throttle in steps over the pull, the clutch touched early, a tilt held.
    bool varied = true;
    // A phone's sensor: the tilt reads a little differently every update.
    bool noisyTilt = false;
    // Keys and a pad's trigger drive the sliders instead of fingers.
    bool keysAndPad = false;
    // The event (1 to 9 of the tractor's class), 0 a quick pull.
    int event = QUICK_PULL_EVENT;
};

// The `submitPull` JSON the game sent, or "" when it sent none.
std::string playRankedPull(const RankedPullPlay& play);

}  // namespace tg
