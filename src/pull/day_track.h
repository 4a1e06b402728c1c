#pragma once

// The day's track of a board, as the host has it from the pull server: the
// seed every ranked pull on the board runs on today. The host tells it with
// the message "todaysTrack BOARD SEED"; none offline.

#include <cstdint>
#include <optional>
#include <string>

#include "base/game_context.h"

namespace tg {

std::optional<std::uint32_t> todaysTrackSeed(const Settings& settings, int board);
// Takes "BOARD SEED" (the message's words after its first); false for anything else.
bool takeTodaysTrack(Settings& settings, const std::string& words);
// "Today's track: firm, 1.02".
std::string todaysTrackText(std::uint32_t seed);
// Said of a ghost pull on another day's track: "Practice on the track of 2024-06-01".
std::string practiceTrackText(const std::string& day);

}  // namespace tg
