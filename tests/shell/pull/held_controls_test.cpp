// The pull driven from a keyboard and a pad: pedals and keys move the
// sliders' knobs, mix with fingers, fire the nitrous, and the pad rumbles
// while the wheels slip.

#include "race_fixture.h"

namespace tg {
namespace {

class HeldControlsTest : public RaceTest {
protected:
    double throttle() const { return race->run().throttleValue; }
    double knobY(const std::string& name) const {
        return centreY(*control(name));  // pixels; layout units at 1280x768
    }
    GameInput& input() { return platform.input(); }
};

TEST_F(HeldControlsTest, AHeldThrottleKeyRampsUpOverHalfASecondAndDropsWhenLetGo) {
    startQuickPull();
    input().key(InputKey::W, true);
    frames(15);
    EXPECT_NEAR(throttle(), 0.5, 1e-12);
    EXPECT_NEAR(knobY("scroller"), BOTTOM_NUB_Y - 0.5 * SLIDER_TRAVEL, 1e-9);
    EXPECT_NEAR(race->tractor().acceleratorRatio, 0.5, 1e-12);
    frames(30);
    EXPECT_DOUBLE_EQ(throttle(), 1);
    EXPECT_NEAR(knobY("scroller"), TOP_NUB_Y, 1e-9);
    input().key(InputKey::W, false);
    frame();
    EXPECT_EQ(throttle(), 0);
    EXPECT_NEAR(knobY("scroller"), BOTTOM_NUB_Y, 1e-9);
}

TEST_F(HeldControlsTest, PedalsAndFingersShareTheSlidersTheLastToMoveWins) {
    startQuickPull();
    input().padAxis(PadAxis::RightTrigger, 0.25);
    frame();
    EXPECT_DOUBLE_EQ(throttle(), 0.25);
    // A finger takes the slider; the pedal held still does not take it back.
    const double x = centreX(*control("scrollBg"));
    platform.pointerDown(0, x, TOP_NUB_Y);
    frames(3);
    EXPECT_DOUBLE_EQ(throttle(), 1);
    platform.pointerUp(0, x, TOP_NUB_Y);
    EXPECT_EQ(throttle(), 0);
    input().padAxis(PadAxis::RightTrigger, 0.75);
    frame();
    EXPECT_DOUBLE_EQ(throttle(), 0.75);
    // A key and a pedal together: the further open.
    input().key(InputKey::Up, true);
    frames(40);
    EXPECT_DOUBLE_EQ(throttle(), 1);
}

TEST_F(HeldControlsTest, TheClutchKeyAndPedalHoldTheTractorAsTheSliderDoes) {
    startQuickPull();
    struct Case {
        bool key;
        double pedal;
        bool braking;
        bool halfClutch;
    };
    // Above 0.6 in the first quarter holds the tractor; below eases it.
    const Case cases[] = {{true, 0, true, false},
                          {false, 0.6, false, true},
                          {false, 0.61, true, false},
                          {false, 0, false, true}};
    for (const Case& c : cases) {
        input().key(InputKey::S, c.key);
        input().padAxis(PadAxis::LeftTrigger, c.pedal);
        frame();
        EXPECT_EQ(race->tractor().braking, c.braking) << c.key << " " << c.pedal;
        EXPECT_EQ(race->tractor().halfClutch, c.halfClutch) << c.key << " " << c.pedal;
    }
    EXPECT_NEAR(knobY("clutch"), BOTTOM_NUB_Y, 1e-9);
}

TEST_F(HeldControlsTest, NitrousFiresFromTheKeyOnlyWhereFitted) {
    startQuickPull();
    race->tractor().speed = 20;
    input().key(InputKey::N, true);
    frame();
    EXPECT_FALSE(race->run().boosting);  // no kit: no button, nothing fires
    input().key(InputKey::N, false);
    frame();

    Value& tractor = own("Big Yeller");
    tractor.set("Nitrous", "Nitrous Kit");
    tractor["serviceItems"].set("Nitrous", 100);
    race->cleanUp();
    startQuickPull();
    ASSERT_NE(control("boost"), nullptr);
    race->tractor().speed = 20;
    input().padButton(PadButton::X, true);
    frame();
    EXPECT_TRUE(race->run().boosting);
}

TEST_F(HeldControlsTest, ThePadRumblesWhileTheWheelsSlipAndStopsWhenThePullIsLeft) {
    startQuickPull();
    input().padAxis(PadAxis::RightTrigger, 1);
    runUntil(Race::State::Racing);
    EXPECT_EQ(platform.rumble(), 0);
    bool rumbled = false;
    for (int i = 0; i < 3000 && race->state() == Race::State::Racing; ++i) {
        // Every update tells the pad how the wheels stood after the last.
        const bool slipping = race->tractor().isSlipping;
        frame();
        EXPECT_EQ(platform.rumble() > 0, slipping) << i;
        rumbled = rumbled || platform.rumble() > 0;
    }
    EXPECT_TRUE(rumbled) << "a full-throttle pull never slipped";
    frame();  // the replay: still
    EXPECT_EQ(platform.rumble(), 0);

    // Leaving mid-slip (B, the back key) stops it too.
    input().padAxis(PadAxis::RightTrigger, 0);
    frames(120);
    race->cleanUp();
    startQuickPull();
    input().padAxis(PadAxis::RightTrigger, 1);
    for (int i = 0; i < 3000 && platform.rumble() == 0; ++i) frame();
    ASSERT_GT(platform.rumble(), 0);
    input().padButton(PadButton::B, true);
    frame();
    EXPECT_EQ(game->mode(), MODE_RACESELECTION);
    EXPECT_EQ(platform.rumble(), 0);
}

}  // namespace
}  // namespace tg
