/*
 * Settles a finished pull in two independent steps. judgePull derives result, award and payout
 * kind from its arguments alone and changes nothing, while markAchievements writes to the player's
 * record and reports what is new.
 */
#include "pull/scoring.h"

#include "data/player_record.h"

namespace tg {

PullJudgement judgePull(int resultSoFar, double maxDistanceFeet, std::optional<double> goalFeet,
                        std::optional<double> fixedPayout, double classWinningAmount,
                        double losingAmount) {
    PullJudgement judgement;
    judgement.result = resultSoFar;
    if (resultSoFar != RACE_RESULT_NONE) return judgement;  // a bad start pays nothing

    if (!goalFeet) {
        // A lost quick pull is still a quick pull: it earns 0 and says so.
        judgement.result = RACE_RESULT_LOSE;
        judgement.kind = PayoutKind::Quick;
        // There is no early exit: the bands rise, so each one passed overwrites the one before.
        // 120 feet passes 50 and 100 and earns 30; exactly 50 passes none and loses.
        for (const QuickPullReward& row : QUICK_PULL_REWARDS) {
            if (maxDistanceFeet > row.moreThanFeet) {
                judgement.result = RACE_RESULT_WIN;
                judgement.award = row.points;
            }
        }
        return judgement;
    }
    // Reaching the goal exactly wins.
    if (maxDistanceFeet < *goalFeet) {
        judgement.result = RACE_RESULT_LOSE;
        judgement.award = losingAmount;
        judgement.kind = PayoutKind::Losing;
        return judgement;
    }
    judgement.result = RACE_RESULT_WIN;
    if (fixedPayout) {
        judgement.award = *fixedPayout;
        judgement.kind = PayoutKind::Fixed;
    } else {
        judgement.award = classWinningAmount;
        judgement.kind = PayoutKind::ClassTable;
    }
    return judgement;
}

std::vector<const PullAchievement*> markAchievements(PlayerRecord& record, double maxDistanceFeet,
                                                     const std::string& tractor) {
    std::vector<const PullAchievement*> earned;
    for (const PullAchievement& a : PULL_ACHIEVEMENTS) {
        if (maxDistanceFeet < a.feet) continue;
        if (a.tractor != nullptr && tractor != a.tractor) continue;
        // The flag makes an achievement a one-time event: repeating the call with the same record
        // returns nothing new for it.
        if (record.flag(a.flag)) continue;
        record.setFlag(a.flag, true);
        // The result points into the PULL_ACHIEVEMENTS table rather than holding copies.
        earned.push_back(&a);
    }
    return earned;
}

}  // namespace tg
