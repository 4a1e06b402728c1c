// The pure rules of a pull: judging, slider travel, clutch, gauges, camera.

#include <gtest/gtest.h>

#include <optional>

#include "pull/gauges.h"
#include "pull/pull_controls.h"
#include "pull/scoring.h"
#include "pull/track_scene.h"

namespace tg {
namespace {

constexpr double CLASS_WIN = 40;  // a stand-in for the class table's amount
constexpr double LOSING = 5;

// An empty goal makes the case a quick pull. With a goal but no payout, a win is paid the class
// table's amount. resultSoFar brings in a bad start made before the judging.
struct JudgeCase {
    const char* what;
    int resultSoFar;
    double maxDistance;
    std::optional<double> goal;
    std::optional<double> payout;
    int result;
    double award;
};

// The limits differ in kind. Quick pulls must go past 50, 100 or 150 ft to earn a row, so exactly
// 100 still pays 25, while an event is won by just reaching its goal. A bad start stands whatever
// the distance and pays nothing.
TEST(JudgePull, QuickAndEventPullsPayByTheirRules) {
    const JudgeCase cases[] = {
        {"quick at exactly 50 ft loses", RACE_RESULT_NONE, 50.0, {}, {}, RACE_RESULT_LOSE, 0},
        {"quick just past 50 ft", RACE_RESULT_NONE, 50.1, {}, {}, RACE_RESULT_WIN, 25},
        {"quick at exactly 100 ft keeps the first row",
         RACE_RESULT_NONE,
         100,
         {},
         {},
         RACE_RESULT_WIN,
         25},
        {"quick past 100 ft", RACE_RESULT_NONE, 100.5, {}, {}, RACE_RESULT_WIN, 30},
        {"quick past 150 ft", RACE_RESULT_NONE, 150.5, {}, {}, RACE_RESULT_WIN, 35},
        {"quick at 0 ft", RACE_RESULT_NONE, 0, {}, {}, RACE_RESULT_LOSE, 0},
        {"event at the goal wins", RACE_RESULT_NONE, 200.0, 200.0, 120.0, RACE_RESULT_WIN, 120},
        {"event short of the goal", RACE_RESULT_NONE, 199.9, 200.0, 120.0, RACE_RESULT_LOSE,
         LOSING},
        {"event without payout uses the class table",
         RACE_RESULT_NONE,
         250,
         200.0,
         {},
         RACE_RESULT_WIN,
         CLASS_WIN},
        {"bad start in a quick pull", RACE_RESULT_BAD_START, 250, {}, {}, RACE_RESULT_BAD_START, 0},
        {"bad start in an event", RACE_RESULT_BAD_START, 250, 200.0, 120.0, RACE_RESULT_BAD_START,
         0},
    };
    for (const JudgeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Quick pulls are handed the class win and losing amounts too and must ignore them: a lost
        // quick pull pays 0, not 5.
        const PullJudgement j =
            judgePull(c.resultSoFar, c.maxDistance, c.goal, c.payout, CLASS_WIN, LOSING);
        EXPECT_EQ(j.result, c.result);
        EXPECT_DOUBLE_EQ(j.award, c.award);
    }
}

// The kind tells which rule applied, not whether money came of it: a quick pull of 10 ft earns 0
// and is still Quick, whereas a bad start is None.
TEST(JudgePull, PayoutKindNamesTheRuleThatPaid) {
    EXPECT_EQ(judgePull(RACE_RESULT_NONE, 60, {}, {}, 1, 5).kind, PayoutKind::Quick);
    EXPECT_EQ(judgePull(RACE_RESULT_NONE, 10, {}, {}, 1, 5).kind, PayoutKind::Quick);  // earns 0
    EXPECT_EQ(judgePull(RACE_RESULT_BAD_START, 60, {}, {}, 1, 5).kind, PayoutKind::None);
    EXPECT_EQ(judgePull(RACE_RESULT_NONE, 210, 200.0, 50.0, 1, 5).kind, PayoutKind::Fixed);
    EXPECT_EQ(judgePull(RACE_RESULT_NONE, 210, 200.0, {}, 1, 5).kind, PayoutKind::ClassTable);
    EXPECT_EQ(judgePull(RACE_RESULT_NONE, 190, 200.0, 50.0, 1, 5).kind, PayoutKind::Losing);
}

// The nub travels 528 units, from 668 (value 0) up to 140 (value 1). At 272 it is 396 above the
// bottom, and 396 / 528 = 0.75. Positions beyond either end give the end's value.
TEST(Slider, TravelIsClampedAndLinear) {
    struct Case {
        double layoutY, value;
    } cases[] = {{0, 1}, {139, 1}, {140, 1}, {404, 0.5}, {668, 0}, {700, 0}, {272, 0.75}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layoutY);
        EXPECT_DOUBLE_EQ(sliderValue(c.layoutY), c.value);
    }
    EXPECT_DOUBLE_EQ(clampNubY(100), TOP_NUB_Y);
    EXPECT_DOUBLE_EQ(clampNubY(900), BOTTOM_NUB_Y);
}

TEST(Clutch, OnlyTheFirstQuarterFeelsIt) {
    struct Case {
        double value, distance;
        bool braking, halfClutch;
    } cases[] = {
        {0.6, 10, false, true},    // exactly 0.6 is not firm enough to hold
        {0.61, 10, true, false},   // held firmly
        {0.0, 10, false, true},    // released in the first quarter: wheelie
        {1.0, 74.9, true, false},  // still inside the quarter
        {1.0, 75, false, false},   // 75 of 300 ft is no longer inside
        {0.0, 200, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " at " << c.distance);
        // The last argument is the track's length, so the first quarter of 300 ft ends at 75. Past
        // it neither flag is set, however the clutch is held.
        const ClutchEffect e = clutchEffect(c.value, c.distance, 300);
        EXPECT_EQ(e.braking, c.braking);
        EXPECT_EQ(e.halfClutch, c.halfClutch);
    }
}

TEST(Gauges, NeedleAngles) {
    EXPECT_DOUBLE_EQ(rpmNeedleAngle(0), -0.17 * PULL_PI);
    EXPECT_DOUBLE_EQ(rpmNeedleAngle(6000), 6000.0 / 1412 - 0.17 * PULL_PI);
    // The same angle as a plain number, to catch a wrong constant: 6000 / 1412 is about 4.249,
    // less 0.17 pi (0.534) leaves 3.715.
    EXPECT_NEAR(rpmNeedleAngle(6000), 3.715, 0.001);
    EXPECT_DOUBLE_EQ(boostNeedleAngle(65), 0.5 * PULL_PI);
    EXPECT_DOUBLE_EQ(egtNeedleAngle(13), 0.5 * PULL_PI);
    // One step past 13 turns the needle a further 0.06 pi.
    EXPECT_DOUBLE_EQ(egtNeedleAngle(14), 0.06 * PULL_PI + 0.5 * PULL_PI);
}

// During the countdown the reading is scaled by seconds / 2, so 14 shows as 7 after one second.
// Outside it the full reading shows at once, even at 0.5 seconds.
TEST(Gauges, TemperatureSweepsUpInTheFirstTwoSecondsOfTheCountdown) {
    EXPECT_DOUBLE_EQ(shownEgt(14, true, 0), 0);
    EXPECT_DOUBLE_EQ(shownEgt(14, true, 1), 7);
    EXPECT_DOUBLE_EQ(shownEgt(14, true, 2), 14);
    EXPECT_DOUBLE_EQ(shownEgt(14, false, 0.5), 14);
}

TEST(Gauges, MirroredPositionsAndDials) {
    EXPECT_DOUBLE_EQ(gaugeX(960, false), 960);
    // Mirroring is about a layout 1280 wide: 1280 - 960 = 320.
    EXPECT_DOUBLE_EQ(gaugeX(960, true), 320);
    EXPECT_DOUBLE_EQ(gaugeX(100, true), 1180);
    EXPECT_EQ(rpmGaugeFace("Hot Farm"), "ui/controls/RPM_26Turbo.png");
    EXPECT_EQ(rpmGaugeFace("Super Farm"), "ui/controls/RPM_30Turbo.png");
    EXPECT_EQ(rpmGaugeFace("Super Stock"), "ui/controls/RPM_Pro.png");
}

// Up to 75 ft, y gains 1.2 a foot and z drops 0.2 a foot: at 50 ft, -100 + 60 = -40 and 70 - 10 =
// 60. From there z stays at 55 and y follows foot for foot, 85 behind the distance, so 200 ft
// gives 115.
TEST(Camera, ClosesInOverTheFirst75Feet) {
    struct Case {
        double distance;
        double y, z;
    } cases[] = {{0, -100, 70}, {50, -40, 60}, {75, -10, 55}, {200, 115, 55}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        const CameraPlacement cam = raceCamera(c.distance, false);
        EXPECT_DOUBLE_EQ(cam.position.x, 5);
        EXPECT_DOUBLE_EQ(cam.position.y, c.y);
        EXPECT_DOUBLE_EQ(cam.position.z, c.z);
        EXPECT_DOUBLE_EQ(cam.angleDown, 60);
        EXPECT_DOUBLE_EQ(cam.angleAround, 0);
    }
}

// In the replay y stays 10 behind the distance, 120 - 10 = 110, and the view is turned to 270
// degrees.
TEST(Camera, ReplayWatchesFromTheSide) {
    const CameraPlacement cam = raceCamera(120, true);
    EXPECT_DOUBLE_EQ(cam.position.x, -40);
    EXPECT_DOUBLE_EQ(cam.position.y, 110);
    EXPECT_DOUBLE_EQ(cam.position.z, 40);
    EXPECT_DOUBLE_EQ(cam.angleAround, 270);
}

// The offset moves 15 units over 140 ft, so halfway it has gained 7.5: -38 + 7.5 = -30.5. Beyond
// 140 ft it stays at -23 rather than sliding on.
TEST(WeightBox, SlidesForwardOverTheFirst140Feet) {
    EXPECT_DOUBLE_EQ(weightBoxOffset(0), -38);
    EXPECT_DOUBLE_EQ(weightBoxOffset(70), -30.5);
    EXPECT_DOUBLE_EQ(weightBoxOffset(140), -23);
    EXPECT_DOUBLE_EQ(weightBoxOffset(290), -23);
}

}  // namespace
}  // namespace tg
