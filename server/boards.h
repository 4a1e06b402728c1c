#pragma once

// The boards: every accepted pull, each player's best of each board of all
// time and of each day, and the players counted by stretches of the board so
// that a rank of all time is a sum over a few hundred rows however many
// players there are. A best is the furthest pull, and of pulls that reached
// the hard stop (all 500 ft) the one that got there quickest.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database.h"

namespace tg::server {

// The time to the stop kept for a pull that did not reach it: after every
// timed one, so one order (distance down, time up) ranks them all.
inline constexpr double UNTIMED = 1e9;

struct BestRow {
    std::string name;
    double distance = 0;                // feet
    std::optional<double> stopSeconds;  // from the green to the hard stop, when it got there
    std::string pull;                   // the best pull's ticket
    bool raceable = false;              // its set-up and inputs are kept: it can be raced
};

// What a ranked pull keeps beside its distance.
struct PullFacts {
    std::optional<std::int64_t> day;  // the UTC day of its track; none for an older ticket
    std::uint32_t seed = 0;           // its track
    std::optional<double> stopSeconds;
    int event = 0;       // 0 a quick pull
    std::string record;  // its set-up and inputs (JSON), for others to race; "" none
    std::optional<std::string> against;  // the pull it raced as a ghost
};

// Holds the player's row to the end of the caller's transaction: on any
// number of servers, one player's writes that count or compare take turns.
void lockPlayer(Database& db, const std::string& player);

// Stores an accepted pull and raises the player's best of its board (and
// of its day's board) when it is better, inside the caller's transaction (it
// locks the player's row, so two pulls of one player on two servers take
// turns).
void recordPull(Database& db, const std::string& ticket, const std::string& player, int board,
                double distance, std::int64_t at, const PullFacts& facts = {});

// The best bests, best first; of equal ones the first reached. `day` gives
// that day's board instead of the board of all time.
std::vector<BestRow> topOfBoard(Database& db, int board, int rows,
                                std::optional<std::int64_t> day = std::nullopt);
std::optional<double> bestOf(Database& db, int board, const std::string& player);
// The player's best whole (without the name).
std::optional<BestRow> bestRowOf(Database& db, int board, const std::string& player,
                                 std::optional<std::int64_t> day = std::nullopt);
// How many players' bests of the board are better than `distance` reached
// in `stopSeconds` (none: short of the stop).
std::int64_t playersAhead(Database& db, int board, double distance,
                          std::optional<double> stopSeconds = std::nullopt);
// The same on one day's board.
std::int64_t playersAheadOnDay(Database& db, int board, std::int64_t day, double distance,
                               std::optional<double> stopSeconds);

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
