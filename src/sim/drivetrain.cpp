// The drivetrain and traction model: throttle to engine speed, engine speed
// to wheel speed and ground speed, the sled's load growing with distance, the
// loss of grip, and the end of the pull. Many quantities change by a fixed
// amount per update rather than per second; that is part of the tuning.

#include <algorithm>
#include <cmath>

#include "base/random.h"
#include "sim/car.h"

namespace tg {

namespace {

constexpr double IDLE_RPM = 700;
constexpr double FULL_THROTTLE_RPM = 6000;
constexpr double RPM_FALL_PER_SECOND = 4000;  // also the free rise in neutral
constexpr double SLED_WEIGHT = 9800;
constexpr double FIRST_QUARTER_SPEED_LOAD = 3.5;
constexpr double MAX_SPEED_LOAD = 10;
constexpr double SPEED_LOAD_NUMERATOR = 130;  // mph
constexpr double FRICTION_LOST_OVER_TRACK = 0.4;
constexpr double MIN_TORQUE_MASS_PRODUCT = 1.5;
constexpr double TORQUE_MASS_DIVISOR = 12500;
constexpr double SLIP_RPM_PER_SECOND = 2000 * 1000;  // the engine reaches its target at once
constexpr double GRIP_RPM_FACTOR = 1000;
constexpr double WHEEL_SPEED_DIVISOR = 40;
constexpr double SLIP_DECAY_PER_UPDATE = 0.95;
constexpr double FIRST_QUARTER = 0.25;
constexpr double OVERRUN_RANDOM_FACTOR = 0.25;
constexpr double STALL_SECONDS_TO_FINISH = 3.5;
constexpr double PRERACE_BRAKE_PER_UPDATE = 0.96;
constexpr double FINISHED_RPM_PER_UPDATE = 0.91;
constexpr double BOOST_HALF_RPM = 1500;
constexpr double BOOST_FULL_RPM = 4000;
constexpr double BOOST_CHANGE_PER_SECOND = 13;
constexpr double BOOST_READING_MIN = 0;
constexpr double BOOST_READING_MAX = 60;

double gearRatio(const Car& car) {
    auto it = car.gearRatios.find(car.gear);
    return it == car.gearRatios.end() ? 0.0 : it->second;
}

}  // namespace

void Car::update(CarContext& context, double frameTime) {
    updateEmitters(context.platform, context.replayPlaying);
    if (isFinished) rpm *= FINISHED_RPM_PER_UPDATE;
    applyAccelerator(context.random);  // on the previous update's frame time
    updateBounce(context.random, frameTime, context.replayPlaying);
    if (raceMode == CAR_RACE_MODE_PRERACE && (!isAccelerating || gear == 0)) {
        speed *= PRERACE_BRAKE_PER_UPDATE;
    }
    dt = frameTime;
    double advance = mphToFeetPerSecond(speed) * dt;  // feet
    // The replay shows its recorded distances as they stand.
    const bool held = atHardStop && !context.replayPlaying;
    if (held) {
        advance = 0;
        speed = 0;
    } else if (!context.replayPlaying && !atHardStop && advance > 0 &&
               distance + advance >= HARD_STOP_DISTANCE) {
        // The update that reaches the stop ends exactly on it, so every pull
        // that gets there scores the same distance and never draws past it;
        // the moment within the update it got there breaks the ties. The
        // tractor stops dead, as against the sled: the dead-stop latch below
        // idles the engine and the stall timer ends the pull.
        const double part = std::clamp((HARD_STOP_DISTANCE - distance) / advance, 0.0, 1.0);
        if (raceMode == CAR_RACE_MODE_RACE) stopSeconds = secondsRacing + part * dt;
        advance = HARD_STOP_DISTANCE - distance;
        speed = 0;
        atHardStop = true;
    }
    if (raceMode == CAR_RACE_MODE_RACE) {
        secondsRacing += dt;
        // A clutch held at the start line is not standing still.
        if (advance <= 0 && !(braking && distance == 0)) {
            stalledTime += dt;
            if (stalledTime > STALL_SECONDS_TO_FINISH) isFinished = true;
        }
    }
    distance += advance;
    if (atHardStop && !context.replayPlaying) distance = HARD_STOP_DISTANCE;
    if (!context.replayPlaying && distance > maxDistance) maxDistance = distance;
    if (distance < 0) distance = 0;
    if (!isFinished && isPlayersCar) updateSound(context.platform);
    wheelRotation = std::fmod(wheelRotation + dt * wheelSpeed * 20, 360.0);
    if (wheelRotation < 0) wheelRotation += 360;
    updateBoost(context.platform, dt);
    applyAccelerometer(context.platform);
}

void Car::applyAccelerator(Random& random) {
    const double hp = getHP();
    const double engineThrottle = tireStopPlayed ? 0 : acceleratorRatio;
    const double targetRPM = (FULL_THROTTLE_RPM - IDLE_RPM) * engineThrottle + IDLE_RPM;
    const double distancePct = trackDistance > 0 ? std::min(distance / trackDistance, 1.0) : 1.0;

    // The sled bears down harder the slower the tractor goes, except in the
    // first quarter, where it is held at a fixed factor.
    double speedLoad =
        speed == 0 ? MAX_SPEED_LOAD : std::min(MAX_SPEED_LOAD, SPEED_LOAD_NUMERATOR / speed);
    if (distancePct < FIRST_QUARTER) speedLoad = FIRST_QUARTER_SPEED_LOAD;
    const double sledLoad = SLED_WEIGHT * speedLoad * (distancePct / 2 + 0.5) + 1.0;
    const double friction = 1 - distancePct * FRICTION_LOST_OVER_TRACK;
    const double ratio = gearRatio(*this);
    // The throttle slider, not the engine throttle: the dead-stop latch idles
    // the engine but leaves the torque figure alone.
    const double torque = hp * ratio * acceleratorRatio;

    double rpmAddAmt = 0;
    if (gear == 0) {
        rpmAddAmt = RPM_FALL_PER_SECOND * dt;
    } else {
        const double torqueMassProduct =
            std::max(MIN_TORQUE_MASS_PRODUCT, acceleratorRatio * sledLoad / TORQUE_MASS_DIVISOR);
        const double gripLimit = isSlipping ? friction : 2 * friction;
        if (torqueMassProduct > gripLimit || isSlipping) {
            // Once the wheels break loose they never grip again this pull.
            if (!isSlipping) slipDistance = distance;
            isSlipping = true;
            rpmAddAmt = SLIP_RPM_PER_SECOND * dt;
        } else {
            rpmAddAmt = (torque / sledLoad) * GRIP_RPM_FACTOR * dt;
        }
    }
    if (rpm < targetRPM) {
        rpm = std::min(rpm + rpmAddAmt, targetRPM);
    } else if (rpm > targetRPM) {
        rpm = std::max(rpm - RPM_FALL_PER_SECOND * dt, targetRPM);
    }

    // Clutch in: the wheels are not driven and roll with the ground, but the
    // sled still drags the tractor down, so a held clutch cannot coast it to
    // the hard stop.
    if (!braking) {
        updateWheelie();
        wheelSpeed = gear == 0 || ratio == 0 ? 0 : (rpm - IDLE_RPM) / (ratio * WHEEL_SPEED_DIVISOR);
        const double scaledLoad = (mass / 100) * (sledLoad / 15000);
        const double slipSpeed =
            scaledLoad > 0 ? (1 / scaledLoad) * (torque / 100) * friction * (hp / 200) : 0;
        if (slipSpeed == 0 && slippingSpeedIncreaseAmt) {
            *slippingSpeedIncreaseAmt *= SLIP_DECAY_PER_UPDATE;
        } else {
            slippingSpeedIncreaseAmt = slipSpeed;
        }
        if (wheelSpeed > speed) {
            if (!isSlipping) {
                speed = wheelSpeed;
            } else {
                speed = std::min(speed + *slippingSpeedIncreaseAmt, wheelSpeed);
            }
        } else {
            wheelSpeed = speed;
        }
    }

    if (speed > 0) {
        double slowdown = (sledLoad / 100) * (5 / speed) * dt * trackRandomness;
        if (trackDistance > 0 && distance > trackDistance) {
            // Past the track's end the dirt gets rougher the further out.
            slowdown *= 1 + random.next() * OVERRUN_RANDOM_FACTOR * distance / trackDistance;
        }
        speed = std::max(0.0, speed - slowdown);
    }
    // Held at the hard stop: the wheels may spin down, the tractor goes no further.
    if (atHardStop) speed = 0;
    if (braking) wheelSpeed = speed;
    maxSpeed = std::max(maxSpeed, speed);
}

void Car::updateBoost(Platform& platform, double delta) {
    if (rpm < BOOST_HALF_RPM) {
        targetBoost = 0;
    } else if (rpm < BOOST_FULL_RPM) {
        targetBoost = maxBoost / 2;
    } else {
        targetBoost = maxBoost;
    }
    // Not snapped to the target: the needle hovers within one step of it.
    if (boost < targetBoost) {
        boost += BOOST_CHANGE_PER_SECOND * delta;
    } else if (boost > targetBoost) {
        boost -= BOOST_CHANGE_PER_SECOND * delta;
    }
    boost = std::clamp(boost, BOOST_READING_MIN, BOOST_READING_MAX);

    if (targetBoost > maxBoost / 2) {
        if (!boostSoundPlaying) {
            platform.audio().playSound("sound/Turbo.ogg");
            boostSoundPlaying = true;
        }
    } else if (boostSoundPlaying) {
        platform.audio().playSound("sound/TurboDown.ogg");
        boostSoundPlaying = false;
    }
}

}  // namespace tg
