#pragma once

// A board as tillgrove-server sends it and the game reads it: its top rows
// of all time and of today, best first, where the asking player stands on
// each, and the board's track of the day.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tg {

struct BoardRow {
    int rank = 0;  // from 1; equal results share a rank
    std::string name;
    double distance = 0;                // feet
    std::optional<double> stopSeconds;  // at the hard stop: the time to it from the green
    std::string pull;                   // the pull's id, when it can be raced; "" otherwise
};

struct OnlineBoard {
    int board = 0;
    std::vector<BoardRow> top;    // all time, best first, at most BOARD_TOP_ROWS
    std::vector<BoardRow> today;  // today's (UTC), the same way
    // The asking player's best of all time and of today, without a name.
    std::optional<BoardRow> you, youToday;
    std::string day;                     // "2024-06-01", the server's today; "" unknown
    std::optional<std::uint32_t> track;  // today's track of the board
};

// {"board":N,"day":"...","track":T,"top":[ROW,...],"you":YOU,"today":[ROW,...],"youToday":YOU}
// with ROW {"rank":R,"name":"...","distance":D[,"stopSeconds":S][,"pull":"ID"]} and YOU the
// same without the name, or null when the player has no pull there. "day" and "track" are
// left out when unknown.
std::string boardJson(const OnlineBoard& board);
// The board the server sent for board number `board`; none for a body that
// is not one. Rows past BOARD_TOP_ROWS are dropped; a pull's id that could
// not name a pull is dropped; a board of an older server without today's
// lists has them empty.
std::optional<OnlineBoard> parseBoardJson(const std::string& body, int board);

}  // namespace tg
