#pragma once

// How a finished pull is judged and paid.

#include <optional>
#include <string>
#include <vector>

#include "data/achievements.h"

namespace tg {

class PlayerRecord;

inline constexpr int RACE_RESULT_NONE = 0;
inline constexpr int RACE_RESULT_WIN = 1;
inline constexpr int RACE_RESULT_LOSE = 2;
inline constexpr int RACE_RESULT_BAD_START = 3;

// Feet; a tractor at or beyond it at the green light has jumped the start.
inline constexpr double BAD_START_DISTANCE = 19;

struct QuickPullReward {
    double moreThanFeet;
    double points;
};
// Tried in order; the last row passed decides.
inline constexpr QuickPullReward QUICK_PULL_REWARDS[] = {{50, 25}, {100, 30}, {150, 35}};

enum class PayoutKind { None, Quick, Fixed, ClassTable, Losing };

struct PullJudgement {
    int result = RACE_RESULT_NONE;
    double award = 0;  // points
    PayoutKind kind = PayoutKind::None;
};

// `resultSoFar` is RACE_RESULT_BAD_START after a jumped start (no pay) or
// RACE_RESULT_NONE. Without a goal the pull is a quick pull.
// `classWinningAmount` is what a won event pays without a fixed payout,
// `losingAmount` what a lost event pays.
PullJudgement judgePull(int resultSoFar, double maxDistanceFeet, std::optional<double> goalFeet,
                        std::optional<double> fixedPayout, double classWinningAmount,
                        double losingAmount);

// The achievements a pull that reached `maxDistanceFeet` with `tractor`
// earns and the record had not marked yet, now marked.
std::vector<const PullAchievement*> markAchievements(PlayerRecord& record, double maxDistanceFeet,
                                                     const std::string& tractor);

}  // namespace tg
