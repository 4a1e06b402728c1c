// The countdown and the light tree as plain data: no game, no screen.

#include <gtest/gtest.h>

#include <optional>

#include "pull/light_tree.h"

namespace tg {
namespace {

// At any steady frame rate the first gear goes in once, on the first update
// past its time, and the green comes on the first update past the green's,
// after the shift and with the clock back at nought.
TEST(Countdown, ShiftsOnceThenGoesGreenOnTheFirstUpdatePastEachTime) {
    for (const double dt : {1.0 / 60, 1.0 / 30, 1.0 / 45}) {
        Countdown countdown;
        int shifts = 0;
        std::optional<double> shiftAt;
        std::optional<double> greenAt;
        for (int i = 0; i < 1000 && !greenAt; ++i) {
            const double before = countdown.seconds;
            const CountdownStep step = advanceCountdown(countdown, dt);
            if (step.shiftUp) {
                ++shifts;
                shiftAt = before + dt;
                EXPECT_LE(before, FIRST_SHIFT_SECONDS) << dt;
            }
            if (step.green) {
                greenAt = before + dt;
                EXPECT_LE(before, GREEN_LIGHT_SECONDS) << dt;
                EXPECT_EQ(countdown.seconds, 0) << dt;
            }
        }
        ASSERT_TRUE(shiftAt && greenAt) << dt;
        EXPECT_EQ(shifts, 1) << dt;
        EXPECT_GT(*shiftAt, FIRST_SHIFT_SECONDS) << dt;
        EXPECT_GT(*greenAt, GREEN_LIGHT_SECONDS) << dt;
        EXPECT_LE(*shiftAt, *greenAt) << dt;
        EXPECT_FALSE(countdown.firstShiftDue) << dt;
    }
}

TEST(Countdown, OneLongUpdateShiftsAndGoesGreenTogether) {
    Countdown countdown;
    const CountdownStep step = advanceCountdown(countdown, 6);
    EXPECT_TRUE(step.shiftUp);
    EXPECT_TRUE(step.green);
    EXPECT_EQ(countdown.seconds, 0);
    // The gear went in once: the next countdown of this pull shifts no more.
    EXPECT_FALSE(advanceCountdown(countdown, 6).shiftUp);
}

TEST(LightTree, LampsDueFollowTheCountdownThenStayLit) {
    struct Case {
        PullState state;
        double seconds;
        int lamps;
    };
    const Case cases[] = {{PullState::None, 3, 0},       {PullState::Prerace, 3, 0},
                          {PullState::Counting, 0, 1},   {PullState::Counting, 2.49, 1},
                          {PullState::Counting, 2.5, 2}, {PullState::Counting, 3.5, 3},
                          {PullState::Counting, 4.5, 4}, {PullState::Counting, 5.5, 4},
                          {PullState::Racing, 0, 5},     {PullState::Replay, 0, 5},
                          {PullState::Postrace, 0, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(treeLampsDue(c.state, c.seconds), c.lamps)
            << pullStateName(c.state) << " " << c.seconds;
    for (int lamp = 1; lamp <= TREE_LAMP_COUNT; ++lamp)
        EXPECT_EQ(treeLampSoundRate(lamp), lamp == TREE_LAMP_COUNT ? 1.5 : 1.0) << lamp;
}

// Up through the countdown, held a moment after the green and faded out
// over half a second; gone in the replay, on the board and under a banner.
TEST(LightTree, ShownUntilJustAfterTheGreenThenFaded) {
    struct Case {
        PullState state;
        double sinceGreen;
        bool banner;
        double opacity;
    };
    const Case cases[] = {{PullState::Prerace, 0, false, 1},  {PullState::Counting, 0, false, 1},
                          {PullState::Counting, 0, true, 0},  {PullState::Racing, 0, false, 1},
                          {PullState::Racing, 1.5, false, 1}, {PullState::Racing, 1.75, false, 0.5},
                          {PullState::Racing, 2, false, 0},   {PullState::Racing, 9, false, 0},
                          {PullState::Racing, 0.5, true, 0},  {PullState::Replay, 0, false, 0},
                          {PullState::Postrace, 0, false, 0}, {PullState::None, 0, false, 0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(treeOpacity(c.state, c.sinceGreen, c.banner), c.opacity)
            << pullStateName(c.state) << " " << c.sinceGreen << " " << c.banner;
}

}  // namespace
}  // namespace tg
