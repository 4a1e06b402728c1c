#include "pull/day_track.h"

#include "sim/track_randomness.h"

namespace tg {

std::optional<std::uint32_t> todaysTrackSeed(Platform& platform, int board) {
    const std::string reply = platform.sendHostCommand("trackOfDay " + std::to_string(board));
    if (reply.empty() || reply.size() > 10 ||
        reply.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    std::uint64_t seed = 0;
    for (char c : reply) seed = seed * 10 + static_cast<std::uint64_t>(c - '0');
    if (seed > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<std::uint32_t>(seed);
}

std::string todaysTrackText(std::uint32_t seed) {
    return "Today's track: " + trackDescription(trackRandomnessOfSeed(seed));
}

std::string practiceTrackText(const std::string& day) {
    return "Practice on the track of " + day;
}

}  // namespace tg
