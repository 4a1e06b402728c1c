/*
 * Keeps the settings' map from board number to track seed: takeTodaysTrack fills it from the
 * host's text and todaysTrackSeed reads it.
 */
#include "pull/day_track.h"

namespace tg {

namespace {

// A whole number of at most `digits` digits, none for anything else.
std::optional<std::uint64_t> wholeNumber(const std::string& text, std::size_t digits) {
    // The length limit also keeps the sum below from overflowing, as ten digits fit in 64 bits.
    if (text.empty() || text.size() > digits ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    std::uint64_t n = 0;
    for (char c : text) n = n * 10 + static_cast<std::uint64_t>(c - '0');
    return n;
}

}  // namespace

std::optional<std::uint32_t> todaysTrackSeed(const Settings& settings, int board) {
    auto it = settings.todaysTracks.find(board);
    if (it == settings.todaysTracks.end()) return std::nullopt;
    return it->second;
}

bool takeTodaysTrack(Settings& settings, const std::string& words) {
    const std::size_t space = words.find(' ');
    if (space == std::string::npos) return false;
    const std::optional<std::uint64_t> board = wholeNumber(words.substr(0, space), 3);
    const std::optional<std::uint64_t> seed = wholeNumber(words.substr(space + 1), 10);
    // Ten digits can pass 32 bits: 4294967296 is refused here, where the cast below would turn it
    // into 0.
    if (!board || !seed || *seed > 0xFFFFFFFFull) return false;
    settings.todaysTracks[static_cast<int>(*board)] = static_cast<std::uint32_t>(*seed);
    return true;
}

}  // namespace tg
