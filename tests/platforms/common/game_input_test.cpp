#include "common/game_input.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/standard_pad.h"

namespace tg {
namespace {

// Two buttons side by side, with centres at (50, 25) and (250, 25). The ring first appears on the
// first entry.
const std::vector<FocusTarget> ROW = {{"left", 0, 0, 100, 50}, {"right", 200, 0, 300, 50}};

// Gives "none" both when nothing has the focus and when the ring is hidden.
std::string focusName(const GameInput& in) {
    const FocusTarget* f = in.focus().focused();
    return f != nullptr && in.focus().visible() ? f->name : "none";
}

TEST(GameInput, KeysAndPadButtonsMoveTheFocusOneStepPerUpdate) {
    GameInput in;
    in.key(InputKey::Tab, true);  // shows the ring on the first button
    in.padButton(PadButton::Right, true);
    // Tab and Right are both waiting, but this update only shows the ring; the move to the right
    // comes with the next one.
    in.beforeUpdate(ROW, true);
    EXPECT_EQ(focusName(in), "left");
    in.beforeUpdate(ROW, true);
    EXPECT_EQ(focusName(in), "right");
    // Key repeat moves again; a release moves nothing.
    in.key(InputKey::Left, true);
    in.key(InputKey::Left, false);
    // The last argument marks a key repeat. The press and the repeat make two moves left: the
    // first reaches "left", the second has nowhere further to go.
    in.key(InputKey::Left, true, true);
    in.beforeUpdate(ROW, true);
    EXPECT_EQ(focusName(in), "left");
    in.beforeUpdate(ROW, true);
    EXPECT_EQ(focusName(in), "left");
}

TEST(GameInput, APressTapsTheFocusedButtonForOneUpdate) {
    GameInput in;
    in.key(InputKey::Tab, true);
    in.beforeUpdate(ROW, true);
    in.key(InputKey::Enter, true);
    in.padButton(PadButton::A, true);
    // Enter and A queued two presses. They come out as press, release, press over three updates,
    // so the two taps never run together.
    GameInput::Step first = in.beforeUpdate(ROW, true);
    ASSERT_TRUE(first.press);
    // The tap lands on the centre of "left": (0 + 100) / 2 and (0 + 50) / 2.
    EXPECT_DOUBLE_EQ(first.press->x, 50);
    EXPECT_DOUBLE_EQ(first.press->y, 25);
    EXPECT_FALSE(first.release);
    // The second press waits for the first to be let go.
    GameInput::Step second = in.beforeUpdate(ROW, true);
    ASSERT_TRUE(second.release);
    EXPECT_FALSE(second.press);
    GameInput::Step third = in.beforeUpdate(ROW, true);
    EXPECT_TRUE(third.press);
}

TEST(GameInput, APressWithNoRingShowsItFirst) {
    GameInput in;
    in.padButton(PadButton::A, true);
    // This press is used up by showing the ring and does not tap the button as well.
    EXPECT_FALSE(in.beforeUpdate(ROW, true).press);
    EXPECT_EQ(focusName(in), "left");
    in.pointerUsed();
    EXPECT_EQ(focusName(in), "none");
}

TEST(GameInput, InThePullOnlyTheBackButtonCounts) {
    GameInput in;
    in.key(InputKey::Tab, true);
    in.key(InputKey::Enter, true);
    in.padButton(PadButton::B, true);
    // With the flag false, Tab and Enter are thrown away rather than kept, or they would act on
    // the first menu after the pull.
    GameInput::Step step = in.beforeUpdate(ROW, false);
    EXPECT_TRUE(step.back);
    EXPECT_FALSE(step.press);
    EXPECT_EQ(focusName(in), "none");
    // Nothing was kept for the menus after it.
    in.beforeUpdate(ROW, true);
    EXPECT_EQ(focusName(in), "none");
}

TEST(GameInput, TheStickCountsOnePushUntilItComesBack) {
    GameInput in;
    in.key(InputKey::Tab, true);
    in.beforeUpdate(ROW, true);
    struct Move {
        double x;
        const char* focus;
    };
    // Past half way counts; it must fall under 0.3 before it counts again.
    const Move moves[] = {{0.4, "left"},   {0.6, "right"}, {-0.2, "right"}, {0.9, "right"},
                          {0.35, "right"}, {-0.7, "left"}, {-1, "left"}};
    // 0.6 moves right. -0.2 lets the stick count again, but 0.9 finds no button further right.
    // 0.35 is not yet back under 0.3, still -0.7 moves left: a push to the opposite side counts
    // without a stop in the middle.
    for (const Move& m : moves) {
        in.padAxis(PadAxis::LeftX, m.x);
        in.beforeUpdate(ROW, true);
        in.beforeUpdate(ROW, true);
        EXPECT_EQ(focusName(in), m.focus) << m.x;
    }
    ASSERT_TRUE(in.stickTilt());
    EXPECT_DOUBLE_EQ(*in.stickTilt(), -1);
    in.padAxis(PadAxis::LeftX, 0.1);
    // A tilt as small as 0.1 reads as no tilt at all, not as a small value.
    EXPECT_FALSE(in.stickTilt());
}

TEST(GameInput, HeldControlsComeFromTriggersAndKeys) {
    GameInput in;
    in.padAxis(PadAxis::RightTrigger, padAxisValue(PadAxis::RightTrigger, 32767));
    in.padAxis(PadAxis::LeftTrigger, padAxisValue(PadAxis::LeftTrigger, 16384));
    in.key(InputKey::W, true);
    in.key(InputKey::Down, true);
    in.padButton(PadButton::X, true);
    HeldControls h = in.held();
    EXPECT_DOUBLE_EQ(h.throttlePedal, 1);
    // Pedal travel is the raw value divided by 32767, so 16384 is just over half.
    EXPECT_DOUBLE_EQ(h.clutchPedal, 16384 / 32767.0);
    EXPECT_TRUE(h.throttleKey);
    EXPECT_TRUE(h.clutchKey);
    EXPECT_TRUE(h.nitrous);
    // Up and W both hold the throttle: letting one go keeps it held.
    in.key(InputKey::Up, true);
    in.key(InputKey::W, false);
    EXPECT_TRUE(in.held().throttleKey);
    // Both calls are needed: the keys hold throttle and clutch, while nitrous and the two pedals
    // come from the pad.
    in.keysReleased();
    in.padRemoved();
    h = in.held();
    EXPECT_FALSE(h.throttleKey || h.clutchKey || h.nitrous);
    EXPECT_EQ(h.throttlePedal, 0);
    EXPECT_EQ(h.clutchPedal, 0);
    // Raw values out of a trigger's range are no pedal at all.
    EXPECT_EQ(padAxisValue(PadAxis::RightTrigger, -32768), 0);
    // -32768 / 32767 is slightly below -1, so the result has to be limited.
    EXPECT_EQ(padAxisValue(PadAxis::LeftY, -32768), -1);
    // A raw trigger's travel, as SDL reads it: released at the bottom.
    EXPECT_EQ(controllerAxisFromRaw(PadAxis::RightTrigger, -32768), 0);
    // The full raw range is squeezed into 0 to 32767: 32768 * 32767 / 65535 is 16383.75, cut to
    // 16383.
    EXPECT_EQ(controllerAxisFromRaw(PadAxis::RightTrigger, 0), 16383);
    EXPECT_EQ(controllerAxisFromRaw(PadAxis::LeftTrigger, 32767), 32767);
    // Stick axes pass through unchanged; only triggers are rescaled.
    EXPECT_EQ(controllerAxisFromRaw(PadAxis::LeftX, -5), -5);
}

TEST(GameInput, FocusTargetsAreTheButtonsOnScreenOncePerName) {
    ScreenControlSet controls;
    ScreenControlValues shown;
    shown.name = "Buy";
    shown.drawLeft = 10, shown.drawTop = 10, shown.drawRight = 60, shown.drawBottom = 40;
    shown.interactive = true;
    ScreenControlValues away = shown;  // slid off to the left
    away.name = "Hidden";
    // Its right edge, -200, lies left of the screen's edge at 0, so no part of it can be seen.
    away.drawLeft = -300, away.drawRight = -200;
    ScreenControlValues label = shown;  // takes no touch
    label.name = "caption";
    label.interactive = false;
    controls.add(shown);
    controls.add(away);
    controls.add(label);
    // "Buy" is also in the platform's controls, with another rectangle; "Race" is only drawn.
    const std::vector<DrawnControl> drawn = {{"Buy", 0, 0, 5, 5}, {"Race", 100, 100, 200, 150}};
    const std::vector<FocusTarget> t = focusTargets(controls, drawn, 1280, 768);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].name, "Buy");
    EXPECT_EQ(t[0].left, 10);  // the platform's, the topmost
    EXPECT_EQ(t[1].name, "Race");
    EXPECT_TRUE(focusWanted(std::nullopt));
    EXPECT_TRUE(focusWanted(std::string("postrace")));
    EXPECT_FALSE(focusWanted(std::string("racing")));
}

// What the game tells of a platform control by naming it: a tap-anywhere
// area is never visited, a knob is known by its whole travel and turns,
// a dialog's buttons hold the focus, a toggle keeps its focus name.
TEST(GameInput, TheGameTellsTheFocusMoreOfThePlatformsControls) {
    ScreenControlSet controls;
    auto add = [&](const char* name, double l, double t, double r, double b) {
        ScreenControlValues v;
        v.name = name;
        v.drawLeft = l, v.drawTop = t, v.drawRight = r, v.drawBottom = b;
        v.interactive = true;
        controls.add(v);
    };
    add("exitPostRace", 0, 0, 1280, 668);
    add("gearslider0", 590, 222, 622, 254);
    DrawnControl area("exitPostRace", 0, 0, 0, 0);
    area.noFocus = true;
    DrawnControl knob("gearslider0", 374, 222, 826, 254);
    knob.adjustable = true;
    DrawnControl toggle("Sound: Off", 365, 148, 915, 232);
    toggle.focusName = "Sound";
    toggle.holdsFocus = true;
    const std::vector<FocusTarget> t = focusTargets(controls, {area, knob, toggle}, 1280, 768);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].name, "gearslider0");
    EXPECT_EQ(t[0].left, 374);
    EXPECT_EQ(t[0].right, 826);
    EXPECT_TRUE(t[0].adjustable);
    EXPECT_EQ(t[1].key(), "Sound");
    EXPECT_TRUE(t[1].holdsFocus);
}

// Left and right on a knob turn it (Shift: finely), by the keys and the
// pad alike; Enter presses nothing; up and down still move the focus.
TEST(GameInput, AKnobTurnsWhereTheRingIs) {
    std::vector<FocusTarget> panel = {{"gearslider0", 374, 222, 826, 254},
                                      {"gearslider1", 374, 282, 826, 314}};
    panel[0].adjustable = panel[1].adjustable = true;
    GameInput in;
    in.key(InputKey::Tab, true);
    in.beforeUpdate(panel, true);
    struct Case {
        std::function<void(GameInput&)> act;
        int steps;
        bool fine;
    };
    const Case cases[] = {
        {[](GameInput& i) { i.key(InputKey::Right, true); }, 1, false},
        {[](GameInput& i) { i.key(InputKey::ShiftLeft, true); }, -1, true},
        {[](GameInput& i) { i.padButton(PadButton::Left, true); }, -1, false},
        {[](GameInput& i) { i.padAxis(PadAxis::LeftX, 0.9); }, 1, false},
    };
    for (const Case& c : cases) {
        c.act(in);
        const GameInput::Step step = in.beforeUpdate(panel, true);
        ASSERT_TRUE(step.adjust.has_value());
        EXPECT_EQ(step.adjust->name, "gearslider0");
        EXPECT_EQ(step.adjust->steps, c.steps);
        EXPECT_EQ(step.adjust->fine, c.fine);
        EXPECT_EQ(focusName(in), "gearslider0");
        in.padAxis(PadAxis::LeftX, 0);
    }
    in.key(InputKey::Enter, true);
    EXPECT_FALSE(in.beforeUpdate(panel, true).press);
    in.key(InputKey::Down, true);
    EXPECT_FALSE(in.beforeUpdate(panel, true).adjust);
    EXPECT_EQ(focusName(in), "gearslider1");
}

// What the player last played with, for the words the screens show.
TEST(GameInput, KnowsWhatWasPlayedWithLast) {
    GameInput in;
    EXPECT_EQ(in.lastUsed(), PlayedWith::Pointer);
    in.key(InputKey::Tab, true);
    EXPECT_EQ(in.lastUsed(), PlayedWith::Keys);
    in.padButton(PadButton::A, true);
    EXPECT_EQ(in.lastUsed(), PlayedWith::Pad);
    in.pointerUsed();
    EXPECT_EQ(in.lastUsed(), PlayedWith::Pointer);
    in.padAxis(PadAxis::RightTrigger, 1);
    EXPECT_EQ(in.lastUsed(), PlayedWith::Pad);
    in.key(InputKey::W, true);
    EXPECT_EQ(in.lastUsed(), PlayedWith::Keys);
}

// Another screen: the focus starts at its first button.
TEST(GameInput, AnotherScreenStartsTheFocusAfresh) {
    GameInput in;
    in.key(InputKey::Tab, true);
    in.beforeUpdate(ROW, true, 1);
    in.key(InputKey::Right, true);
    in.beforeUpdate(ROW, true, 1);
    ASSERT_EQ(focusName(in), "right");
    in.beforeUpdate(ROW, true, 2);
    EXPECT_EQ(focusName(in), "none");
    in.key(InputKey::Down, true);
    in.beforeUpdate(ROW, true, 2);
    EXPECT_EQ(focusName(in), "left");
}

// --- a browser's pad and keys, as the page reads them -----------------------------------

StandardPadReading connected() {
    StandardPadReading r;
    r.connected = true;
    return r;
}

// A button counts once as it goes down, however many frames it is held; the
// d-pad moves the focus, A presses, B is the back button.
TEST(StandardPad, ButtonsCountAsTheyGoDown) {
    GameInput in;
    StandardPad pad;
    StandardPadReading r = connected();
    pad.read(r, in);
    r.buttons[PAD_RIGHT] = 1;  // shows the ring
    for (int frame = 0; frame < 5; ++frame) pad.read(r, in);
    in.beforeUpdate(ROW, true);
    EXPECT_EQ(focusName(in), "left");
    EXPECT_FALSE(in.beforeUpdate(ROW, true).press);
    EXPECT_EQ(focusName(in), "left");  // held, not pressed again
    r.buttons[PAD_RIGHT] = 0;
    pad.read(r, in);
    r.buttons[PAD_RIGHT] = 1;
    pad.read(r, in);
    EXPECT_TRUE(pad.justPressed(PAD_RIGHT));
    in.beforeUpdate(ROW, true);
    EXPECT_EQ(focusName(in), "right");
    r.buttons[PAD_RIGHT] = 0;
    r.buttons[PAD_A] = 1;
    pad.read(r, in);
    EXPECT_TRUE(in.beforeUpdate(ROW, true).press);
    r.buttons[PAD_A] = 0;
    r.buttons[PAD_B] = 0.9;
    pad.read(r, in);
    const GameInput::Step step = in.beforeUpdate(ROW, true);
    EXPECT_TRUE(step.release);  // the press let go
    EXPECT_TRUE(step.back);
    EXPECT_EQ(in.lastUsed(), PlayedWith::Pad);
}

// The triggers are the pedals, by their whole travel; the stick tilts and,
// pushed, moves the focus; X fires the nitrous while held.
TEST(StandardPad, TriggersArePedalsAndTheStickTilts) {
    GameInput in;
    StandardPad pad;
    StandardPadReading r = connected();
    r.buttons[PAD_RIGHT_TRIGGER] = 0.75;
    r.buttons[PAD_LEFT_TRIGGER] = 0.25;
    r.buttons[PAD_X] = 1;
    r.axes[0] = -1;
    pad.read(r, in);
    const HeldControls h = in.held();
    EXPECT_DOUBLE_EQ(h.throttlePedal, 0.75);
    EXPECT_DOUBLE_EQ(h.clutchPedal, 0.25);
    EXPECT_TRUE(h.nitrous);
    ASSERT_TRUE(in.stickTiltReading().has_value());
    EXPECT_NEAR(in.stickTiltReading()->x, 0.5, 1e-9);  // turned left, as the desktop reads it
    in.beforeUpdate(ROW, true);
    EXPECT_EQ(focusName(in), "left");  // the push showed the ring
}

// A pad that goes away lets go of what it held: no throttle stays open.
TEST(StandardPad, APadThatGoesAwayLetsGo) {
    GameInput in;
    StandardPad pad;
    StandardPadReading r = connected();
    r.buttons[PAD_RIGHT_TRIGGER] = 1;
    r.buttons[PAD_X] = 1;
    pad.read(r, in);
    ASSERT_DOUBLE_EQ(in.held().throttlePedal, 1);
    pad.read(StandardPadReading{}, in);
    EXPECT_DOUBLE_EQ(in.held().throttlePedal, 0);
    EXPECT_FALSE(in.held().nitrous);
}

// While a message box is up its buttons are the box's: the game hears no
// press and no back from them, but hears them let go.
TEST(StandardPad, ButtonsCanBeKeptFromTheGame) {
    GameInput in;
    StandardPad pad;
    StandardPadReading r = connected();
    r.buttons[PAD_B] = 1;
    pad.read(r, in, false);
    EXPECT_TRUE(pad.justPressed(PAD_B));
    EXPECT_FALSE(in.beforeUpdate(ROW, true).back);
    r.buttons[PAD_B] = 0;
    pad.read(r, in);
    EXPECT_FALSE(in.beforeUpdate(ROW, true).back);
}

TEST(BrowserKeys, KeyCodesAsTheDesktopsKeys) {
    struct Case {
        int code;
        bool shift;
        std::optional<InputKey> key;
    };
    const Case cases[] = {
        {38, false, InputKey::Up},        {40, false, InputKey::Down},
        {37, false, InputKey::Left},      {37, true, InputKey::ShiftLeft},
        {39, true, InputKey::ShiftRight}, {9, false, InputKey::Tab},
        {9, true, InputKey::ShiftTab},    {13, false, InputKey::Enter},
        {32, false, InputKey::Space},     {'w', false, InputKey::W},
        {'s', false, InputKey::S},        {'n', false, InputKey::N},
        {27, false, std::nullopt},  // Escape is the back key, not a focus key
        {'x', false, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(inputKeyForBrowser(c.code, c.shift), c.key) << c.code;
}

}  // namespace
}  // namespace tg
