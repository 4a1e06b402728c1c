/*
 * Times the rows of a finished pull's board and turns its figures into text. The caller keeps the
 * ResultBoardClock and passes it to advanceResultBoard once per update; the returned step carries
 * events that hold for that update alone. The two text functions keep no state, so they can be
 * called at any point once the figures are known.
 */
#include "pull/result_board.h"

#include <cmath>

#include "base/number_text.h"
#include "pull/scoring.h"

namespace tg {

ResultBoardStep advanceResultBoard(ResultBoardClock& clock, double delta) {
    ResultBoardStep step;
    // The wait starts at 0, so the first update brings in the first row. Restarting the wait drops
    // any overshoot and gives at most one row per call: a delta of 2 s still adds one row, and the
    // next needs another 0.7 s.
    clock.rowTimeLeft -= delta;
    if (clock.rows < RESULTS_COUNT && clock.rowTimeLeft <= 0) {
        clock.rowTimeLeft = RESULT_ROW_SECONDS;
        ++clock.rows;
        step.rowSound = clock.rows != 2;
    }
    // Read before the subtraction so that exitsDue holds in a single update. With steps of 0.6 s
    // the time goes 1.0, 0.4, -0.2: the second step reports it, and later ones find the time
    // already spent.
    const bool exitPending = clock.exitTimeLeft > 0;
    clock.exitTimeLeft -= delta;
    step.exitsDue = exitPending && clock.exitTimeLeft <= 0;
    return step;
}

ResultBoardText resultBoardText(int result, double maxDistanceFeet, std::optional<double> goalFeet,
                                double award, std::optional<double> stopSeconds) {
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
    text.distance = formatPullResult(maxDistanceFeet, stopSeconds);
    text.won = result == RACE_RESULT_WIN;
    text.verdict = result == RACE_RESULT_WIN         ? "WON"
                   : result == RACE_RESULT_BAD_START ? "BAD START"
                                                     : "LOST";
    // An award of zero takes the plus sign too.
    text.award = (award < 0 ? "" : "+") + formatNumber(award);
    return text;
}

GhostResultText ghostResultText(const std::string& name, double yourFeet,
                                std::optional<double> yourStopSeconds, double theirFeet,
                                std::optional<double> theirStopSeconds) {
    GhostResultText text;
    text.theirs = name + ": " + formatPullResult(theirFeet, theirStopSeconds);
    // At the stop both scored the same: the one who got there first is ahead.
    const bool bothStopped = yourStopSeconds && theirStopSeconds && yourFeet == theirFeet;
    // A positive margin means you are ahead, so the times are subtracted the other way round: 12.0
    // s against their 12.5 s gives 0.5. Equal feet without both stop times give 0, a dead heat.
    const double margin = bothStopped ? *theirStopSeconds - *yourStopSeconds : yourFeet - theirFeet;
    text.yours = margin > 0 ? 1 : (margin < 0 ? -1 : 0);
    if (text.yours == 0) {
        text.verdict = "A dead heat";
        return text;
    }
    const std::string who = text.yours > 0 ? "You" : name;
    const double by = std::fabs(margin);
    // Two decimals would show such a small lead as 0.00 although there is a winner.
    const std::string amount = by < 0.005 ? "less than 0.01" : formatNumber("%.2f", by);
    text.verdict = bothStopped ? who + " reached the stop " + amount + " s sooner"
                               : who + " pulled " + amount + " ft further";
    return text;
}

}  // namespace tg
