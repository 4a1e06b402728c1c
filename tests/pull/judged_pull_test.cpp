// After the judging, as plain data: the result board's rows counting in and
// the best pull of each event kept for the chart.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pull/pull_chart.h"
#include "pull/result_board.h"

namespace tg {
namespace {

constexpr double DT = 1.0 / 60;  // seconds, the hosts' step

// A row at once and one every RESULT_ROW_SECONDS, the second without its
// sound, no more than RESULTS_COUNT; the ways out once, a second in.
TEST(ResultBoard, RowsCountInOnTheirTimeAndTheWaysOutAppearOnce) {
    ResultBoardClock clock;
    std::vector<std::pair<int, double>> rows;  // row, seconds on the board
    std::vector<double> exits;
    double t = 0;
    for (int i = 0; i < 10 * 60; ++i) {
        const int before = clock.rows;
        const ResultBoardStep step = advanceResultBoard(clock, DT);
        if (clock.rows != before) {
            rows.emplace_back(clock.rows, t);
            EXPECT_EQ(step.rowSound, clock.rows != 2) << clock.rows;
        } else {
            EXPECT_FALSE(step.rowSound) << t;
        }
        if (step.exitsDue) exits.push_back(t);
        t += DT;
    }
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(RESULTS_COUNT));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].first, static_cast<int>(i) + 1);
        // The first update after each row's time, within one step.
        EXPECT_GE(rows[i].second, static_cast<double>(i) * RESULT_ROW_SECONDS - 1e-9) << i;
        EXPECT_LT(rows[i].second, static_cast<double>(i) * RESULT_ROW_SECONDS + DT) << i;
    }
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_NEAR(exits[0], POSTRACE_EXIT_SECONDS - DT, DT);
}

PullTrace traceTo(double feet) {
    PullTrace t;
    t.maxDistance = feet;
    return t;
}

// The chart shows the best earlier pull of the same event; a pull becomes
// the best only by going further, and a jumped start never does.
TEST(BestTrace, KeptPerEventForFurtherFairPullsOnly) {
    std::map<std::string, PullTrace> best;
    EXPECT_FALSE(keepBestTrace(best, "quick", traceTo(100), true));
    EXPECT_EQ(keepBestTrace(best, "quick", traceTo(90), true)->maxDistance, 100);
    EXPECT_EQ(keepBestTrace(best, "quick", traceTo(300), false)->maxDistance, 100);
    EXPECT_EQ(keepBestTrace(best, "quick", traceTo(100), true)->maxDistance, 100);
    EXPECT_EQ(keepBestTrace(best, "quick", traceTo(150), true)->maxDistance, 100);
    EXPECT_EQ(best.at("quick").maxDistance, 150);
    // Another event has its own best.
    EXPECT_FALSE(keepBestTrace(best, "Hot Farm/1", traceTo(50), false));
    EXPECT_FALSE(keepBestTrace(best, "Hot Farm/1", traceTo(40), true));
    EXPECT_EQ(best.at("Hot Farm/1").maxDistance, 40);
    EXPECT_EQ(best.at("quick").maxDistance, 150);
}

}  // namespace
}  // namespace tg
