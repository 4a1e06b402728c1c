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

// `goalFeet` is none for a quick pull.
ResultBoardText resultBoardText(int result, double maxDistanceFeet, std::optional<double> goalFeet,
                                double award);

}  // namespace tg
