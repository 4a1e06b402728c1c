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
// A pull seeded by the device itself (no server ticket at hand) counts for
// the career once the server has run it again, but not on a board.
inline constexpr const char* DEVICE_TICKET_PREFIX = "local-";
// A ranked pull is known by its ticket's id: 32 lowercase hex digits.
inline constexpr std::size_t PULL_ID_LENGTH = 32;
bool isPullId(const std::string& id);
// Such a ticket names no board and no day: its seed is the device's.
inline bool isDeviceTicket(const std::string& ticket) {
    return ticket.rfind(DEVICE_TICKET_PREFIX, 0) == 0;
}

// The name rule: 1 to 20 letters, digits, spaces and the marks - _ and .,
// and not only spaces. The server reads a name in Unicode NFKC and trims its
// blanks first (a fullwidth letter is the letter); the game cannot, so it
// checks plain names itself and leaves any other to the server.
inline constexpr std::size_t MAX_NAME_LENGTH = 20;
bool nameCharacter(char c);
// "" for a plain name that keeps the rule, otherwise what is wrong with it,
// for the player.
std::string plainNameProblem(const std::string& name);
// The game's check before it sends a name: plainNameProblem for a plain
// name; beyond plain letters only a length no name can have after NFKC.
std::string displayNameProblem(const std::string& name);

}  // namespace tg
