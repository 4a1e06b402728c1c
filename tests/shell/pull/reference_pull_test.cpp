// Whole pulls of the real pull screen: the reference pulls at 60 and 30
// updates a second and with uneven frame times, the launch figures, and a
// hash of every recorded sample so that no drift in the physics goes by
// unnoticed. The figures are exact for their frame times: one update more or
// less anywhere in the countdown or the launch moves them by far more than
// the tolerances.

#include "support/reference_pull.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>

#include "support/real_pull.h"

namespace tg {
namespace {

constexpr double DT60 = 1.0 / 60;
constexpr double DT30 = 1.0 / 30;

void fullThrottle(RealPull& p) {
    p.fingers->throttle(1);
}

TEST(ReferencePull, SixtyUpdatesASecondFullThrottle) {
    RealPull pull;
    double rpmBeforeShift = 0;
    std::optional<double> distanceAtGreen;
    double distanceAtTheEnd = -1;
    pull.start(DT60);
    pull.run(DT60, [&](RealPull& p) {
        p.fingers->throttle(1);
        const Race::Run& run = p.race().run();
        if (run.firstShift) rpmBeforeShift = p.car().rpm;
        if (run.state == Race::State::Racing) {
            if (!distanceAtGreen) distanceAtGreen = p.car().distance;
            distanceAtTheEnd = p.car().distance;
        }
    });

    const Car& car = pull.car();
    const Race::Run& run = pull.race().run();
    EXPECT_DOUBLE_EQ(rpmBeforeShift, 6000);  // revved out in neutral
    ASSERT_TRUE(distanceAtGreen.has_value());
    EXPECT_NEAR(*distanceAtGreen, REFERENCE_GREEN_FEET, REFERENCE_FEET_TOLERANCE);
    EXPECT_LT(*distanceAtGreen, BAD_START_DISTANCE);
    ASSERT_TRUE(car.slipDistance.has_value());
    EXPECT_NEAR(*car.slipDistance, REFERENCE_SLIP_FEET, REFERENCE_FEET_TOLERANCE);
    EXPECT_NEAR(car.maxDistance, REFERENCE_PULL_FEET, REFERENCE_FEET_TOLERANCE);
    EXPECT_EQ(distanceAtTheEnd, car.maxDistance);  // dead still at its best
    EXPECT_EQ(car.speed, 0);
    EXPECT_TRUE(car.tireStopPlayed);
    EXPECT_TRUE(car.isFinished);
    ASSERT_TRUE(run.raceClock.has_value());
    EXPECT_NEAR(*run.raceClock, REFERENCE_CLOCK_SECONDS, CLOCK_TOLERANCE_SECONDS);
    EXPECT_GT(car.stalledTime, 3.5);
    EXPECT_LE(car.stalledTime, 3.5 + DT60);
    EXPECT_EQ(run.result, RACE_RESULT_WIN);
    EXPECT_EQ(run.award, 30);  // a quick pull past 100 ft
}

TEST(ReferencePull, ThirtyUpdatesASecondFullThrottle) {
    RealPull pull;
    pull.start(DT30);
    pull.run(DT30, fullThrottle);
    EXPECT_NEAR(pull.car().maxDistance, REFERENCE_PULL_FEET_30HZ, REFERENCE_FEET_TOLERANCE);
    EXPECT_TRUE(pull.car().isFinished);
}

// A screen that cannot keep up: updates of 1/60 s and 1/30 s in turn. The
// distance lies between the two steady rates, and is as exact as they are.
TEST(ReferencePull, UnevenFrameTimes) {
    RealPull pull;
    pull.start(DT60);
    pull.run({DT30, DT60}, fullThrottle);
    EXPECT_NEAR(pull.car().maxDistance, 136.778, REFERENCE_FEET_TOLERANCE);
}

TEST(ReferencePull, IdleThroughTheCountdownBarelyMovesTheSled) {
    RealPull pull;
    std::optional<double> rpmAtGreen, rpmOneSecondIn;
    int racingUpdates = 0;
    bool everMoved = false;
    pull.start(DT60);
    pull.run(DT60, [&](RealPull& p) {
        if (p.race().state() != Race::State::Racing) return;
        if (!rpmAtGreen) rpmAtGreen = p.car().rpm;
        if (racingUpdates++ == 60) rpmOneSecondIn = p.car().rpm;
        everMoved = everMoved || p.car().speed != 0;
        p.fingers->throttle(1);
    });
    ASSERT_TRUE(rpmAtGreen && rpmOneSecondIn);
    EXPECT_DOUBLE_EQ(*rpmAtGreen, 700);
    // About 1 rpm per second against the sled at the line.
    EXPECT_NEAR(*rpmOneSecondIn - *rpmAtGreen, 1.0, 0.05);
    EXPECT_FALSE(everMoved);  // the sled takes back every bit of speed
    EXPECT_EQ(pull.car().maxDistance, 0);
    // Finished after 3.5 s of standing from the green light.
    EXPECT_NEAR(pull.race().run().raceClock.value_or(0), 3.5, DT60 + CLOCK_TOLERANCE_SECONDS);
}

// A clutch held in from the first quarter used to let the tractor coast with
// no sled drag all the way to the hard stop. It must slow and stop instead.
TEST(ReferencePull, HeldClutchCoastsToAStopUnderTheSled) {
    RealPull pull;
    bool pressed = false;
    double previousSpeed = 0;
    bool slowedEveryUpdate = true;
    pull.start(DT60);
    pull.run(DT60, [&](RealPull& p) {
        p.fingers->throttle(1);
        const Car& car = p.car();
        if (!pressed && car.distance > 20) {
            pressed = true;
            p.fingers->clutch(0.8);
        } else if (pressed && car.speed > 0) {
            slowedEveryUpdate = slowedEveryUpdate && car.speed < previousSpeed;
        }
        previousSpeed = car.speed;
    });
    const Car& car = pull.car();
    ASSERT_TRUE(pressed);
    EXPECT_TRUE(car.braking);  // held all the way
    EXPECT_TRUE(slowedEveryUpdate);
    EXPECT_TRUE(car.isFinished);
    EXPECT_GT(car.maxDistance, 20);
    EXPECT_LT(car.maxDistance, REFERENCE_PULL_FEET / 2);
    EXPECT_EQ(car.wheelSpeed, car.speed);  // wheels roll with the ground
}

// Letting the clutch out in the first quarter lifts the nose: 25 degrees at
// 40 ft, back down by 80 ft, and the body rides the wheelie instead of bobbing.
TEST(ReferencePull, ClutchLaunchWheelie) {
    RealPull pull;
    bool released = false;
    double peakXRot = 0, peakAt = 0, bounceAtPeak = 0;
    pull.start(DT60);
    pull.run(DT60, [&](RealPull& p) {
        p.fingers->throttle(1);
        if (!released) {  // let out on the line, before the tractor has moved
            released = true;
            p.fingers->clutch(0.3);
        }
        const Car& car = p.car();
        if (car.xRot > peakXRot) {
            peakXRot = car.xRot;
            peakAt = car.distance;
            bounceAtPeak = car.bounceZ;
        }
    });
    const Car& car = pull.car();
    ASSERT_TRUE(car.halfClutch);
    // One update moves up to 1.5 ft near 40 ft, so the sampled peak is that close.
    EXPECT_NEAR(peakXRot, 25, 0.05);
    EXPECT_NEAR(peakAt, 40, 1.5);
    EXPECT_NEAR(bounceAtPeak, 5.0, 0.05);
    // Down again by 80 ft (within one update's advance), and no bobbing after.
    EXPECT_LT(car.xRot, 25 * std::sin(1.5 * std::numbers::pi / 80));
    EXPECT_EQ(car.bounceZ, car.xRotRatio * 5.0);
}

// FNV-1a over the bit patterns of every recorded sample and its time stamp.
std::uint64_t recordingHash(const PullRecording& recording) {
    std::uint64_t hash = 14695981039346656037ull;
    auto add = [&hash](double value) {
        unsigned char bytes[sizeof value];
        std::memcpy(bytes, &value, sizeof value);
        for (unsigned char b : bytes) {
            hash ^= b;
            hash *= 1099511628211ull;
        }
    };
    for (std::size_t i = 0; i < recording.samples().size(); ++i) {
        const ReplaySample& s = recording.samples()[i];
        add(recording.times()[i]);
        for (double v :
             {s.distance, s.wheelRotation, s.sledWheelRotation, s.dirtRate, s.bounceZ, s.x})
            add(v);
    }
    return hash;
}

std::string hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// The whole recorded pull, sample by sample, must come out the same on every
// build and every host: a change of one bit anywhere shows here even where
// the distance hides it. A deliberate change to the physics updates these.
TEST(ReferencePull, RecordedPullIsTheSameToTheLastBit) {
    struct Case {
        double dt;
        std::size_t samples;
        const char* hash;
    };
    const Case cases[] = {{DT60, 367, "f427e491b0a3017a"}, {DT30, 176, "cc9fc525f80e9ceb"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        RealPull pull;
        pull.start(c.dt);
        pull.run(c.dt, fullThrottle);
        const PullRecording& recording = pull.race().run().replay;
        EXPECT_EQ(recording.samples().size(), c.samples);
        EXPECT_EQ(hex(recordingHash(recording)), c.hash);
    }
}

}  // namespace
}  // namespace tg
