// A browser's pad and keys, as the page reads them, handed to the same
// GameInput the desktop's SDL events go to.

#include "common/standard_pad.h"

#include <gtest/gtest.h>

namespace tg {
namespace {

const std::vector<FocusTarget> ROW = {{"left", 0, 0, 100, 50}, {"right", 200, 0, 300, 50}};

std::string focusName(const GameInput& in) {
    const FocusTarget* f = in.focus().focused();
    return f != nullptr && in.focus().visible() ? f->name : "none";
}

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
