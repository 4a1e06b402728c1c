#pragma once

// A ranked pull played on the real pull screen, as the game sends it: for the
// tests and benchmarks of the recording, the server and the online client.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/value.h"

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
