#pragma once

// A recorded pull run again on the headless platform: the same game code, the
// recorded set-up, seed and inputs, one update per recorded frame time. The
// pull server checks every submitted distance with it.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/game_context.h"
#include "data/value.h"
#include "pull/pull_recording.h"

namespace tg {

struct PullReplayResult {
    bool ok = false;
    std::string error;    // why the pull could not be run to its end
    bool fault = false;   // the error is this machine's, not the pull's
    double distance = 0;  // feet, the pull's greatest distance
    int result = 0;       // RACE_RESULT_WIN or RACE_RESULT_LOSE
    double award = 0;     // points the pull paid
    // Seconds from the green light to the hard stop, when it got there.
    std::optional<double> stopSeconds;
    // The tractor's distance after each update, feet.
    std::vector<double> distances;
};

// `entry` is the event's goal and payout (a quick pull by default).
PullReplayResult replayPull(const PullSetup& setup, std::uint32_t seed, const PullInputs& inputs,
                            const PullEntry& entry = PullEntry{});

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
    // The pull runs on this record as it stands (a career's), instead of a
    // fresh one owning `tractor` with `parts` and `gears`.
    std::optional<Value> record{};
    // An event pull of the record's selected tractor for its goal and
    // payout: a given record has been entered already, a fresh one is
    // entered first (its cost charged).
    std::string eventClass{};
    int eventNumber = 0;
};

struct RankedPullOutcome {
    std::string submission;             // the `submitPull` JSON, "" when none was sent
    std::vector<std::string> commands;  // every host command of the run, in order
    Value record;                       // the record after the pull
};

// The `submitPull` JSON the game sent, or "" when it sent none.
std::string playRankedPull(const RankedPullPlay& play);
RankedPullOutcome playRankedPullOutcome(const RankedPullPlay& play);

}  // namespace tg
