#include "pull/result_board.h"

#include "base/number_text.h"
#include "pull/scoring.h"

namespace tg {

ResultBoardText resultBoardText(int result, double maxDistanceFeet, std::optional<double> goalFeet,
                                double award) {
    ResultBoardText text;
    if (goalFeet) {
        text.goal = "Goal " + formatNumber(*goalFeet) + " ft";
    } else {
        // A quick pull pays by the band it passes.
        text.goal = "Quick:";
        const char* sep = " ";
        for (const QuickPullReward& band : QUICK_PULL_REWARDS) {
            text.goal += sep + formatNumber(band.moreThanFeet);
            sep = " / ";
        }
        text.goal += " ft";
    }
    text.distance = formatFeet(maxDistanceFeet);
    text.won = result == RACE_RESULT_WIN;
    text.verdict = result == RACE_RESULT_WIN         ? "WON"
                   : result == RACE_RESULT_BAD_START ? "BAD START"
                                                     : "LOST";
    text.award = (award < 0 ? "" : "+") + formatNumber(award);
    return text;
}

}  // namespace tg
