/*
 * Drives buttons, labels and frame animations on a headless platform and checks what they call
 * back, play and draw. ButtonTest feeds pointer 0 through step, which sets the pointer state and
 * then runs one update, while handlers count presses and releases. Drawing tests begin a frame,
 * render, and then inspect the recorded quads or texts. The AnimControl timing tests need no
 * platform and run without the fixture.
 */
#include "ui/touch_control.h"

#include <cmath>
#include <numbers>

#include "ui_fixture.h"

namespace tg {
namespace {

class ButtonTest : public UiTest {
protected:
    ButtonTest() {
        // Left 100, top 200, 300 by 100 layout units; on 1280x768 layout is pixels.
        button = makeButton(ctx, 100, 200, 300, 100, "", "t/idle.png", "t/pressed.png");
        button->onClickDown = [this](UIButton&) { ++downs; };
        button->onClickUp = [this](UIButton&) { ++ups; };
    }

    // One update with pointer 0 in this state.
    void step(bool down, double x, double y) {
        // The pointer must be set first, since update acts on the state it finds. Nothing touches
        // the button after update, because a handler may already have destroyed it.
        pointer(down, x, y);
        button->update(1.0 / 60);
    }

    std::unique_ptr<UIButton> button;
    int downs = 0;
    int ups = 0;
};

TEST_F(ButtonTest, ClickInsideFiresDownAndUpWithSound) {
    // An update with the pointer up comes first, so the next one sees a change from up to down
    // rather than a touch already in progress.
    step(false, 200, 250);
    step(true, 200, 250);
    EXPECT_EQ(downs, 1);
    EXPECT_TRUE(button->isPressed);
    EXPECT_EQ(countEvents("sound sound/click.ogg"), 1);
    step(true, 210, 250);
    step(false, 210, 250);
    EXPECT_EQ(ups, 1);
    EXPECT_FALSE(button->isPressed);
}

TEST_F(ButtonTest, TouchPaths) {
    struct Path {
        const char* what;
        std::vector<std::pair<double, double>> downAt;  // positions while held
        double releaseX, releaseY;
        int wantDowns, wantUps;
    };
    // The button spans x 100 to 400 and y 200 to 300, edges included: (400, 300) counts, x = 400.5
    // does not. A touch must begin on the button to count at all and must also end there to fire
    // onClickUp; an excursion in between is forgiven.
    const Path paths[] = {
        {"slides in from outside", {{50, 250}, {200, 250}}, 200, 250, 0, 0},
        {"leaves and is released outside", {{200, 250}, {600, 250}}, 600, 250, 1, 0},
        {"leaves and comes back", {{200, 250}, {600, 250}, {200, 260}}, 200, 260, 1, 1},
        {"right edge counts as inside", {{400, 300}}, 400, 300, 1, 1},
        {"just past the right edge", {{400.5, 300}}, 400.5, 300, 0, 0},
        {"top-left corner", {{100, 200}}, 100, 200, 1, 1},
    };
    for (const Path& p : paths) {
        SCOPED_TRACE(p.what);
        downs = ups = 0;
        // The paths share one button, so each starts from a cleared press and an update with the
        // pointer up at (0, 0), off the button.
        button->isPressed = false;
        step(false, 0, 0);
        for (const auto& [x, y] : p.downAt) step(true, x, y);
        step(false, p.releaseX, p.releaseY);
        EXPECT_EQ(downs, p.wantDowns);
        EXPECT_EQ(ups, p.wantUps);
        EXPECT_FALSE(button->isPressed);
    }
}

TEST_F(ButtonTest, PressedBackgroundShownWhileHeldOutside) {
    step(false, 0, 0);
    step(true, 200, 250);
    // The press is still pending while the pointer is outside, so the pressed picture is expected
    // even though a release here fires nothing.
    step(true, 600, 250);
    platform.beginFrame();
    button->render();
    ASSERT_NE(platform.findQuad("t/pressed.png"), nullptr);
    EXPECT_EQ(platform.findQuad("t/idle.png"), nullptr);
    const auto* q = platform.findQuad("t/pressed.png");
    EXPECT_DOUBLE_EQ(q->cx, 250);
    EXPECT_DOUBLE_EQ(q->cy, 250);
    EXPECT_DOUBLE_EQ(q->width, 300);
    step(false, 600, 250);
    EXPECT_EQ(ups, 0);
    platform.beginFrame();
    button->render();
    EXPECT_NE(platform.findQuad("t/idle.png"), nullptr);
}

TEST_F(ButtonTest, ReleaseWhileSlidingIsJudgedByThePointer) {
    // The main menu moves its buttons every frame while they slide in; the
    // touch and its release stay on the button throughout.
    step(false, 0, 0);
    // x = 390 is near the right edge and stays inside as the button moves: 100 to 400, then 110 to
    // 410, then 120 to 420.
    step(true, 390, 250);
    moveButtonByCenter(*button, 260, 250);  // corner now 110; old corner 100 remembered
    EXPECT_DOUBLE_EQ(button->lastX, 100);
    EXPECT_DOUBLE_EQ(button->x, 110);
    step(true, 390, 250);
    // Corner now 120; the remembered position becomes the old corner (110,
    // 200), which lies outside, though the pointer never left the button.
    moveButtonByCenter(*button, 270, 250);
    step(false, 390, 250);
    EXPECT_EQ(ups, 1);
}

TEST_F(ButtonTest, ReleaseOutsideWhileSlidingIsStillAMiss) {
    step(false, 0, 0);
    step(true, 150, 250);
    moveButtonByCenter(*button, 260, 250);
    step(true, 700, 250);
    // Sliding left: the remembered old corner (110, 200) lies inside the
    // button, but the pointer was last seen outside it.
    moveButtonByCenter(*button, 250, 250);
    step(false, 700, 250);
    EXPECT_EQ(ups, 0);
}

TEST_F(ButtonTest, ModalOverlayBlocksOrdinaryButtons) {
    // Spans x 540 to 740 and y 550 to 650, clear of the other button, so each touch below can hit
    // just one of the two.
    auto overlay = makeButtonCentered(ctx, 640, 600, 200, 100, "Back");
    overlay->isModal = true;
    int overlayUps = 0;
    overlay->onClickUp = [&](UIButton&) { ++overlayUps; };
    auto both = [&](bool down, double x, double y) {
        pointer(down, x, y);
        button->update(0);
        overlay->update(0);
    };

    // The owner marks its buttons while the overlay is up.
    button->modalUp = overlay->modalUp = true;
    both(false, 0, 0);
    both(true, 200, 250);
    both(false, 200, 250);
    EXPECT_EQ(downs + ups, 0);
    EXPECT_EQ(countEvents("sound sound/click.ogg"), 0);
    both(true, 640, 600);
    both(false, 640, 600);
    EXPECT_EQ(overlayUps, 1);
    EXPECT_EQ(countEvents("sound sound/click.ogg"), 1);

    // A touch held while the overlay closes counts as a new touch afterwards.
    both(true, 200, 250);
    button->modalUp = overlay->modalUp = false;
    both(true, 200, 250);
    both(false, 200, 250);
    // The pointer never went up between the two updates, yet a press is expected: a blocked update
    // must not leave the touch recorded as already held.
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);
}

TEST_F(ButtonTest, DisabledButtonIgnoresThePointer) {
    button->enable(false);
    step(false, 0, 0);
    step(true, 200, 250);
    step(false, 200, 250);
    EXPECT_EQ(downs + ups, 0);
    button->disabledAsset = "t/off.png";
    platform.beginFrame();
    button->render();
    EXPECT_NE(platform.findQuad("t/off.png"), nullptr);
}

TEST_F(ButtonTest, WorksInScaledViewport) {
    // Both axes double, so pixel (790, 590) is layout (395, 295), inside the button. Compared
    // unconverted, 790 would lie past the right edge at 400 and the click would be lost.
    platform.setViewport(2560, 1536);
    step(false, 0, 0);
    step(true, 790, 590);  // layout (395, 295)
    step(false, 790, 590);
    EXPECT_EQ(ups, 1);
}

TEST_F(ButtonTest, HandlerMayDropTheButton) {
    // Resetting the pointer destroys the button from inside its own update, so update must not use
    // its members once the handler returns.
    button->onClickUp = [this](UIButton&) { button.reset(); };
    step(false, 0, 0);
    step(true, 200, 250);
    step(false, 200, 250);
    EXPECT_EQ(button, nullptr);
}

TEST_F(UiTest, CenteredButtonAndMove) {
    auto b = makeButtonCentered(ctx, 640, 550, 400, 100, "Back");
    EXPECT_DOUBLE_EQ(b->x, 440);
    EXPECT_DOUBLE_EQ(b->y, 500);
    EXPECT_TRUE(b->normalAsset.empty());
    moveButtonByCenter(*b, 100, 100);
    // 100 - 400 / 2 = -100: a move is not clamped to the screen, and lastX and lastY keep the
    // corner from before it.
    EXPECT_DOUBLE_EQ(b->x, -100);
    EXPECT_DOUBLE_EQ(b->y, 50);
    EXPECT_DOUBLE_EQ(b->lastX, 440);
    EXPECT_DOUBLE_EQ(b->lastY, 500);
}

TEST_F(UiTest, LabelWrapsCentredOnTheControl) {
    // Headless text: 12 pixels per character and 24 high at scale 1.
    TouchControl c(ctx, 100, 100, 200, 100);
    c.label = "one two three four";  // 18 characters: 216 > 180
    platform.beginFrame();
    c.render();
    const auto& texts = platform.texts();
    ASSERT_EQ(texts.size(), 2u);
    // 13 characters make 156, under the limit of 180. The space at the break is kept at the start
    // of the second line.
    EXPECT_EQ(texts[0].text, "one two three");
    EXPECT_EQ(texts[1].text, " four");
    EXPECT_EQ(texts[0].fontTag, "ui");
    for (const auto& t : texts) {
        EXPECT_TRUE(t.centred);
        EXPECT_DOUBLE_EQ(t.x, 200);
    }
    // Two lines 24 apart from 126, each placed by its middle: the block is
    // centred on 150.
    EXPECT_DOUBLE_EQ(texts[0].y, 138);
    EXPECT_DOUBLE_EQ(texts[1].y, 162);
    EXPECT_DOUBLE_EQ((texts[0].y + texts[1].y) / 2, 150);
    EXPECT_TRUE(platform.quads().empty());  // no texture: label only

    // One line sits on the control's middle.
    platform.beginFrame();
    c.label = "Pull";
    c.render();
    ASSERT_EQ(platform.texts().size(), 1u);
    EXPECT_DOUBLE_EQ(platform.texts()[0].y, 150);

    platform.beginFrame();
    c.label = "";
    c.render();
    EXPECT_TRUE(platform.texts().empty());
}

TEST_F(UiTest, LabelWrapsAlikeAndScalesWithTheViewport) {
    // Text grows with the UI scale, so a label breaks into the same lines at
    // every size and its lines stay one text height (in pixels) apart.
    struct Case {
        int w, h;
        double scale;
    };
    // The text scale is the smaller axis ratio: for 2400x1080, 1.875 across and 1.40625 down, so
    // lines stand 24 * 1.40625 = 33.75 pixels apart. Positions use each axis's own ratio, which
    // puts the centre at (375, 210.9375).
    for (const Case& c : {Case{1280, 768, 1}, Case{2560, 1536, 2}, Case{2400, 1080, 1.40625}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        platform.setViewport(c.w, c.h);
        TouchControl t(ctx, 100, 100, 200, 100);
        t.label = "one two three four";  // 18 characters of 12 units: 216 > 180
        platform.beginFrame();
        t.render();
        const auto& texts = platform.texts();
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0].text, "one two three");
        EXPECT_NEAR(texts[1].y - texts[0].y, 24 * c.scale, 1e-9);
        // Centred on the control wherever the layout conversion puts it.
        EXPECT_NEAR(texts[0].x, 200.0 * c.w / 1280, 1e-9);
        EXPECT_NEAR((texts[0].y + texts[1].y) / 2, 150.0 * c.h / 768, 1e-9);
    }
}

TEST_F(UiTest, BackgroundRotationUvsAndBadge) {
    ctx.textures.addTexture("t/trophy.png", 40, 20);
    TouchControl c(ctx, 100, 100, 200, 100);
    c.normalAsset = "t/bg.png";
    c.rotation = 90;
    c.uvs = std::array<double, 4>{0.25, 0, 0.75, 1};
    c.badge = true;
    c.badgeAsset = "t/trophy.png";
    platform.beginFrame();
    c.render();
    const auto* bg = platform.findQuad("t/bg.png");
    ASSERT_NE(bg, nullptr);
    EXPECT_NEAR(bg->rotationRadians, std::numbers::pi / 2, 1e-12);
    EXPECT_DOUBLE_EQ(bg->uvLeft, 0.25);
    EXPECT_DOUBLE_EQ(bg->uvRight, 0.75);
    const auto* badge = platform.findQuad("t/trophy.png");
    ASSERT_NE(badge, nullptr);
    // The badge is centred on the control's bottom-right corner, (100 + 200, 100 + 100). Its width
    // follows the texture's 40 by 20 shape: 35 * 2 = 70.
    EXPECT_DOUBLE_EQ(badge->cx, 300);
    EXPECT_DOUBLE_EQ(badge->cy, 200);
    EXPECT_DOUBLE_EQ(badge->height, 35);
    EXPECT_DOUBLE_EQ(badge->width, 70);
}

TEST(AnimControl, FlagFramesAtFifteenPerSecond) {
    AnimControl flag("race/FlagFrame", 640, 200, 10);
    EXPECT_EQ(flag.frame, 1);
    EXPECT_NEAR(flag.animDuration, 10.0 / 15, 1e-12);
    struct Step {
        double to;  // seconds since start
        int frame;
    };
    // The frame is the whole part of time * 15, plus 1: 0.066 gives 0.99 and frame 1, 0.07 gives
    // 1.05 and frame 2. Ten frames last 0.6667 s, so 0.666 still shows frame 10 and 0.67 is back
    // at 1.
    const Step steps[] = {{0.03, 1},  {0.066, 1},  {0.07, 2}, {0.55, 9},
                          {0.61, 10}, {0.666, 10}, {0.67, 1}, {0.75, 2}};
    double t = 0;
    for (const Step& s : steps) {
        flag.update(s.to - t);
        t = s.to;
        EXPECT_EQ(flag.frame, s.frame) << "at " << s.to;
        EXPECT_EQ(flag.frameTexture(), "race/FlagFrame" + std::to_string(s.frame) + ".png");
    }
    EXPECT_FALSE(flag.isFinished);
}

TEST(AnimControl, PausedAndOneShot) {
    AnimControl a("x/f", 0, 0, 3);  // 0.2 s
    a.paused = true;
    a.update(0.1);
    EXPECT_DOUBLE_EQ(a.animTime, 0);
    a.paused = false;
    a.loop = false;
    // 0.15 * 15 = 2.25, hence frame 3. The next 0.1 takes the time past the 0.2 s length, and
    // without looping the last frame stays.
    a.update(0.15);
    EXPECT_EQ(a.frame, 3);
    a.update(0.1);
    EXPECT_TRUE(a.isFinished);
    EXPECT_EQ(a.frame, 3);
    // reset clears the time and the finished flag but leaves frame as it was.
    a.reset();
    EXPECT_FALSE(a.isFinished);
    EXPECT_DOUBLE_EQ(a.animTime, 0);
    EXPECT_EQ(a.frame, 3);
}

TEST_F(UiTest, AnimDrawnAtLoadedSizeAroundItsCentre) {
    platform.setViewport(2560, 1536);
    platform.setTextureSize("race/FlagFrame1.png", Size{64, 32});
    AnimControl flag("race/FlagFrame", 640, 200, 10);
    flag.scaleX = 0.5;
    flag.rot = 0.3;
    platform.beginFrame();
    flag.render(platform);
    const auto* q = platform.findQuad("race/FlagFrame1.png");
    ASSERT_NE(q, nullptr);
    EXPECT_DOUBLE_EQ(q->cx, 1280);
    EXPECT_DOUBLE_EQ(q->cy, 400);
    // Texture size by own scale by viewport scale: 64 * 0.5 * 2 and 32 * 1 * 2 both come to 64.
    // Unlike the rotation of TouchControl, rot is already in radians.
    EXPECT_DOUBLE_EQ(q->width, 64);
    EXPECT_DOUBLE_EQ(q->height, 64);
    EXPECT_DOUBLE_EQ(q->rotationRadians, 0.3);
}

}  // namespace
}  // namespace tg
