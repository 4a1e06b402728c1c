#pragma once

// The words of the result board: what the pull was measured against, how
// far it went, whether it won, and what it paid.

#include <optional>
#include <string>

namespace tg {

inline constexpr int RESULTS_COUNT = 4;  // result board rows that are counted in
inline constexpr double RESULT_ROW_SECONDS = 0.7;
inline constexpr double POSTRACE_EXIT_SECONDS = 1.0;

// The board's rows counting in, one every RESULT_ROW_SECONDS from the first
// update on the board, and the moment its ways out appear.
struct ResultBoardClock {
    int rows = 0;                                 // rows counted in
    double rowTimeLeft = 0;                       // seconds until the next row
    double exitTimeLeft = POSTRACE_EXIT_SECONDS;  // seconds until the ways out appear
};

struct ResultBoardStep {
    bool rowSound = false;  // a row came in with its sound (the second comes in silent)
    bool exitsDue = false;  // the ways out appear now
};

ResultBoardStep advanceResultBoard(ResultBoardClock& clock, double delta);

struct ResultBoardText {
    std::string goal;      // "Goal 150 ft", or the quick pull's bands
    std::string distance;  // "148.5 ft"
    std::string verdict;   // "WON", "LOST" or "BAD START"
    bool won = false;
    std::string award;  // "+50"
};

// `goalFeet` is none for a quick pull; `stopSeconds` the time to the hard
// stop of a pull that reached it.
ResultBoardText resultBoardText(int result, double maxDistanceFeet, std::optional<double> goalFeet,
                                double award, std::optional<double> stopSeconds = std::nullopt);

// Against a ghost: where it got to, and who pulled further and by how much
// (at the stop, who got there first).
struct GhostResultText {
    std::string theirs;   // "Ada: 152.3 ft"
    std::string verdict;  // "You pulled 12.42 ft further", "Ada pulled ...", "A dead heat"
    int yours = 0;        // 1 you came out ahead, -1 they did, 0 a dead heat
};
GhostResultText ghostResultText(const std::string& name, double yourFeet,
                                std::optional<double> yourStopSeconds, double theirFeet,
                                std::optional<double> theirStopSeconds);

}  // namespace tg
