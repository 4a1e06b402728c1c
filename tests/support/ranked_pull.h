#pragma once

// A ranked pull played on the real pull screen, as the game sends it: for the
// tests and benchmarks of the recording, the server and the online client.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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
};

// The `submitPull` JSON the game sent, or "" when it sent none.
std::string playRankedPull(const RankedPullPlay& play);

}  // namespace tg
