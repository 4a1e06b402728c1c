// What the tractor shows and plays: smoke and dirt emitters, the engine
// loops, the bobbing body, tilt steering and the drawn pieces.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "common/scratch_directory.h"
#include "headless/headless_platform.h"
#include "reference_tractor.h"

namespace tg {
namespace {

using testing::referenceTractor;

// Positions go through a sine and cosine of whole degrees.
constexpr double TRIG = 1e-9;

// gtest builds a new fixture for each test, so emitters, sounds and drawn models recorded in one
// test can't leak into the next.
class Effects : public ::testing::Test {
protected:
    const HeadlessPlatform::Emitter& emitter(EmitterId id) { return platform.emitters().at(id); }
    // Looks a piece up by the handle that the draw call returned, not by its place in the list, so
    // the tests don't depend on the order in which wheels and body are drawn.
    const HeadlessPlatform::DrawnModel& drawn(RenderItem item) {
        for (const auto& model : platform.models()) {
            if (model.item == item) return model;
        }
        // A fatal assertion can't be used here because it returns void, and this function must
        // return a reference. The failure is recorded and the test carries on with the first
        // model.
        ADD_FAILURE() << "no drawn item " << item;
        return platform.models().front();
    }

    // Must stay declared before the platform: members are initialised in declaration order and the
    // platform's initialiser reads this path. Destruction runs in reverse, so the directory also
    // outlives the platform.
    ScratchDirectory storage;
    HeadlessPlatform platform{storage.path()};
    Random random{11};
};

TEST_F(Effects, ExhaustSmokeByClass) {
    struct Case {
        const char* carClass;
        double perSecond;
    };
    const Case cases[] = {{"Hot Farm", 50}, {"Super Farm", 49.8}, {"Super Stock", 60}};
    for (const Case& c : cases) {
        Car car;
        car.carClass = c.carClass;
        car.setupEmitters(platform, 3);
        // Fatal on purpose, since emitters[0] is indexed further down.
        ASSERT_EQ(car.emitters.size(), 3u);
        for (EmitterId id : car.emitters) {
            const auto& e = emitter(id);
            EXPECT_TRUE(e.started);
            EXPECT_EQ(e.settings.texture, "race/smoke.png");
            EXPECT_NEAR(e.settings.rate, c.perSecond, 1e-9) << c.carClass;
            EXPECT_EQ(e.settings.lifetimeMin, 1.8);
            EXPECT_EQ(e.settings.alphaChangeMax, -0.5);
            EXPECT_FALSE(e.settings.gravity.has_value());
        }
        // An ordinary update must leave the exhaust rate chosen by class at set-up untouched,
        // unlike the dirt rate, which is worked out again on each live update.
        car.updateEmitters(platform, false);
        EXPECT_NEAR(emitter(car.emitters[0]).settings.rate, c.perSecond, 1e-9);
    }
}

TEST_F(Effects, DirtEmittersThrowToBothSides) {
    Car car;
    car.setupEmitters(platform, 2);
    ASSERT_EQ(car.dirtEmitters.size(), 2u);
    const auto& left = emitter(car.dirtEmitters[0]).settings;
    const auto& right = emitter(car.dirtEmitters[1]).settings;
    EXPECT_EQ(left.texture, "race/DirtParticle2.png");
    EXPECT_EQ(left.direction.x, -0.5);
    EXPECT_EQ(right.direction.x, 0.5);
    EXPECT_EQ(right.direction.z, 0.6);
    // Gravity is optional, and an empty optional never equals a number, so this also proves that
    // it was set. The smoke emitters leave it empty.
    EXPECT_EQ(left.gravity, -200);
    EXPECT_EQ(left.speedMin, 40);
    EXPECT_EQ(left.speedMax, 60);
    EXPECT_TRUE(emitter(car.dirtEmitters[1]).started);
}

TEST_F(Effects, DirtRate) {
    struct Case {
        double rpm;
        double distance;
        bool slipping;
        double rate;
    };
    // Without slip the two higher figures fit rpm / 150: 3000 gives 20 and 6000 gives 40. Slipping
    // gives 60 even at 1000 rpm, but an engine at 700 rpm or a tractor at 0 ft stays at the floor
    // of 1.
    const Case cases[] = {
        {700, 50, false, 1},   {3000, 0, false, 1},  {3000, 50, false, 20},
        {6000, 50, false, 40}, {1000, 50, true, 60}, {700, 50, true, 1},
    };
    // One tractor serves all the cases, so the rate has to come down again as well as up, as from
    // 60 to 1 in the last two. Each case therefore sets all three inputs.
    Car car;
    car.setupEmitters(platform, 1);
    for (const Case& c : cases) {
        car.rpm = c.rpm;
        car.distance = c.distance;
        car.isSlipping = c.slipping;
        car.updateEmitters(platform, false);
        EXPECT_EQ(car.dirtRate, c.rate) << c.rpm << " rpm at " << c.distance << " ft";
        for (EmitterId id : car.dirtEmitters) EXPECT_EQ(emitter(id).settings.rate, c.rate);
    }
}

TEST_F(Effects, ReplayShowsTheRecordedDirt) {
    Car car;
    car.setupEmitters(platform, 1);
    car.rpm = 6000;
    car.distance = 50;
    // A value the live rule would not give: 6000 rpm at 50 ft yields 40 without slip. Finding 17
    // on the emitters shows that the stored rate was used and not recalculated.
    car.dirtRate = 17;
    car.updateEmitters(platform, true);
    for (EmitterId id : car.dirtEmitters) {
        EXPECT_EQ(emitter(id).settings.rate, 17);
        // In a replay both emitters throw straight back, without the sideways 0.5 they get at
        // set-up.
        EXPECT_EQ(emitter(id).settings.direction.y, -0.5);
        EXPECT_EQ(emitter(id).settings.direction.x, 0);
    }
}

TEST_F(Effects, EmittersFollowTheTractor) {
    Car car;
    car.setupEmitters(platform, 2);  // default offset (3.5, 4, 11)
    car.distance = 10;
    // Distance is multiplied by this scale before drawing, so 10 ft becomes y = 20 in the
    // positions below.
    car.trackDistanceScale = 2;
    car.x = 1;
    car.updateEmitters(platform, false);
    const Vec3 left = emitter(car.emitters[0]).settings.position;
    const Vec3 right = emitter(car.emitters[1]).settings.position;
    // The pair sits 3.5 either side of x = 4 and then shifts with the tractor's lateral offset of
    // 1, giving 1.5 and 8.5.
    EXPECT_DOUBLE_EQ(left.x, 4 - 3.5 + 1);
    EXPECT_DOUBLE_EQ(right.x, 4 + 3.5 + 1);
    EXPECT_DOUBLE_EQ(left.y, 20 + 4);
    EXPECT_DOUBLE_EQ(right.z, 11);
    const Vec3 dirtLeft = emitter(car.dirtEmitters[0]).settings.position;
    const Vec3 dirtRight = emitter(car.dirtEmitters[1]).settings.position;
    EXPECT_DOUBLE_EQ(dirtLeft.x, -0.5 + 1);
    EXPECT_DOUBLE_EQ(dirtRight.x, 8.5 + 1);
    EXPECT_DOUBLE_EQ(dirtRight.y, 20 - 11.5);
    EXPECT_DOUBLE_EQ(dirtRight.z, 0.5);
}

TEST_F(Effects, EngineLoopsSwitchWithTheRpm) {
    struct Case {
        double rpm;
        CarSoundState state;
        const char* sound;
        double rate;
    };
    // The rows straddle the switch points at 2500 and 4500 rpm, and the last drops from the top
    // loop straight to idle. The idle loop plays at rpm / 1500; the other two at 0.9 of rpm over
    // the loop's nominal speed, so 2500 / 3000 x 0.9 = 0.75.
    const Case cases[] = {
        {2499, CAR_SOUND_STATE_IDLE, "sound/car1_1500rpm.ogg", 1.666},
        {2500, CAR_SOUND_STATE_2K, "sound/car1_3000rpm.ogg", 0.75},
        {4499, CAR_SOUND_STATE_2K, "sound/car1_3000rpm.ogg", 1.3497},
        {4500, CAR_SOUND_STATE_6K, "sound/car1_6000rpm_2.ogg", 0.675},
        {800, CAR_SOUND_STATE_IDLE, "sound/car1_1500rpm.ogg", 800.0 / 1500},
    };
    Car car;
    SoundHandle previous = -1;
    for (const Case& c : cases) {
        car.rpm = c.rpm;
        car.updateSound(platform);
        EXPECT_EQ(car.soundState, c.state) << c.rpm;
        const auto& sound = platform.sounds().at(car.soundId);
        EXPECT_EQ(sound.name, c.sound);
        EXPECT_TRUE(sound.loop);
        EXPECT_TRUE(sound.playing);
        EXPECT_EQ(sound.volume, 1.0);
        EXPECT_NEAR(sound.rate, c.rate, 1e-12) << c.rpm;
        // The handle may stay the same while the state does, as between 2500 and 4499 rpm, so the
        // old loop is only expected to be silent after a real change.
        if (previous != -1 && previous != car.soundId) {
            EXPECT_FALSE(platform.sounds().at(previous).playing) << "old loop left running";
        }
        previous = car.soundId;
    }
    // Catches a loop left behind by any of the three switches, not just the latest.
    EXPECT_EQ(platform.playingSounds().size(), 1u);
}

TEST_F(Effects, TiltSteering) {
    struct Case {
        Vec3 tilt;
        double speed;  // mph
        double start;
        double after;  // lateral offset after one update
    };
    // Positive x tilt moves the tractor towards negative x. In the edge rows a step of 0.15 from
    // 13.9 would reach 14.05, so the result is held at 14.
    const Case cases[] = {
        {{0, 9.8, 0}, 20, 2, 2},                            // upright: no drift
        {{5, 1, 0}, 5, 0, -0.15},                           // atan2 beyond 1 is held at 1
        {{5, 1, 0}, 2.5, 0, -0.075},                        // half strength at half of 5 mph
        {{-5, 1, 0}, 10, 13.9, 14},                         // held at the edge of the lane
        {{5, 1, 0}, 10, -13.9, -14}, {{5, 1, 0}, 0, 3, 3},  // a standing tractor does not drift
    };
    for (const Case& c : cases) {
        Car car;
        platform.setAccelerometer(c.tilt);
        car.speed = c.speed;
        car.x = c.start;
        // The call takes no frame time, so the expected drift is an amount per update, not per
        // second.
        car.applyAccelerometer(platform);
        EXPECT_NEAR(car.x, c.after, 1e-12) << c.tilt.x << " at " << c.speed << " mph";
    }
}

TEST_F(Effects, PullDrawingTurnsTheTractorAround) {
    Car car;
    car.model = "Tractors/JaneDeere.bai";
    car.meshName = "body";
    car.texture = "Tractors/Jane_Deere.jpg";
    car.frontWheelOffset = {0, -11, 2.5};
    car.rearWheelOffset = {0, 8, 4.5};
    car.bounceZ = 0.3;
    car.wheelRotation = 30;
    const CarRenderItems items = car.render(platform, 4, 100, 0);

    const auto& front = drawn(items.frontWheels);
    EXPECT_EQ(front.subModel, "frontwheels");
    EXPECT_NEAR(front.position.x, 4, TRIG);
    EXPECT_NEAR(front.position.y, 111, TRIG);  // the turn of 180 puts the front ahead
    EXPECT_NEAR(front.position.z, 2.8, TRIG);
    EXPECT_NEAR(front.rotationDegrees.x, 30, TRIG);  // spins by the wheel rotation
    EXPECT_EQ(front.rotationDegrees.z, -180);
    const auto& rear = drawn(items.rearWheels);
    EXPECT_EQ(rear.subModel, "rearwheels");
    EXPECT_NEAR(rear.position.y, 92, TRIG);
    // With no wheelie the bounce lifts the rear wheels too: 4.5 + 0.3. Once the nose is up they no
    // longer take it, as the next test shows.
    EXPECT_NEAR(rear.position.z, 4.8, TRIG);
    const auto& body = drawn(items.body);
    EXPECT_EQ(body.subModel, "body");
    EXPECT_EQ(body.model, "Tractors/JaneDeere.bai");
    EXPECT_EQ(body.texture, "Tractors/Jane_Deere.jpg");
    EXPECT_NEAR(body.position.z, 0.3, TRIG);
    for (const auto& model : platform.models()) EXPECT_EQ(model.scale, RACE_CAR_SCALE);
}

TEST_F(Effects, WheelieLiftsTheFrontPairAboutTheRear) {
    Car car;
    car.meshName = "body";
    car.frontWheelOffset = {0, -11, 2.5};
    car.rearWheelOffset = {0, 8, 4.5};
    car.xRot = 25;
    car.bounceZ = 2;
    const CarRenderItems items = car.render(platform, 4, 100, 0);
    const double pitch = 25 * std::numbers::pi / 180;
    const auto& front = drawn(items.frontWheels);
    // The front pair swings on an arm of 11, its own offset: cos 25 puts it about 9.97 ahead, and
    // sin 25 raises it about 4.65 on top of the 2.5 offset and the bounce of 2.
    EXPECT_NEAR(front.position.y, 100 + std::cos(pitch) * 11, TRIG);
    EXPECT_NEAR(front.position.z, 2.5 + std::sin(pitch) * 11 + 2, TRIG);
    EXPECT_NEAR(drawn(items.rearWheels).position.z, 4.5, TRIG);  // rear stays on the ground
    EXPECT_EQ(drawn(items.body).rotationDegrees.x, -25);
}

TEST_F(Effects, ShopDrawingWithoutATractorNeverLiftsTheNose) {
    // The null last argument stands for no tractor. The pitch of 20 still tilts the body, but the
    // front wheels stay at 10 + 2.5 = 12.5, without the 11 x sin 20 a wheelie would add.
    const CarRenderItems items =
        Car::renderModels(platform, "Tractors/RedEye.bai", "body", "Tractors/RedEye.jpg", 0, 0, 10,
                          45, 20, 90, 3.0, {0, -11, 2.5}, {0, 8, 4.5}, nullptr);
    const auto& front = drawn(items.frontWheels);
    EXPECT_NEAR(front.position.x, 11, TRIG);  // (0, -11) turned by 90 degrees
    EXPECT_NEAR(front.position.y, 0, TRIG);
    EXPECT_NEAR(front.position.z, 12.5, TRIG);
    EXPECT_NEAR(drawn(items.rearWheels).position.z, 14.5, TRIG);
    EXPECT_EQ(drawn(items.body).rotationDegrees.x, -20);
    EXPECT_EQ(front.scale, RACE_CAR_SCALE);  // the scale argument is ignored
}

// Pins the direction of turn: positive degrees carry +x towards +y. The wheel positions in the
// drawing tests depend on it, since the opposite sign would put the front pair at x = -11 in the
// shop drawing.
TEST(Rotate2D, QuarterAndHalfTurns) {
    const auto [x1, y1] = rotate2D(1, 0, 90);
    EXPECT_NEAR(x1, 0, TRIG);
    EXPECT_NEAR(y1, 1, TRIG);
    const auto [x2, y2] = rotate2D(2, 3, 180);
    EXPECT_NEAR(x2, -2, TRIG);
    EXPECT_NEAR(y2, -3, TRIG);
}

}  // namespace
}  // namespace tg
