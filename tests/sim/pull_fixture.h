#pragma once

// A stand-in for the pull screen's timing, enough to run a whole pull on a
// tractor: the set-up update is the first of three ignored updates, the
// countdown starts on the fourth and gains its first delta on the fifth,
// shifts into first gear once its clock exceeds 5.4 s and turns green once it
// exceeds 5.5 s; then the pull runs until the tractor is finished. Each
// update runs the tractor first and then the current state's step, as the
// pull screen does. Shared by the sim tests and the pull benchmark.

#include <functional>
#include <optional>

#include "platform/platform.h"
#include "base/random.h"
#include "sim/car.h"

namespace tg::testing {

// The tractor of the worked example: "Hot Farm" (450 hp), curve 30/60/100,
// rev limiter 9, mass 3000, the 6-speed gears, no part or service bonus,
// track randomness 1.0, over a 300-ft track.
inline Car referenceTractor(Platform& platform) {
    Car car;
    car.carClass = "Hot Farm";
    car.baseHP = 450;
    car.powerCurve = {135, 270, 450};
    car.maxRPM = 9000;
    car.mass = 3000;
    car.numberOfGears = 6;
    const double ratios[] = {3.266, 2.13, 1.517, 1.147, 0.921, 0.738};
    for (int gear = 1; gear <= 6; ++gear) car.gearRatios[gear] = ratios[gear - 1];
    car.gearRatios[0] = 5;
    car.gearRatios[-1] = ratios[0];
    car.trackDistance = 300;
    car.trackRandomness = 1.0;
    car.isPlayersCar = true;
    car.setupEmitters(platform, 2);
    return car;
}

class PullFixture {
public:
    enum class State { Prerace, Counting, Racing, Finished };

    PullFixture(Platform& platform, Random& random) : platform_(platform), random_(random) {}

    // Frame 0: the update that sets the pull up, with the tractor just built.
    void setUp(Car built, double frameTime) {
        car = std::move(built);
        car.trackDistanceScale = 1.0;
        car.setRaceMode(CAR_RACE_MODE_PRERACE);
        state = State::Prerace;
        garbageUpdatesRemaining = 3;
        frame(frameTime);
    }

    // One update of the pull screen: the tractor, then the state's step.
    void frame(double frameTime) {
        CarContext context{platform_, random_, false};
        car.update(context, frameTime);
        ++frames;
        runState(frameTime);
    }

    // Runs the whole pull: before each frame after the set-up, `input` may
    // move the sliders. Stops once the tractor is finished (or after
    // maxFrames, so a fault cannot hang the test).
    void run(double frameTime, const std::function<void(PullFixture&)>& input,
             int maxFrames = 100000) {
        while (state != State::Finished && frames < maxFrames) {
            if (input) input(*this);
            frame(frameTime);
        }
    }

    // The clutch slider at value c: as the pull screen sets the flags.
    void setClutch(double c) {
        const double r = car.distance / car.trackDistance;
        car.braking = r < 0.25 && c > 0.6;
        car.halfClutch = r < 0.25 && !car.braking;
    }

    Car car;
    State state = State::Prerace;
    int garbageUpdatesRemaining = 3;
    double treeLightTimer = 0;  // seconds
    bool firstShift = true;
    int frames = 0;
    std::optional<double> distanceAtGreen;  // feet
    double pullClock = 0;  // seconds from the green light
    int racingCalls = 0;

private:
    void runState(double delta) {
        switch (state) {
            case State::Prerace:
                if (garbageUpdatesRemaining > 0) {
                    --garbageUpdatesRemaining;
                    return;
                }
                car.distance = 0;
                if (car.speed < 0.5) car.speed = 0;
                if (car.speed < 0.1) state = State::Counting;
                return;
            case State::Counting:
                treeLightTimer += delta;
                if (treeLightTimer > 5.4 && firstShift) {
                    car.shiftUp();
                    firstShift = false;
                }
                if (treeLightTimer > 5.5) {
                    distanceAtGreen = car.distance;
                    treeLightTimer = 0;
                    car.setRaceMode(CAR_RACE_MODE_RACE);
                    state = State::Racing;
                }
                return;
            case State::Racing:
                if (racingCalls++ == 0) {
                    pullClock = 0;
                } else if (car.distance < car.trackDistance) {
                    pullClock += delta;
                }
                if (car.isFinished) {
                    car.finish(platform_);
                    state = State::Finished;
                }
                return;
            case State::Finished:
                return;
        }
    }

    Platform& platform_;
    Random& random_;
};

}  // namespace tg::testing
