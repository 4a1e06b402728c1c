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
