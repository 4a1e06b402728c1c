#pragma once

// A board as tillgrove-server sends it and the game reads it: its top rows,
// best first, and where the asking player stands.

#include <optional>
#include <string>
#include <vector>

namespace tg {

struct BoardRow {
    int rank = 0;  // from 1; equal distances share a rank
    std::string name;
    double distance = 0;  // feet
};

struct OnlineBoard {
    int board = 0;
    std::vector<BoardRow> top;    // best first, at most BOARD_TOP_ROWS
    std::optional<BoardRow> you;  // the asking player's best, without a name
};

// {"board":N,"top":[{"rank":R,"name":"...","distance":D},...],"you":{"rank":R,"distance":D}}
// ("you" null when the player has no pull on the board).
std::string boardJson(const OnlineBoard& board);
// The board the server sent for board number `board`; none for a body that
// is not one. Rows past BOARD_TOP_ROWS are dropped.
std::optional<OnlineBoard> parseBoardJson(const std::string& body, int board);

}  // namespace tg
