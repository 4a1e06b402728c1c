// Whole pulls of the worked-example tractor, timed the way the pull screen
// times the countdown and the shift. The physics changes by fixed amounts per
// update, so these figures are exact for their frame time: one frame more or
// less anywhere in the countdown or the launch moves them by far more than
// the tolerances below.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "headless/headless_platform.h"
#include "pull_fixture.h"

namespace tg {
namespace {

using testing::PullFixture;
using testing::referenceTractor;

// The reference figures are known to three decimals; anything off by more
// than the last quoted digit is a different pull (one update's advance at
// launch speed is about 1 ft).
constexpr double REFERENCE_FEET = 0.001;
// The pull clock is a sum of frame deltas; only the summing error remains.
constexpr double CLOCK_SECONDS = 1e-9;

class ReferencePull : public ::testing::Test {
protected:
    HeadlessPlatform platform{::testing::TempDir() + "tg_sim_pull"};
    Random random{7};
    PullFixture pull{platform, random};
};

TEST_F(ReferencePull, SixtyUpdatesASecondFullThrottle) {
    const double dt = 1.0 / 60;
    double rpmBeforeShift = 0;
    pull.setUp(referenceTractor(platform), dt);
    pull.run(dt, [&](PullFixture& p) {
        p.car.setAccelerating(1);
        if (p.firstShift) rpmBeforeShift = p.car.rpm;
    });

    EXPECT_DOUBLE_EQ(rpmBeforeShift, 6000);  // revved out in neutral
    ASSERT_TRUE(pull.distanceAtGreen.has_value());
    EXPECT_NEAR(*pull.distanceAtGreen, 5.898, REFERENCE_FEET);
    EXPECT_LT(*pull.distanceAtGreen, 19.0);  // no bad start
    ASSERT_TRUE(pull.car.slipDistance.has_value());
    EXPECT_NEAR(*pull.car.slipDistance, 106.036, REFERENCE_FEET);
    EXPECT_NEAR(pull.car.maxDistance, 148.555, REFERENCE_FEET);
    EXPECT_EQ(pull.car.distance, pull.car.maxDistance);  // dead still at its best
    EXPECT_EQ(pull.car.speed, 0);
    EXPECT_TRUE(pull.car.tireStopPlayed);
    EXPECT_TRUE(pull.car.isFinished);
    EXPECT_NEAR(pull.pullClock, 6.1, CLOCK_SECONDS);
    EXPECT_GT(pull.car.stalledTime, 3.5);
    EXPECT_LE(pull.car.stalledTime, 3.5 + dt);
}

TEST_F(ReferencePull, ThirtyUpdatesASecondFullThrottle) {
    const double dt = 1.0 / 30;
    pull.setUp(referenceTractor(platform), dt);
    pull.run(dt, [](PullFixture& p) { p.car.setAccelerating(1); });
    EXPECT_NEAR(pull.car.maxDistance, 132.418, REFERENCE_FEET);
    EXPECT_TRUE(pull.car.isFinished);
}

TEST_F(ReferencePull, IdleThroughTheCountdownBarelyMovesTheSled) {
    const double dt = 1.0 / 60;
    std::optional<double> rpmAtGreen, rpmOneSecondIn;
    int racingUpdates = 0;
    bool everMoved = false;
    pull.setUp(referenceTractor(platform), dt);
    pull.run(dt, [&](PullFixture& p) {
        if (p.state != PullFixture::State::Racing) return;
        if (!rpmAtGreen) rpmAtGreen = p.car.rpm;
        if (racingUpdates++ == 60) rpmOneSecondIn = p.car.rpm;
        everMoved = everMoved || p.car.speed != 0;
        p.car.setAccelerating(1);
    });
    ASSERT_TRUE(rpmAtGreen && rpmOneSecondIn);
    EXPECT_DOUBLE_EQ(*rpmAtGreen, 700);
    // About 1 rpm per second against the sled at the line.
    EXPECT_NEAR(*rpmOneSecondIn - *rpmAtGreen, 1.0, 0.05);
    EXPECT_FALSE(everMoved);  // the sled takes back every bit of speed
    EXPECT_EQ(pull.car.maxDistance, 0);
    // Finished after 3.5 s of standing from the green light.
    EXPECT_NEAR(pull.pullClock, 3.5, dt + CLOCK_SECONDS);
}

// A clutch held in from the first quarter used to let the tractor coast with
// no sled drag all the way to the hard stop. It must slow and stop instead.
TEST_F(ReferencePull, HeldClutchCoastsToAStopUnderTheSled) {
    const double dt = 1.0 / 60;
    bool pressed = false;
    double previousSpeed = 0;
    bool slowedEveryUpdate = true;
    pull.setUp(referenceTractor(platform), dt);
    pull.run(dt, [&](PullFixture& p) {
        p.car.setAccelerating(1);
        if (!pressed && p.car.distance > 20) {
            pressed = true;
            p.setClutch(0.8);
        } else if (pressed && p.car.speed > 0) {
            slowedEveryUpdate = slowedEveryUpdate && p.car.speed < previousSpeed;
        }
        previousSpeed = p.car.speed;
    });
    ASSERT_TRUE(pressed);
    EXPECT_TRUE(pull.car.braking);  // held all the way
    EXPECT_TRUE(slowedEveryUpdate);
    EXPECT_TRUE(pull.car.isFinished);
    EXPECT_GT(pull.car.maxDistance, 20);
    EXPECT_LT(pull.car.maxDistance, 148.555 / 2);
    EXPECT_EQ(pull.car.wheelSpeed, pull.car.speed);  // wheels roll with the ground
}

// Letting the clutch out in the first quarter lifts the nose: 25 degrees at
// 40 ft, back down by 80 ft, and the body rides the wheelie instead of bobbing.
TEST_F(ReferencePull, ClutchLaunchWheelie) {
    const double dt = 1.0 / 60;
    bool released = false;
    double peakXRot = 0, peakAt = 0, bounceAtPeak = 0;
    pull.setUp(referenceTractor(platform), dt);
    pull.run(dt, [&](PullFixture& p) {
        p.car.setAccelerating(1);
        if (!released) {  // let out on the line, before the tractor has moved
            released = true;
            p.setClutch(0.3);
        }
        if (p.car.xRot > peakXRot) {
            peakXRot = p.car.xRot;
            peakAt = p.car.distance;
            bounceAtPeak = p.car.bounceZ;
        }
    });
    ASSERT_TRUE(pull.car.halfClutch);
    // One update moves up to 1.5 ft near 40 ft, so the sampled peak is that close.
    EXPECT_NEAR(peakXRot, 25, 0.05);
    EXPECT_NEAR(peakAt, 40, 1.5);
    EXPECT_NEAR(bounceAtPeak, 5.0, 0.05);
    // Down again by 80 ft (within one update's advance), and no bobbing after.
    EXPECT_LT(pull.car.xRot, 25 * std::sin(1.5 * std::numbers::pi / 80));
    EXPECT_EQ(pull.car.bounceZ, pull.car.xRotRatio * 5.0);
}

}  // namespace
}  // namespace tg
