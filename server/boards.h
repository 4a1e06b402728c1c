#pragma once

// The boards: every accepted pull, each player's best of each board, and the
// players counted by stretches of the board so that a rank is a sum over a
// few hundred rows however many players there are.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database.h"

namespace tg::server {

struct BestRow {
    std::string name;
    double distance = 0;  // feet
};

// Holds the player's row to the end of the caller's transaction: on any
// number of servers, one player's writes that count or compare take turns.
void lockPlayer(Database& db, const std::string& player);

// Stores an accepted pull and raises the player's best of its board when it
// is better, inside the caller's transaction (it locks the player's row, so
// two pulls of one player on two servers take turns).
void recordPull(Database& db, const std::string& ticket, const std::string& player, int board,
                double distance, std::int64_t at);

// The furthest bests, furthest first; of equal ones the first reached.
std::vector<BestRow> topOfBoard(Database& db, int board, int rows);
std::optional<double> bestOf(Database& db, int board, const std::string& player);
// How many players' bests of the board are further than `distance`.
std::int64_t playersAhead(Database& db, int board, double distance);

// Counts the players of every stretch again from the bests.
void rebuildRankCounts(Database& db);

// The stretches: `width` in hundredths of a foot, so bucket k holds the
// distances d with k * width / 100 <= d < (k + 1) * width / 100, compared
// as the doubles they are. Every whole-foot bucket holds 100 fine ones.
inline constexpr int COARSE_WIDTH = 100;
inline constexpr int FINE_WIDTH = 1;
std::int64_t bucketOf(double distance, int width);
double bucketStart(std::int64_t bucket, int width);

}  // namespace tg::server
