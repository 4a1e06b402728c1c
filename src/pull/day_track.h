#pragma once

// The day's track of a board, as the host has it from the pull server: the
// seed every ranked pull on the board runs on today. The host tells it with
// the message "todaysTrack BOARD SEED"; none offline.

#include <cstdint>
#include <optional>
#include <string>

#include "base/game_context.h"
#include "contract/track_randomness.h"

namespace tg {

std::optional<std::uint32_t> todaysTrackSeed(const Settings& settings, int board);
// Takes "BOARD SEED" (the message's words after its first); false for anything else.
bool takeTodaysTrack(Settings& settings, const std::string& words);

}  // namespace tg
