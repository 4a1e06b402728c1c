// How the tractor looks and sounds: the engine loops that follow the rpm,
// exhaust smoke and thrown dirt, the bobbing body, the wheelie after a clutch
// launch, the drift from tilting the device, and the drawing of body and
// wheel pairs.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/random.h"
#include "sim/car.h"

namespace tg {

namespace {

// Car::x is a sideways offset from this centre. The dirt emitters in updateEmitters carry the same
// 4 folded into their -0.5 and 9, so a change here has to be made there too.
constexpr double LANE_CENTRE_X = 4;  // world units
constexpr double DIRT_PER_SECOND_AT_FULL_RPM = 40;
constexpr double DIRT_PER_SECOND_SLIPPING = 60;
constexpr double SOUND_MID_RPM = 2500;
constexpr double SOUND_TOP_RPM = 4500;
constexpr double MAX_BOUNCE_HEIGHT = 0.5;
// The drift from tilting grows with speed up to this point and is constant above it. The step that
// goes with it is per update, not per second, so it depends on the update rate.
constexpr double TILT_FULL_STRENGTH_MPH = 5;
constexpr double TILT_STRENGTH_PER_UPDATE = 0.15;
constexpr double MAX_LATERAL_OFFSET = 14;

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

}  // namespace

// The smoke rate is the product of the two figures: 250 * 0.2 = 50, 300 * 0.166 = 49.8 and 400 *
// 0.15 = 60. A class name that matches neither string exactly gets the last pair.
void Car::setupSmoke() {
    if (carClass == "Hot Farm") {
        maxEmissionRate = 250;
        emissionFactor = 0.2;
    } else if (carClass == "Super Farm") {
        maxEmissionRate = 300;
        emissionFactor = 0.166;
    } else {
        maxEmissionRate = 400;
        emissionFactor = 0.15;
    }
}

// Ids are only appended here, so a second call would add a second set of emitters. The order
// matters: updateEmitters works out each emitter's place from its index in the list.
void Car::setupEmitters(Platform& platform, int exhaustPorts) {
    setupSmoke();
    const double rate = maxEmissionRate * emissionFactor;
    for (int i = 0; i < exhaustPorts; ++i) {
        EmitterSettings smoke;
        smoke.texture = "race/smoke.png";
        smoke.rate = rate;
        smoke.lifetimeMin = smoke.lifetimeMax = 1.8;
        smoke.coneSpread = 0.1;
        smoke.scale = 2.0;
        smoke.alphaChangeMin = smoke.alphaChangeMax = -0.5;
        smoke.direction = exhaustDirection;
        // The chase camera looks through what the stacks leave behind: it
        // fades there, so the tractor shows through its own plume.
        smoke.thinTowardCamera = true;
        EmitterId id = platform.particles().addEmitter(smoke);
        platform.particles().startEmitter(id);
        emitters.push_back(id);
    }
    for (int i = 0; i < 2; ++i) {
        EmitterSettings dirt;
        dirt.texture = "race/DirtParticle2.png";
        dirt.rate = rate;  // until the first update sets the dirt rate
        dirt.lifetimeMin = 1.5;
        dirt.lifetimeMax = 2.2;
        dirt.coneSpread = 0.1;
        dirt.scale = 2.0;
        dirt.alphaChangeMin = -0.4;
        dirt.alphaChangeMax = -0.2;
        dirt.gravity = -200;
        dirt.speedMin = 40;
        dirt.speedMax = 60;
        // The right wheel throws its dirt the other way.
        dirt.direction = dirtDirection;
        if (i == 1) dirt.direction.x = -dirtDirection.x;
        EmitterId id = platform.particles().addEmitter(dirt);
        platform.particles().startEmitter(id);
        dirtEmitters.push_back(id);
    }
}

// Smoke and positions are handled alike in a live pull and a replay. Only the dirt differs: live,
// dirtRate is worked out from the engine, while in a replay it is left as it stands and just the
// direction changes.
void Car::updateEmitters(Platform& platform, bool replayPlaying) {
    // Every update moves each emitter: the particles are looked up once.
    Particles& particles = platform.particles();
    for (EmitterId id : emitters) particles.setEmitterRate(id, maxEmissionRate * emissionFactor);

    if (replayPlaying) {
        // The recorded dirt rate is shown, thrown towards the replay camera.
        for (EmitterId id : dirtEmitters) particles.setEmitterDirection(id, replayDirtDirection);
    } else {
        // Whole particles, rounded down: 4500 rpm gives 4500 / 6000 * 40 = 30. At idle or on the
        // start line the rate is 1 even when the wheels slip, because that test comes first.
        dirtRate = static_cast<int>(std::floor(rpm / 6000 * DIRT_PER_SECOND_AT_FULL_RPM));
        if (rpm <= 700 || distance == 0) {
            dirtRate = 1;
        } else if (isSlipping) {
            dirtRate = static_cast<int>(DIRT_PER_SECOND_SLIPPING);
        }
    }
    for (EmitterId id : dirtEmitters) particles.setEmitterRate(id, dirtRate);

    // Distance is in feet; the scale turns it into world units along the track.
    const double y = distance * trackDistanceScale;
    const double ox = exhaustOffset.x, oy = exhaustOffset.y, oz = exhaustOffset.z;
    for (std::size_t i = 0; i < emitters.size(); ++i) {
        const double k = static_cast<double>(i);
        // Index 0 lands at 4 - ox and index 1 at 4 + ox, so two stacks stand evenly about the lane
        // centre. A third would go on outwards to 4 + 3 * ox.
        particles.setEmitterPosition(emitters[i],
                                     {LANE_CENTRE_X - ox + 2 * ox * k + x, y + oy, oz});
    }
    // 4.5 either side of the lane centre, 11.5 behind the tractor's origin.
    for (std::size_t i = 0; i < dirtEmitters.size(); ++i) {
        const double k = static_cast<double>(i);
        particles.setEmitterPosition(dirtEmitters[i], {-0.5 + 9 * k + x, y - 11.5, 0.5});
    }
}

// Keeps one engine loop playing, chosen by rpm, and bends its pitch to follow the engine.
// Car::update calls this for the player's car until the pull is finished, after applyAccelerator
// has set the new rpm and speed.
void Car::updateSound(Platform& platform) {
    CarSoundState state = CAR_SOUND_STATE_IDLE;
    const char* sound = "sound/car1_1500rpm.ogg";
    // Each loop has its own base rpm, so the rate jumps at a switch while the pitch carries on in
    // the next recording. At 2500 rpm it drops from about 1.67 to 2500 / 3000 * 0.9 = 0.75.
    double rate = rpm / 1500;
    if (rpm >= SOUND_TOP_RPM) {
        state = CAR_SOUND_STATE_6K;
        sound = "sound/car1_6000rpm_2.ogg";
        rate = rpm / 6000 * 0.9;
    } else if (rpm >= SOUND_MID_RPM) {
        state = CAR_SOUND_STATE_2K;
        sound = "sound/car1_3000rpm.ogg";
        rate = rpm / 3000 * 0.9;
    }
    // A loop is started only when the band changes; starting it on every update would cut it back
    // to its beginning each time. A soundId of -1 means there is no loop to stop yet.
    if (state != soundState) {
        if (soundId != -1) platform.audio().stopSound(soundId);
        soundId = platform.audio().playSound(sound, true, 1.0, rate);
        soundState = state;
    }
    platform.audio().setSoundRate(soundId, rate);

    // Dead stop after a real run: the engine idles for the rest of the pull.
    if (speed == 0 && maxSpeed > 5 && !tireStopPlayed) {
        platform.audio().playSound("sound/TireStop.ogg");
        tireStopPlayed = true;
    }
}

// The nose follows half a sine wave over the ground covered, not over time. With
// maxWheelieDistance 40 the ratio is 1 at 20 and about 0.71 at 30. Since distance is never
// negative here, the test also keeps a zero maxWheelieDistance out of the division.
// applyAccelerator skips this call while the clutch is held, so the angle then stays as it was.
void Car::updateWheelie() {
    if (halfClutch) {
        // Past the wheelie distance the nose keeps its last angle.
        if (distance < maxWheelieDistance) {
            xRotRatio = std::sin(distance * std::numbers::pi / maxWheelieDistance);
            xRot = maxWheelieRotation * xRotRatio;
        }
    } else {
        xRot = 0;
    }
}

// Each bob is a straight-line move from bounceStart to bounceTarget over totalBounceTime. From 0
// to 0.4 with 0.2 of 0.5 seconds left, the height is 0.4 + 0.4 * (0 - 0.4) = 0.24. A drawn length
// of zero does no harm: bounceTime is then zero too and the division is not reached.
void Car::updateBounce(Random& random, double frameTime, bool replayPlaying) {
    if (replayPlaying) return;  // the recorded height is shown
    if (bounceTime > 0) {
        bounceTime = std::max(0.0, bounceTime - frameTime);
        bounceZ = bounceTarget + (bounceTime / totalBounceTime) * (bounceStart - bounceTarget);
    } else if (speed > 0) {
        if (halfClutch) {
            // The body rides the wheelie instead of bobbing.
            bounceZ = xRotRatio * maxWheelieCompressionDist;
        } else {
            // The next bob starts from the present height, so the body doesn't jump, and targets
            // alternate between a random height and 0.
            totalBounceTime = random.next();
            bounceStart = bounceZ;
            bounceTime = totalBounceTime;
            bounceTarget = bounceTarget == 0 ? random.next() * MAX_BOUNCE_HEIGHT : 0;
        }
    } else {
        bounceTarget = 0;
    }
}

// At 2 mph the strength is 0.4 * 0.15 = 0.06 per radian of tilt, and a tractor standing still
// doesn't drift at all. The angle is cut to one radian either way, so from 5 mph up x moves by at
// most 0.15 per update.
void Car::applyAccelerometer(const Platform& platform) {
    const Vec3 a = platform.input().accelerometer();
    const double strength =
        std::min(speed / TILT_FULL_STRENGTH_MPH, 1.0) * TILT_STRENGTH_PER_UPDATE;
    const double tilt = std::clamp(std::atan2(a.x, a.y), -1.0, 1.0);
    x = std::clamp(x - tilt * strength, -MAX_LATERAL_OFFSET, MAX_LATERAL_OFFSET);
}

CarRenderItems Car::render(Platform& platform, double px, double py, double pz) const {
    return renderModels(platform, model, meshName, texture, px, py, pz + bounceZ, -wheelRotation,
                        xRot, 180, RACE_CAR_SCALE, frontWheelOffset, rearWheelOffset, this);
}

CarRenderItems Car::renderModels(Platform& platform, const std::string& model,
                                 const std::string& mesh, const std::string& texture, double x,
                                 double y, double z, double wheelRotation, double xRotation,
                                 double zRotation, double scale, Vec3 frontWheelOffset,
                                 Vec3 rearWheelOffset, const Car* car) {
    // Offsets are given in the model's own axes and turned to its heading before being added to
    // the position. At 180 degrees, as render passes, both x and y change sign.
    const auto [fx, fy] = rotate2D(frontWheelOffset.x, frontWheelOffset.y, zRotation);
    const auto [rx, ry] = rotate2D(rearWheelOffset.x, rearWheelOffset.y, zRotation);
    // The spin is shared between the x and y axes according to the heading: at 90 degrees all of
    // it goes to y, at 180 it stays on x with its sign turned.
    const auto [s1, s2] = rotate2D(wheelRotation, 0, zRotation);
    const double fz = frontWheelOffset.z, rz = rearWheelOffset.z;
    // Callers without a car pass null and get the level layout whatever the rotation, since the
    // wheelie layout reads the car's bounceZ.
    const bool wheelie = car != nullptr && xRotation > 0;

    CarRenderItems items;
    if (wheelie) {
        // The front pair swings up about the rear axle with the nose.
        const double pitch = radians(xRotation);
        // With fy 10 and a pitch of 30 degrees, the pair sits 8.66 along y instead of 10, and 5
        // higher.
        items.frontWheels = renderSubModel(
            platform, model, "frontwheels", texture, x + fx, y + std::cos(pitch) * fy,
            fz + std::sin(pitch) * fy + car->bounceZ, scale, s1, s2, -zRotation);
        items.rearWheels = renderSubModel(platform, model, "rearwheels", texture, x + rx, y + ry,
                                          rz, scale, s1, s2, -zRotation);
    } else {
        items.frontWheels = renderSubModel(platform, model, "frontwheels", texture, x + fx, y + fy,
                                           z + fz, scale, s1, s2, -zRotation);
        items.rearWheels = renderSubModel(platform, model, "rearwheels", texture, x + rx, y + ry,
                                          z + rz, scale, s1, s2, -zRotation);
    }
    items.body =
        renderSubModel(platform, model, mesh, texture, x, y, z, scale, -xRotation, 0, -zRotation);
    return items;
}

// Turns counterclockwise for positive degrees: (1, 0) by 90 gives (0, 1).
std::pair<double, double> rotate2D(double x, double y, double degrees) {
    const double a = radians(degrees);
    const double c = std::cos(a), s = std::sin(a);
    return {x * c - y * s, x * s + y * c};
}

RenderItem renderSubModel(Platform& platform, const std::string& model, const std::string& submodel,
                          const std::string& texture, double x, double y, double z,
                          double /*scale*/, double rx, double ry, double rz) {
    return platform.draw().drawModel(model, submodel, texture, {x, y, z}, RACE_CAR_SCALE,
                                     {rx, ry, rz});
}

}  // namespace tg
