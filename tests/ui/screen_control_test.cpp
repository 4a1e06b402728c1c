/*
 * Builds controls from a description, then reads back what the headless platform was told to draw
 * and touch. The first tests check geometry: picture size, viewport scale, anchors, hit areas and
 * mirroring. The later ones drive one control through press, hold, disable and select, and watch
 * the texture, the interactive flag, the click sounds and the number of updates sent. A control
 * keeps its own state and the platform holds a copy, so a change shows on the platform only after
 * it has been pushed.
 */
#include "ui/screen_control.h"

#include "ui_fixture.h"

namespace tg {
namespace {

// GoogleTest builds a new fixture object for each test, so the textures registered in the
// constructor are there before any test body runs.
class ScreenControlTest : public UiTest {
protected:
    // All three looks have the same size, so swapping textures leaves the rectangle alone. At
    // scale 1 a control at 640, 384 spans 590 to 690 across and 359 to 409 down.
    ScreenControlTest() {
        ctx.textures.addTexture("t/box.png", 100, 50);
        ctx.textures.addTexture("t/boxPressed.png", 100, 50);
        ctx.textures.addTexture("t/boxOff.png", 100, 50);
    }

    // Pass an empty pressed name to get a control without a pressed look. The disabled look is
    // left unset; tests that need one assign it afterwards.
    ScreenControl button(const std::string& name = "b", std::string pressed = "t/boxPressed.png") {
        return makeScreenControl(ctx, {.name = name,
                                       .label = "Go",
                                       .position = {640, 384},
                                       .asset = "t/box.png",
                                       .pressedAsset = pressed,
                                       .isInteractive = true});
    }
};

// The position is the centre and the scales multiply the texture size: 100 * 1.0 wide gives 640 -
// 50 to 640 + 50, and 50 * 0.8 = 40 high gives 384 - 20 to 384 + 20.
TEST_F(ScreenControlTest, RectangleFromDeclaredSizeAndScale) {
    makeScreenControl(ctx, {.name = "r",
                            .position = {640, 384},
                            .asset = "t/box.png",
                            .isInteractive = true,
                            .scaleX = 1.0,
                            .scaleY = 0.8});
    const ScreenControlValues* v = platform.screenControl("r");
    // The assertion ends the test on a null pointer, so the reads below cannot go through one.
    ASSERT_NE(v, nullptr);
    EXPECT_DOUBLE_EQ(v->drawLeft, 590);
    EXPECT_DOUBLE_EQ(v->drawTop, 364);
    EXPECT_DOUBLE_EQ(v->drawRight, 690);
    EXPECT_DOUBLE_EQ(v->drawBottom, 404);
    // 40 pixels is less than a finger: the hit area grows to 44 about the centre.
    EXPECT_DOUBLE_EQ(v->touchLeft, v->drawLeft);
    // Only the short side grows. The width of 100 already exceeds 44 and stays, while the height
    // becomes 384 - 22 to 384 + 22.
    EXPECT_DOUBLE_EQ(v->touchRight, v->drawRight);
    EXPECT_DOUBLE_EQ(v->touchTop, 362);
    EXPECT_DOUBLE_EQ(v->touchBottom, 406);
    EXPECT_TRUE(v->interactive);
    EXPECT_EQ(v->texture, "t/box.png");
}

TEST_F(ScreenControlTest, PicturesKeepTheirProportionsAndGroupsKeepTheirEdge) {
    struct Case {
        int w, h;
        double scale;  // the UI scale: the smaller of the two ratios
    };
    // For 2732x2048 the ratios are 2732 / 1280 = 2.134375 and 2048 / 768 = 2.667, so the width
    // decides; for 2048x768 they are 1.6 and 1, so the height does.
    const Case cases[] = {{1280, 768, 1}, {2048, 768, 1}, {1024, 768, 0.8}, {2732, 2048, 2.134375}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        platform.setViewport(c.w, c.h);
        // The names are used again in every round, so the controls of the previous viewport are
        // cleared first.
        platform.removeAllScreenControls();
        makeScreenControl(ctx, {.name = "alone", .position = {640, 200}, .asset = "t/box.png"});
        // 100 units from the left edge, half way down: the throttle's kind of place.
        makeScreenControl(ctx, {.name = "edge",
                                .position = {100, 284},
                                .anchor = ANCHOR_LEFT,
                                .asset = "t/box.png",
                                .scaleX = 0.5});
        const ScreenControlValues* alone = platform.screenControl("alone");
        const ScreenControlValues* edge = platform.screenControl("edge");
        ASSERT_TRUE(alone && edge);
        EXPECT_NEAR(alone->drawRight - alone->drawLeft, 100 * c.scale, 1e-9);
        EXPECT_NEAR(alone->drawBottom - alone->drawTop, 50 * c.scale, 1e-9);
        // Its own centre follows the layout conversion.
        EXPECT_NEAR((alone->drawLeft + alone->drawRight) / 2, 640.0 * c.w / 1280, 1e-9);
        EXPECT_NEAR((alone->drawTop + alone->drawBottom) / 2, 200.0 * c.h / 768, 1e-9);
        EXPECT_NEAR(edge->drawRight - edge->drawLeft, 50 * c.scale, 1e-9);
        EXPECT_NEAR((edge->drawLeft + edge->drawRight) / 2, 100 * c.scale, 1e-9);
        // The left anchor measures height from the middle of the screen: 284 is 100 units above
        // 384. At 1024x768 that gives 384 - 100 * 0.8 = 304, where the plain conversion would give
        // 284.
        EXPECT_NEAR((edge->drawTop + edge->drawBottom) / 2, c.h / 2.0 - 100 * c.scale, 1e-9);
    }
}

TEST_F(ScreenControlTest, HitAreaGrowsForAFingerStaysOnScreenAndReachesItsEdges) {
    // A phone drawing at 2 pixels a point: a finger needs 88 pixels.
    platform.setViewport(1688, 780);
    platform.setPixelsPerPoint(2);
    ctx.textures.addTexture("t/small.png", 20, 20);
    makeScreenControl(ctx, {.name = "corner",
                            .position = {20, 20},
                            .anchor = ANCHOR_TOP_LEFT,
                            .asset = "t/small.png"});
    makeScreenControl(ctx, {.name = "edge",
                            .position = {100, 384},
                            .anchor = ANCHOR_LEFT,
                            .asset = "t/small.png",
                            .touchEdges = TOUCH_EDGE_LEFT});
    makeScreenControl(ctx, {.name = "big",
                            .position = {640, 384},
                            .asset = "t/box.png",
                            .scaleX = 2.0,
                            .scaleY = 2.0});
    // The UI scale here is the smaller of 1688 / 1280 and 780 / 768, that is 1.015625. The corner
    // picture is centred at 20.3125, so an 88 pixel area about it would start at -23.6875; it is
    // shifted, not cut, and keeps its full size.
    const ScreenControlValues* corner = platform.screenControl("corner");
    const ScreenControlValues* edge = platform.screenControl("edge");
    const ScreenControlValues* big = platform.screenControl("big");
    ASSERT_TRUE(corner && edge && big);
    // Grown to 88 about its centre would poke past the corner: moved back inside.
    EXPECT_DOUBLE_EQ(corner->touchLeft, 0);
    EXPECT_DOUBLE_EQ(corner->touchTop, 0);
    EXPECT_DOUBLE_EQ(corner->touchRight, 88);
    EXPECT_DOUBLE_EQ(corner->touchBottom, 88);
    EXPECT_LT(corner->drawRight - corner->drawLeft, 88);
    // Reaching out to the left edge, and at least a finger wide.
    EXPECT_DOUBLE_EQ(edge->touchLeft, 0);
    const double centre = (edge->drawLeft + edge->drawRight) / 2;
    // Only the left side is stretched to the screen edge. The right side stays half a finger from
    // the centre, 101.5625 + 44 = 145.5625.
    EXPECT_DOUBLE_EQ(edge->touchRight, centre + 44);
    EXPECT_DOUBLE_EQ(edge->touchBottom - edge->touchTop, 88);
    // A picture larger than a finger is its own hit area.
    EXPECT_DOUBLE_EQ(big->touchLeft, big->drawLeft);
    // Scaled by two, the picture is 203.125 by 101.5625 pixels, so both sides exceed 88 and
    // nothing grows.
    EXPECT_DOUBLE_EQ(big->touchTop, big->drawTop);
    EXPECT_DOUBLE_EQ(big->touchRight, big->drawRight);
    EXPECT_DOUBLE_EQ(big->touchBottom, big->drawBottom);
}

TEST_F(ScreenControlTest, WithoutTextureScaleIsPixelSize) {
    // Twice the reference size, so the centre moves from 100 to 200. The scales do not follow:
    // with no texture to multiply, 40 and 20 are taken as pixels, giving 180 to 220 and 190 to
    // 210.
    platform.setViewport(2560, 1536);
    makeScreenControl(ctx, {.name = "area",
                            .position = {100, 100},
                            .isInteractive = true,
                            .scaleX = 40.0,
                            .scaleY = 20.0});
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
    // Mirroring swaps two texture coordinates and leaves the drawn rectangle out of it: left 1 and
    // right 0 read the picture from right to left.
    const Case cases[] = {
        {false, false, 0, 0, 1, 1},
        {true, false, 1, 0, 0, 1},
        {false, true, 0, 1, 1, 0},
        {true, true, 1, 0, 0, 1},  // only the horizontal mirror applies
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a name of its own, m0 to m3, so the lookup finds the control just made.
        const std::string name = "m" + std::to_string(n++);
        makeScreenControl(ctx, {.name = name,
                                .position = {640, 384},
                                .asset = "t/box.png",
                                .flippedH = c.h,
                                .flippedV = c.v});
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
    updateScreenControl(ctx, sc);
    // Making the control is not counted as an update, and changing a field without setting
    // modified sends nothing: the platform still has the old left edge, 640 - 50.
    EXPECT_EQ(platform.updates, 0);
    EXPECT_DOUBLE_EQ(platform.screenControl("b")->drawLeft, 590);
    // Whoever changes a field must set this flag. The update then pushes the new left edge, 100 -
    // 50, and clears the flag, which is why the third call sends nothing.
    sc.modified = true;
    updateScreenControl(ctx, sc);
    EXPECT_EQ(platform.updates, 1);
    EXPECT_FALSE(sc.modified);
    EXPECT_DOUBLE_EQ(platform.screenControl("b")->drawLeft, 50);
    updateScreenControl(ctx, sc);
    EXPECT_EQ(platform.updates, 1);
}

TEST_F(ScreenControlTest, PressTwiceWithinLookSwapsOnceThenRestores) {
    ScreenControl sc = button();
    sc.press(ctx);
    sc.press(ctx);
    // The second press falls within the look and is ignored: one click, one update. The control
    // also stops being interactive until the look ends.
    EXPECT_EQ(countEvents("sound sound/click.ogg"), 1);
    EXPECT_EQ(platform.screenControl("b")->texture, "t/boxPressed.png");
    EXPECT_FALSE(platform.screenControl("b")->interactive);
    EXPECT_EQ(platform.updates, 1);

    // The steps add up to 0.2, 0.24 and 0.26 seconds; the look outlasts the second and is over by
    // the third.
    sc.update(ctx, 0.2);
    EXPECT_TRUE(sc.ispressed);
    sc.update(ctx, 0.04);
    EXPECT_TRUE(sc.ispressed);
    sc.update(ctx, 0.02);
    EXPECT_FALSE(sc.ispressed);
    // The timer is back at its full length, so the next press gets a whole look again.
    EXPECT_DOUBLE_EQ(sc.pressedTime, PRESSED_LOOK_SECONDS);
    EXPECT_EQ(platform.screenControl("b")->texture, "t/box.png");
    EXPECT_TRUE(platform.screenControl("b")->interactive);

    sc.press(ctx);  // a press after the look has ended works again
    EXPECT_EQ(countEvents("sound sound/click.ogg"), 2);
    EXPECT_EQ(platform.screenControl("b")->texture, "t/boxPressed.png");
}

TEST_F(ScreenControlTest, PressWithoutPressedTextureCountsButKeepsLook) {
    ScreenControl sc = button("plain", "");
    sc.press(ctx);
    EXPECT_TRUE(sc.ispressed);
    EXPECT_EQ(countEvents("sound sound/click.ogg"), 0);
    EXPECT_EQ(platform.updates, 0);
    // The press still times out, but with no look to swap, neither its start nor its end reaches
    // the platform.
    sc.update(ctx, 0.3);
    EXPECT_FALSE(sc.ispressed);
    EXPECT_EQ(platform.updates, 0);
}

TEST_F(ScreenControlTest, SilentControlNeverClicks) {
    ScreenControl sc = button();
    sc.silent = true;  // as the pull's controls are
    sc.press(ctx);
    sc.unpress(ctx);
    sc.holdDown(ctx);
    EXPECT_EQ(countEvents("sound sound/click.ogg"), 0);
    sc.silent = false;
    // Popped up first, so that the holdDown below starts a new hold and does not merely repeat the
    // silent one.
    sc.popUp(ctx);
    sc.holdDown(ctx);
    EXPECT_EQ(countEvents("sound sound/click.ogg"), 1);
}

TEST_F(ScreenControlTest, HoldDownKeepsReportingUntilPoppedUp) {
    ScreenControl sc = button();
    sc.holdDown(ctx);
    sc.holdDown(ctx);
    // Repeated calls send nothing: two holds make one update, and two pop-ups add only one more.
    // Unlike press, a hold leaves the control interactive.
    EXPECT_EQ(platform.updates, 1);
    EXPECT_EQ(platform.screenControl("b")->texture, "t/boxPressed.png");
    EXPECT_TRUE(platform.screenControl("b")->interactive);
    sc.popUp(ctx);
    sc.popUp(ctx);
    EXPECT_EQ(platform.updates, 2);
    EXPECT_EQ(platform.screenControl("b")->texture, "t/box.png");
}

TEST_F(ScreenControlTest, DisableEnableAndDeselect) {
    ScreenControl sc = button();
    sc.disable(ctx);  // no disabled look set: nothing changes
    EXPECT_FALSE(sc.isDisabled());
    EXPECT_EQ(platform.updates, 0);

    // Disabling needs this look to switch to; without it the call above had no effect.
    sc.disabledAsset = "t/boxOff.png";
    sc.disable(ctx);
    EXPECT_TRUE(sc.isDisabled());
    EXPECT_EQ(platform.screenControl("b")->texture, "t/boxOff.png");
    sc.press(ctx);  // ignored while disabled
    EXPECT_FALSE(sc.ispressed);
    EXPECT_EQ(countEvents("sound sound/click.ogg"), 0);

    sc.enable(ctx);
    EXPECT_FALSE(sc.isDisabled());
    // Both looks must come back, the pressed one too, or later presses would show the wrong
    // picture.
    EXPECT_EQ(sc.asset, "t/box.png");
    EXPECT_EQ(sc.pressedAsset, "t/boxPressed.png");

    // Here deSelect works as a toggle: the first call shows the pressed look, the second the
    // normal one.
    sc.deSelect(ctx);
    EXPECT_EQ(platform.screenControl("b")->texture, "t/boxPressed.png");
    sc.deSelect(ctx);
    EXPECT_EQ(platform.screenControl("b")->texture, "t/box.png");
}

TEST_F(ScreenControlTest, ControlWithoutTexturesIsNeverDisabled) {
    ScreenControl sc = makeScreenControl(ctx, {.name = "bare",
                                               .position = {10, 10},
                                               .isInteractive = true,
                                               .scaleX = 5.0,
                                               .scaleY = 5.0});
    // Having no picture at all must not read as disabled, because a disabled control ignores
    // presses and this one has to take them.
    EXPECT_FALSE(sc.isDisabled());
    sc.press(ctx);
    EXPECT_TRUE(sc.ispressed);
}

}  // namespace
}  // namespace tg
