#pragma once

// The words of the result board: what the pull was measured against, how
// far it went, whether it won, and what it paid.

#include <optional>
#include <string>

namespace tg {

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
