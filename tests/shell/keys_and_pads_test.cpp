// The real screens played with the keyboard and a pad alone, as the hosts
// hand them over (GameInput before every update): the gear panel's knobs
// turned, the options' ring kept through a toggle, an open dialog holding
// the focus, and the result board's return.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/catalogue.h"
#include "pull/race.h"
#include "screens/gear_panel.h"
#include "screens/race_selection.h"
#include "support/game_fixture.h"
#include "support/reference_pull.h"
#include "ui/dialogs.h"

namespace tg {
namespace {

class KeysAndPadsTest : public HeadlessGameTest {
protected:
    // Big Yeller owned and selected, the adjustable transmission installed.
    void SetUp() override {
        writeSave([](PlayerRecord& r) {
            r.cars().set(REFERENCE_TRACTOR, defaultVehicleSave());
            r.addCarPartsBin(REFERENCE_TRACTOR);
            r.setSelectedCar(REFERENCE_TRACTOR);
            r.cars()[REFERENCE_TRACTOR].set("Adj. Trans", "Adj. Trans");
            r.setMoney(1000);
        });
        start();
        frames(30);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    void key(InputKey k) {
        platform.input().key(k, true);
        platform.input().key(k, false);
        frames(2);
    }
    void pad(PadButton b) {
        platform.input().padButton(b, true);
        platform.input().padButton(b, false);
        frames(2);
    }
    // What the ring is on (the name its button goes by now), "none" when
    // it does not show.
    std::string focus() const {
        const FocusTarget* f = platform.input().focus().focused();
        return f != nullptr && platform.input().focus().visible() ? f->name : "none";
    }
    // Tab until the ring is on `name`; false when it goes round without.
    bool tabTo(const std::string& name) {
        for (int i = 0; i < 40; ++i) {
            if (focus() == name) return true;
            key(InputKey::Tab);
        }
        return focus() == name;
    }
    void press(const std::string& name) {
        ASSERT_TRUE(tabTo(name)) << name;
        key(InputKey::Enter);
        frames(30);
    }
    double ratio(int gear) const {
        return game->record.getActiveCarUpgrades()->get("CustomGears").get(gear).asNumber();
    }
};

// The gear panel's knobs by keys and by a pad: Left and Right (the d-pad,
// the stick) step a ratio by GEAR_STEP, Shift by GEAR_FINE_STEP, never past
// the gear's range; Up and Down go from row to row, each gear in turn.
TEST_F(KeysAndPadsTest, GearKnobsAreSetByKeysAndByAPad) {
    press("Garage");
    ASSERT_EQ(game->mode(), MODE_GARAGE);
    press("Transmission");
    press("Adj. Trans");
    ASSERT_TRUE(tabTo("gearslider0"));

    // Down walks the rows one gear at a time, wherever their knobs stand.
    std::vector<std::string> rows = {focus()};
    for (int n = 0; n < 5; ++n) {
        key(InputKey::Down);
        rows.push_back(focus());
    }
    const std::vector<std::string> want = {"gearslider0", "gearslider1", "gearslider2",
                                           "gearslider3", "gearslider4", "gearslider5"};
    EXPECT_EQ(rows, want);
    for (int n = 0; n < 5; ++n) key(InputKey::Up);
    ASSERT_EQ(focus(), "gearslider0");

    const double start = ratio(1);
    const ScreenControlValues* knob = platform.screenControl("gearslider0");
    ASSERT_NE(knob, nullptr);
    const double knobStart = knob->drawLeft;
    struct Step {
        const char* what;
        std::function<void()> act;
        double change;
    };
    const std::vector<Step> steps = {
        {"Right", [&] { key(InputKey::Right); }, GEAR_STEP},
        {"Shift+Right", [&] { key(InputKey::ShiftRight); }, GEAR_FINE_STEP},
        {"Left", [&] { key(InputKey::Left); }, -GEAR_STEP},
        {"Shift+Left", [&] { key(InputKey::ShiftLeft); }, -GEAR_FINE_STEP},
        {"d-pad right", [&] { pad(PadButton::Right); }, GEAR_STEP},
        {"d-pad left", [&] { pad(PadButton::Left); }, -GEAR_STEP},
        {"stick right",
         [&] {
             platform.input().padAxis(PadAxis::LeftX, 1);
             frames(1);
             platform.input().padAxis(PadAxis::LeftX, 0);
             frames(1);
         },
         GEAR_STEP},
    };
    double expected = start;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        expected = std::round((expected + s.change) * 1000) / 1000;
        EXPECT_NEAR(ratio(1), expected, 1e-9);
        EXPECT_EQ(focus(), "gearslider0");  // turned, not left
    }
    EXPECT_GT(platform.screenControl("gearslider0")->drawLeft, knobStart);  // the knob moved
    // Held against the end of the range, it goes no further.
    for (int i = 0; i < 200; ++i) platform.input().key(InputKey::Right, true, true);
    frames(220);
    platform.input().key(InputKey::Right, false);
    EXPECT_DOUBLE_EQ(ratio(1), GEAR_RANGES[0].upper);
    // Enter on a knob presses nothing: the ratio stays, the screen too.
    key(InputKey::Enter);
    frames(30);
    EXPECT_DOUBLE_EQ(ratio(1), GEAR_RANGES[0].upper);
    EXPECT_EQ(game->mode(), MODE_GARAGE);
    // Another gear's row, by the pad.
    pad(PadButton::Down);
    pad(PadButton::Left);
    EXPECT_EQ(focus(), "gearslider1");
}

// A toggle changes the entry's label ("Sound: On" to "Sound: Off"): the
// ring stays on it, and the next key goes on from there.
TEST_F(KeysAndPadsTest, TheOptionsRingSurvivesAToggle) {
    press("Options");
    ASSERT_TRUE(tabTo("Sound: On"));
    key(InputKey::Enter);
    frames(5);
    EXPECT_EQ(focus(), "Sound: Off");
    key(InputKey::Down);
    EXPECT_EQ(focus(), "Music: On");
    pad(PadButton::A);
    frames(5);
    EXPECT_EQ(focus(), "Music: Off");
    key(InputKey::Up);
    EXPECT_EQ(focus(), "Sound: Off");
    // B closes the options; the menu's buttons have the focus again.
    pad(PadButton::B);
    frames(5);
    EXPECT_FALSE(game->settings.modalUp);
    key(InputKey::Tab);
    EXPECT_NE(focus(), "Sound: Off");
    EXPECT_NE(focus(), "none");
}

// With the pre-pull dialog open, Tab, Shift+Tab, the arrows and the pad
// never take the focus to the screen behind it; Escape closes the dialog,
// the view behind stays, and the focus is back on the event.
TEST_F(KeysAndPadsTest, TabNeverLeavesAnOpenDialog) {
    press("Race");
    ASSERT_EQ(game->mode(), MODE_RACESELECTION);
    press("Hot Farm");
    frames(30);
    press("event 1");
    ASSERT_NE(game->raceSelectionModule()->raceSelectionDialog(), nullptr);
    std::vector<std::string> seen;
    const InputKey keys[] = {InputKey::Tab,      InputKey::Tab,      InputKey::Tab,
                             InputKey::ShiftTab, InputKey::Down,     InputKey::Right,
                             InputKey::Left,     InputKey::Up,       InputKey::Tab,
                             InputKey::Tab,      InputKey::ShiftTab, InputKey::Tab};
    for (InputKey k : keys) {
        key(k);
        seen.push_back(focus());
    }
    pad(PadButton::Down);
    seen.push_back(focus());
    pad(PadButton::Right);
    seen.push_back(focus());
    for (const std::string& name : seen) EXPECT_TRUE(name == "Back" || name == "Pull") << name;
    EXPECT_NE(std::find(seen.begin(), seen.end(), "Pull"), seen.end());

    platform.setSpecialKey(SPECIAL_KEY_BACK);  // Escape
    frames(5);
    EXPECT_EQ(game->raceSelectionModule()->raceSelectionDialog(), nullptr);
    EXPECT_EQ(game->mode(), MODE_RACESELECTION);
    EXPECT_EQ(game->raceSelectionModule()->screen, 1);
    key(InputKey::Tab);
    key(InputKey::ShiftTab);
    EXPECT_EQ(focus(), "event 1");
}

// A pull played with the keys: its result board says to press Enter, the
// focus visits the words and the Facebook button (never the whole board),
// and Enter on the words goes back to the pull selection. A pad or a mouse
// since says what to press with them.
TEST_F(KeysAndPadsTest, TheResultBoardsReturnIsAButtonSayingWhatToPress) {
    press("Race");
    press("Quick Pull");
    ASSERT_EQ(game->mode(), MODE_RACE);
    platform.input().key(InputKey::W, true);
    for (int i = 0; i < 4000 && game->pullSnapshot()->state != "replay"; ++i) frame();
    platform.input().key(InputKey::W, false);
    for (int i = 0; i < 4000 && (game->pullSnapshot()->state != "postrace" ||
                                 game->pullSnapshot()->resultCount < RESULTS_COUNT ||
                                 platform.screenControl("returnPrompt") == nullptr);
         ++i)
        frame();
    ASSERT_NE(platform.screenControl("returnPrompt"), nullptr);
    frame();
    EXPECT_NE(platform.findText("Enter to return"), nullptr);
    EXPECT_EQ(platform.findText("Touch Screen To Return"), nullptr);
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        key(InputKey::Tab);
        seen.push_back(focus());
    }
    for (const std::string& name : seen)
        EXPECT_TRUE(name == "returnPrompt" || name == "facebook") << name;

    // The pad says its own button.
    pad(PadButton::Down);
    EXPECT_NE(platform.findText("A to return"), nullptr);
    platform.input().pointerUsed();  // the mouse moved
    frame();
    EXPECT_NE(platform.findText("Touch Screen To Return"), nullptr);

    press("returnPrompt");
    EXPECT_EQ(game->mode(), MODE_RACESELECTION);
}

}  // namespace
}  // namespace tg
