#include "ui/screen_control.h"

#include "ui_fixture.h"

namespace tg {
namespace {

class ScreenControlTest : public UiTest {
protected:
    ScreenControlTest() {
        game.textures.addTexture("t/box.png", 100, 50);
        game.textures.addTexture("t/boxPressed.png", 100, 50);
        game.textures.addTexture("t/boxOff.png", 100, 50);
    }

    ScreenControl button(const std::string& name = "b", std::string pressed = "t/boxPressed.png") {
        return makeScreenControl(game, name, "Go", {640, 384}, "t/box.png", true, false, false,
                                 std::nullopt, std::nullopt, pressed);
    }
};

TEST_F(ScreenControlTest, RectangleFromDeclaredSizeAndScale) {
    makeScreenControl(game, "r", "", {640, 384}, "t/box.png", true, false, false, 1.0, 0.8, "");
    const ScreenControlValues* v = platform.screenControl("r");
    ASSERT_NE(v, nullptr);
    EXPECT_DOUBLE_EQ(v->drawLeft, 590);
    EXPECT_DOUBLE_EQ(v->drawTop, 364);
    EXPECT_DOUBLE_EQ(v->drawRight, 690);
    EXPECT_DOUBLE_EQ(v->drawBottom, 404);
    EXPECT_DOUBLE_EQ(v->touchLeft, v->drawLeft);
    EXPECT_DOUBLE_EQ(v->touchBottom, v->drawBottom);
    EXPECT_TRUE(v->interactive);
    EXPECT_EQ(v->texture, "t/box.png");
}

TEST_F(ScreenControlTest, AspectCorrectKeepsProportionsOnWideViewport) {
    platform.setViewport(2048, 768);
    makeScreenControl(game, "stretch", "", {640, 384}, "t/box.png", false, false, false,
                      std::nullopt, std::nullopt, "");
    makeAspectCorrectScreenControl(game, "keep", "", {640, 384}, "t/box.png", false, false, false,
                                   std::nullopt, std::nullopt, "");
    const ScreenControlValues* s = platform.screenControl("stretch");
    const ScreenControlValues* k = platform.screenControl("keep");
    ASSERT_TRUE(s && k);
    EXPECT_DOUBLE_EQ(s->drawRight - s->drawLeft, 160);
    EXPECT_DOUBLE_EQ(k->drawRight - k->drawLeft, 100);
    EXPECT_DOUBLE_EQ(k->drawBottom - k->drawTop, 50);
    EXPECT_DOUBLE_EQ((k->drawLeft + k->drawRight) / 2, 1024);
}

TEST_F(ScreenControlTest, WithoutTextureScaleIsPixelSize) {
    platform.setViewport(2560, 1536);
    makeScreenControl(game, "area", "", {100, 100}, "", true, false, false, 40.0, 20.0, "");
    const ScreenControlValues* v = platform.screenControl("area");
    ASSERT_NE(v, nullptr);
    EXPECT_DOUBLE_EQ(v->drawLeft, 180);
    EXPECT_DOUBLE_EQ(v->drawRight, 220);
    EXPECT_DOUBLE_EQ(v->drawTop, 190);
    EXPECT_DOUBLE_EQ(v->drawBottom, 210);
    EXPECT_EQ(v->texture, "");
}

TEST_F(ScreenControlTest, MirrorFlags) {
    struct Case {
        bool h, v;
        double left, top, right, bottom;
    };
    const Case cases[] = {
        {false, false, 0, 0, 1, 1},
        {true, false, 1, 0, 0, 1},
        {false, true, 0, 1, 1, 0},
        {true, true, 1, 0, 0, 1},  // only the horizontal mirror applies
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "m" + std::to_string(n++);
        makeScreenControl(game, name, "", {640, 384}, "t/box.png", false, c.h, c.v, std::nullopt,
                          std::nullopt, "");
        const ScreenControlValues* v = platform.screenControl(name);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->texLeft, c.left) << name;
        EXPECT_EQ(v->texTop, c.top) << name;
        EXPECT_EQ(v->texRight, c.right) << name;
        EXPECT_EQ(v->texBottom, c.bottom) << name;
    }
}

TEST_F(ScreenControlTest, UpdatePushesOnlyModifiedControls) {
    ScreenControl sc = button();
    sc.position.x = 100;
    updateScreenControl(game, sc);
    EXPECT_EQ(platform.updates, 0);
    EXPECT_DOUBLE_EQ(platform.screenControl("b")->drawLeft, 590);
    sc.modified = true;
    updateScreenControl(game, sc);
    EXPECT_EQ(platform.updates, 1);
    EXPECT_FALSE(sc.modified);
    EXPECT_DOUBLE_EQ(platform.screenControl("b")->drawLeft, 50);
    updateScreenControl(game, sc);
    EXPECT_EQ(platform.updates, 1);
}

TEST_F(ScreenControlTest, PressTwiceWithinLookSwapsOnceThenRestores) {
    ScreenControl sc = button();
    sc.press(game);
    sc.press(game);
    EXPECT_EQ(countEvents("sound sound/click.ogg"), 1);
    EXPECT_EQ(platform.screenControl("b")->texture, "t/boxPressed.png");
    EXPECT_FALSE(platform.screenControl("b")->interactive);
    EXPECT_EQ(platform.updates, 1);

    sc.update(game, 0.2);
    EXPECT_TRUE(sc.ispressed);
    sc.update(game, 0.04);
    EXPECT_TRUE(sc.ispressed);
    sc.update(game, 0.02);
    EXPECT_FALSE(sc.ispressed);
    EXPECT_DOUBLE_EQ(sc.pressedTime, PRESSED_LOOK_SECONDS);
    EXPECT_EQ(platform.screenControl("b")->texture, "t/box.png");
    EXPECT_TRUE(platform.screenControl("b")->interactive);

    sc.press(game);  // a press after the look has ended works again
    EXPECT_EQ(countEvents("sound sound/click.ogg"), 2);
    EXPECT_EQ(platform.screenControl("b")->texture, "t/boxPressed.png");
}

TEST_F(ScreenControlTest, PressWithoutPressedTextureCountsButKeepsLook) {
    ScreenControl sc = button("plain", "");
    sc.press(game);
    EXPECT_TRUE(sc.ispressed);
    EXPECT_EQ(countEvents("sound sound/click.ogg"), 0);
    EXPECT_EQ(platform.updates, 0);
    sc.update(game, 0.3);
    EXPECT_FALSE(sc.ispressed);
    EXPECT_EQ(platform.updates, 0);
}

TEST_F(ScreenControlTest, NoClickSoundInThePull) {
    ScreenControl sc = button();
    game.mode = MODE_RACE;
    sc.press(game);
    sc.unpress(game);
    sc.holdDown(game);
    EXPECT_EQ(countEvents("sound sound/click.ogg"), 0);
    game.mode = MODE_SHOP;
    sc.popUp(game);
    sc.holdDown(game);
    EXPECT_EQ(countEvents("sound sound/click.ogg"), 1);
}

TEST_F(ScreenControlTest, HoldDownKeepsReportingUntilPoppedUp) {
    ScreenControl sc = button();
    sc.holdDown(game);
    sc.holdDown(game);
    EXPECT_EQ(platform.updates, 1);
    EXPECT_EQ(platform.screenControl("b")->texture, "t/boxPressed.png");
    EXPECT_TRUE(platform.screenControl("b")->interactive);
    sc.popUp(game);
    sc.popUp(game);
    EXPECT_EQ(platform.updates, 2);
    EXPECT_EQ(platform.screenControl("b")->texture, "t/box.png");
}

TEST_F(ScreenControlTest, DisableEnableAndDeselect) {
    ScreenControl sc = button();
    sc.disable(game);  // no disabled look set: nothing changes
    EXPECT_FALSE(sc.isDisabled());
    EXPECT_EQ(platform.updates, 0);

    sc.disabledAsset = "t/boxOff.png";
    sc.disable(game);
    EXPECT_TRUE(sc.isDisabled());
    EXPECT_EQ(platform.screenControl("b")->texture, "t/boxOff.png");
    sc.press(game);  // ignored while disabled
    EXPECT_FALSE(sc.ispressed);
    EXPECT_EQ(countEvents("sound sound/click.ogg"), 0);

    sc.enable(game);
    EXPECT_FALSE(sc.isDisabled());
    EXPECT_EQ(sc.asset, "t/box.png");
    EXPECT_EQ(sc.pressedAsset, "t/boxPressed.png");

    sc.deSelect(game);
    EXPECT_EQ(platform.screenControl("b")->texture, "t/boxPressed.png");
    sc.deSelect(game);
    EXPECT_EQ(platform.screenControl("b")->texture, "t/box.png");
}

TEST_F(ScreenControlTest, ControlWithoutTexturesIsNeverDisabled) {
    ScreenControl sc = makeScreenControl(game, "bare", "", {10, 10}, "", true, false, false, 5.0,
                                         5.0, "");
    EXPECT_FALSE(sc.isDisabled());
    sc.press(game);
    EXPECT_TRUE(sc.ispressed);
}

}  // namespace
}  // namespace tg
