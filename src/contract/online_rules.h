#pragma once

// What the game and tillgrove-server agree on, beside the formats
// (submission.h, board.h) and the set-up rules (setup_rules.h): the boards,
// the names players take, the sizes and times both sides keep to.

#include <cstddef>
#include <string>

namespace tg {

// The boards, by the number the game sends: one per tractor class.
inline constexpr int BOARD_COUNT = 3;
inline constexpr const char* BOARD_NAMES[BOARD_COUNT] = {"Hot Farm", "Super Farm", "Super Stock"};
// Rows of a board's top list.
inline constexpr int BOARD_TOP_ROWS = 10;
// The board of a tractor class: "Hot Farm" 0, "Super Farm" 1, "Super Stock"
// 2 (and 0 for anything else).
int leaderboardNumber(const std::string& tractorClass);

// A body larger than this is refused by the server; the game does not even
// queue a pull that large.
inline constexpr std::size_t MAX_SUBMISSION_BYTES = 64 * 1024;
// How long a ticket stands, seconds from when the server issues it.
inline constexpr double TICKET_LIFETIME_SECONDS = 600;

inline constexpr std::size_t MAX_NAME_LENGTH = 20;
// "" for a name the server takes, otherwise what is wrong with it, for the
// player: 1 to 20 letters, digits, spaces and the marks - _ and ., and not
// only spaces.
std::string displayNameProblem(const std::string& name);

}  // namespace tg
