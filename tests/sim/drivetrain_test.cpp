// The drivetrain and traction model step by step: launch speed, sled load
// and grip, the hard stop, the stall timer, the finished engine, the turbo.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/scratch_directory.h"
#include "headless/headless_platform.h"
#include "reference_tractor.h"

namespace tg {
namespace {

using testing::referenceTractor;

constexpr double DT = 1.0 / 60;

int soundsStarted(const HeadlessPlatform& platform, const std::string& name) {
    return static_cast<int>(
        std::count(platform.events().begin(), platform.events().end(), "sound " + name));
}

class Drivetrain : public ::testing::Test {
protected:
    // A tractor in first gear on the track with the previous frame's time stored.
    Car inGear(double distance, double speed, double throttle) {
        Car car = referenceTractor(platform);
        car.gear = 1;
        car.dt = DT;
        car.distance = distance;
        car.speed = speed;
        car.setAccelerating(throttle);
        return car;
    }
    void update(Car& car, int updates = 1) {
        CarContext context{platform, random, false};
        for (int i = 0; i < updates; ++i) car.update(context, DT);
    }

    ScratchDirectory storage;
    HeadlessPlatform platform{storage.path()};
    Random random{3};
};

TEST_F(Drivetrain, LaunchFromFullRevsInNeutral) {
    Car car = inGear(0, 0, 1);
    car.rpm = 6000;
    car.applyAccelerator(random);
    EXPECT_NEAR(car.wheelSpeed, 40.57, 0.005);  // (6000 - 700) / (3.266 * 40)
    // The ground speed takes the wheel speed, less one update of sled drag.
    const double oneUpdateOfDrag = (17151.0 / 100) * (5 / car.wheelSpeed) * DT;
    EXPECT_NEAR(car.speed, car.wheelSpeed - oneUpdateOfDrag, 1e-9);
    EXPECT_FALSE(car.isSlipping);
}

TEST_F(Drivetrain, DriveStepRunsOnThePreviousFrameTime) {
    Car car = inGear(0, 0, 1);
    car.gear = 0;
    car.dt = 0;  // a tractor's first update
    CarContext context{platform, random, false};
    car.update(context, DT);
    EXPECT_EQ(car.rpm, 0);  // nothing moved on a zero frame time
    EXPECT_EQ(car.dt, DT);
    car.update(context, DT);
    EXPECT_NEAR(car.rpm, 4000 * DT, 1e-9);  // free rise in neutral
}

TEST_F(Drivetrain, NoSlipInTheFirstQuarter) {
    for (double distance : {0.0, 30.0, 74.99}) {
        for (double speed : {0.0, 0.5, 5.0, 40.0}) {
            for (double throttle : {0.2, 0.6, 1.0}) {
                Car car = inGear(distance, speed, throttle);
                car.rpm = 3000;
                car.applyAccelerator(random);
                EXPECT_FALSE(car.isSlipping)
                    << distance << " ft, " << speed << " mph, throttle " << throttle;
            }
        }
    }
}

TEST_F(Drivetrain, SlipStartsPastFiveEighthsOfTheTrack) {
    struct Case {
        double distance;  // feet on a 300-ft track
        double throttle;
        bool slips;
    };
    const Case cases[] = {
        {187.4, 0.0, false},  // grip limit 2 x 0.75013 still above the least product 1.5
        {187.6, 0.0, true},   // whatever the throttle from here on
        {187.6, 0.3, true},
        {250.0, 1.0, true},
    };
    for (const Case& c : cases) {
        Car car = inGear(c.distance, 3.0, c.throttle);
        car.rpm = 1000;
        car.applyAccelerator(random);
        EXPECT_EQ(car.isSlipping, c.slips) << c.distance << " ft, throttle " << c.throttle;
        if (c.slips) {
            EXPECT_EQ(car.slipDistance, c.distance);
        }
    }
}

TEST_F(Drivetrain, SlipLastsAndTheEngineJumpsToItsTarget) {
    Car car = inGear(200, 10, 0.5);
    car.rpm = 1000;
    car.applyAccelerator(random);
    ASSERT_TRUE(car.isSlipping);
    EXPECT_DOUBLE_EQ(car.rpm, 700 + 5300 * 0.5);
    car.distance = 10;  // even back in the first quarter grip never returns
    car.applyAccelerator(random);
    EXPECT_TRUE(car.isSlipping);
    EXPECT_EQ(car.slipDistance, 200);
}

TEST_F(Drivetrain, HardStopSetsTheTractorBackAndCountsAsStanding) {
    Car car = inGear(620, 30, 1);
    car.setRaceMode(CAR_RACE_MODE_RACE);
    car.maxDistance = 620;
    update(car);
    EXPECT_EQ(car.distance, HARD_STOP_DISTANCE);
    EXPECT_DOUBLE_EQ(car.stalledTime, DT);
    // It stops there as at any dead stop, and full throttle does not move it on.
    EXPECT_EQ(car.speed, 0);
    update(car, 60);
    EXPECT_EQ(car.distance, HARD_STOP_DISTANCE);
    EXPECT_EQ(car.speed, 0);
    EXPECT_NEAR(car.stalledTime, 61 * DT, 1e-12);  // summed frame by frame
    EXPECT_TRUE(car.tireStopPlayed);
    EXPECT_EQ(soundsStarted(platform, "sound/TireStop.ogg"), 1);
}

TEST_F(Drivetrain, TheUpdateThatReachesTheStopEndsOnItAndTimesIt) {
    // Each tractor starts racing 9 s after the green light at 480 ft; its
    // speed decides within which update and when in it it gets to 500.
    struct Case {
        double startFeet, mph;
    };
    const Case cases[] = {{480, 600}, {499.99, 30}, {480, 45}, {499.5, 60}, {499.95, 20}};
    for (const Case& c : cases) {
        Car car = inGear(c.startFeet, c.mph, 1);
        car.setRaceMode(CAR_RACE_MODE_RACE);
        car.secondsRacing = 9;
        car.maxDistance = c.startFeet;
        double before = car.distance, seconds = car.secondsRacing, feetPerSecond = 0;
        while (!car.atHardStop && car.secondsRacing < 30) {
            before = car.distance;
            seconds = car.secondsRacing;
            // The pace this update moves at: its drive step on a copy.
            Car probe = car;
            Random draws = random;
            probe.applyAccelerator(draws);
            feetPerSecond = Car::mphToFeetPerSecond(probe.speed);
            update(car);
        }
        ASSERT_TRUE(car.atHardStop) << c.startFeet << " ft at " << c.mph << " mph";
        // Never past it, in the tractor or its result, and no step back later.
        EXPECT_EQ(car.distance, HARD_STOP_DISTANCE);
        EXPECT_EQ(car.maxDistance, HARD_STOP_DISTANCE);
        ASSERT_TRUE(car.stopSeconds);
        // The last update covered the rest of the way at the pace it had.
        const double pace = feetPerSecond;
        EXPECT_GT(*car.stopSeconds, seconds);
        EXPECT_LE(*car.stopSeconds, seconds + DT);
        EXPECT_NEAR(*car.stopSeconds, seconds + (HARD_STOP_DISTANCE - before) / pace, 1e-9);
        update(car, 10);
        EXPECT_EQ(car.distance, HARD_STOP_DISTANCE);
        EXPECT_EQ(car.maxDistance, HARD_STOP_DISTANCE);
    }
}

TEST_F(Drivetrain, NoStopTimeShortOfTheStopOrBeforeTheGreenLight) {
    Car racing = inGear(200, 20, 1);
    racing.setRaceMode(CAR_RACE_MODE_RACE);
    update(racing, 30);
    EXPECT_FALSE(racing.stopSeconds);
    EXPECT_NEAR(racing.secondsRacing, 30 * DT, 1e-12);
    Car staging = inGear(499, 60, 1);
    update(staging, 2);
    EXPECT_EQ(staging.distance, HARD_STOP_DISTANCE);
    EXPECT_FALSE(staging.stopSeconds);
    EXPECT_EQ(staging.secondsRacing, 0);
}

TEST_F(Drivetrain, StallTimerSumsStandingAfterTheGreenLight) {
    // Half-second frames add up exactly, so "exceeds 3.5 s" is sharp.
    const double frame = 0.5;
    CarContext context{platform, random, false};
    Car car = inGear(50, 0, 0);
    for (int i = 0; i < 20; ++i) car.update(context, frame);
    EXPECT_EQ(car.stalledTime, 0);  // nothing counts before the green light
    car.setRaceMode(CAR_RACE_MODE_RACE);
    for (int i = 0; i < 7; ++i) car.update(context, frame);
    EXPECT_EQ(car.stalledTime, 3.5);
    EXPECT_FALSE(car.isFinished);
    car.update(context, frame);
    EXPECT_TRUE(car.isFinished);
}

TEST_F(Drivetrain, ClutchHeldOnTheLineIsNotStanding) {
    Car car = inGear(0, 0, 1);
    car.setRaceMode(CAR_RACE_MODE_RACE);
    car.braking = true;
    update(car, 600);
    EXPECT_EQ(car.stalledTime, 0);
    EXPECT_FALSE(car.isFinished);
}

TEST_F(Drivetrain, HeldClutchLetsTheSledSlowTheTractor) {
    Car car = inGear(40, 30, 1);
    car.rpm = 6000;
    car.braking = true;
    car.xRot = 12;
    car.applyAccelerator(random);
    EXPECT_LT(car.speed, 30);
    EXPECT_EQ(car.wheelSpeed, car.speed);
    EXPECT_EQ(car.xRot, 12);  // the wheelie is left as it was
}

TEST_F(Drivetrain, PreRaceBrakeHoldsTheTractorUntilItIsDriven) {
    struct Case {
        int mode;
        int gear;
        double throttle;
        double speed;  // mph after one update
    };
    const Case cases[] = {
        {CAR_RACE_MODE_PRERACE, 0, 1.0, 9.6},
        {CAR_RACE_MODE_PRERACE, 1, 0.0, 9.6},
        {CAR_RACE_MODE_PRERACE, 1, 1.0, 10},
        {CAR_RACE_MODE_RACE, 0, 0.0, 10},
    };
    for (const Case& c : cases) {
        Car car = inGear(10, 10, c.throttle);
        car.gear = c.gear;
        car.setRaceMode(c.mode);
        car.dt = 0;  // keeps the drive step's own drag out of the figure
        update(car);
        EXPECT_DOUBLE_EQ(car.speed, c.speed) << c.mode << " " << c.gear << " " << c.throttle;
    }
}

TEST_F(Drivetrain, DeadStopIdlesTheEngineForTheRestOfThePull) {
    Car car = inGear(100, 0, 0);
    car.rpm = 700;
    car.maxSpeed = 12;
    update(car);
    EXPECT_TRUE(car.tireStopPlayed);
    EXPECT_EQ(soundsStarted(platform, "sound/TireStop.ogg"), 1);
    car.setAccelerating(1);
    car.rpm = 5000;
    update(car, 120);
    EXPECT_DOUBLE_EQ(car.rpm, 700);  // throttle held, engine at idle
    EXPECT_EQ(soundsStarted(platform, "sound/TireStop.ogg"), 1);
}

TEST_F(Drivetrain, NoDeadStopBeforeARealRun) {
    Car car = inGear(0, 0, 0);
    car.rpm = 700;
    car.maxSpeed = 5;  // must exceed 5 mph first
    update(car);
    EXPECT_FALSE(car.tireStopPlayed);
}

TEST_F(Drivetrain, FinishedTractorWindsDownAndIgnoresShifts) {
    Car car = inGear(100, 0, 0);
    car.rpm = 3000;
    car.isFinished = true;
    car.shiftUp();
    EXPECT_EQ(car.gear, 1);
    update(car);
    // 0.91 before the drive step, then the idle-seeking fall of 4000 rpm/s.
    EXPECT_DOUBLE_EQ(car.rpm, std::max(3000 * 0.91 - 4000 * DT, 700.0));
}

TEST_F(Drivetrain, ShiftUpStopsAtTheTopGear) {
    Car car = referenceTractor(platform);
    for (int i = 0; i < 10; ++i) car.shiftUp();
    EXPECT_EQ(car.gear, 6);
}

TEST_F(Drivetrain, PastTheTrackTheDragGainsARandomExtra) {
    // Drag without the extra at 400 ft and 20 mph: speed load 6.5, load factor 1.
    const double plain = (9800 * 6.5 * 1.0 + 1.0) / 100 * (5 / 20.0) * DT;
    const double mostExtra = 0.25 * 400 / 300;
    double lowest = 1e9, highest = 0;
    for (int i = 0; i < 50; ++i) {
        Car car = inGear(400, 20, 0);
        car.applyAccelerator(random);
        const double factor = (20 - car.speed) / plain;
        lowest = std::min(lowest, factor);
        highest = std::max(highest, factor);
    }
    EXPECT_GE(lowest, 1.0);
    EXPECT_LT(highest, 1.0 + mostExtra);
    EXPECT_GT(highest - lowest, 0.05);  // drawn anew each update
}

TEST_F(Drivetrain, BoostFollowsTheRpmWithinItsBounds) {
    struct Case {
        double rpm;
        double maxBoost;
        double target;
    };
    const Case cases[] = {
        {1499, 50, 0}, {1500, 50, 25}, {3999, 50, 25}, {4000, 50, 50}, {6000, 80, 80}};
    for (const Case& c : cases) {
        Car car;
        car.rpm = c.rpm;
        car.maxBoost = c.maxBoost;
        EXPECT_EQ(car.boost, 40);
        for (int i = 0; i < 600; ++i) car.updateBoost(platform, DT);
        EXPECT_EQ(car.targetBoost, c.target) << c.rpm;
        // Hovers within one step of a target inside the gauge's range.
        const double expected = std::clamp(c.target, 0.0, 60.0);
        EXPECT_NEAR(car.boost, expected, 13 * DT + 1e-9) << c.rpm;
        EXPECT_GE(car.boost, 0);
        EXPECT_LE(car.boost, 60);
    }
}

TEST_F(Drivetrain, TurboSoundsOnceEachWay) {
    Car car;
    car.rpm = 4500;
    for (int i = 0; i < 5; ++i) car.updateBoost(platform, DT);
    car.rpm = 3000;
    for (int i = 0; i < 5; ++i) car.updateBoost(platform, DT);
    EXPECT_EQ(soundsStarted(platform, "sound/Turbo.ogg"), 1);
    EXPECT_EQ(soundsStarted(platform, "sound/TurboDown.ogg"), 1);
    EXPECT_FALSE(car.boostSoundPlaying);
}

TEST_F(Drivetrain, FinishStopsEngineAndTurboSounds) {
    Car car = inGear(10, 5, 1);
    car.rpm = 5000;
    update(car);
    ASSERT_NE(car.soundId, -1);
    const SoundHandle engine = car.soundId;
    car.finish(platform);
    EXPECT_TRUE(car.isFinished);
    EXPECT_EQ(car.soundId, -1);
    EXPECT_FALSE(platform.sounds().at(engine).playing);
    for (const auto& [handle, sound] : platform.sounds()) {
        EXPECT_FALSE(sound.playing) << sound.name;
    }
}

TEST_F(Drivetrain, CleanUpRemovesEmittersAndRestoresDefaults) {
    Car car = inGear(100, 20, 1);
    car.maxDistance = 120;
    car.x = 3;
    car.isFinished = true;
    const std::vector<EmitterId> all = [&] {
        std::vector<EmitterId> ids = car.emitters;
        ids.insert(ids.end(), car.dirtEmitters.begin(), car.dirtEmitters.end());
        return ids;
    }();
    ASSERT_EQ(all.size(), 4u);
    car.cleanUp(platform);
    for (EmitterId id : all) EXPECT_TRUE(platform.emitters().at(id).removed);
    EXPECT_TRUE(car.emitters.empty());
    EXPECT_TRUE(car.dirtEmitters.empty());
    EXPECT_EQ(car.distance, 0);
    EXPECT_EQ(car.maxDistance, 0);
    EXPECT_EQ(car.speed, 0);
    EXPECT_EQ(car.gear, 0);
    EXPECT_EQ(car.x, 0);
    EXPECT_EQ(car.maxRPM, 6000);
    EXPECT_FALSE(car.isFinished);
}

}  // namespace
}  // namespace tg
