/*
 * Checks the four buttons of the navigation row one at a time, without a platform tap: a button is
 * made by its own set-up function for a given slot and screen, the pointer state is set by hand
 * and the button is updated directly. Recording screens stand in for the real ones and note the
 * calls made on them, so a test can tell leaving a screen from staying on it.
 */
#include "screens/navigation_row.h"

#include "support/recording_screens.h"
#include "ui/touch_control.h"

namespace tg {
namespace {

// The form in which the event log holds a message box: title, bar, text.
const char* const NO_VEHICLE_BOX =
    "box Notice|You must purchase and select a vehicle from the shop first!";

enum class Nav { Service, Shop, Garage, Back };

std::unique_ptr<UIButton> make(Game& game, Nav nav, int slot, Screen& screen) {
    switch (nav) {
        case Nav::Service:
            return setUpServiceButton(game.context(), slot, screen);
        case Nav::Shop:
            return setUpShopButton(game.context(), slot, screen);
        case Nav::Garage:
            return setUpGarageButton(game.context(), slot, screen);
        case Nav::Back:
            return setUpBackButton(game.context(), slot, screen);
    }
    // Reached only by a value outside the enum, since the four named ones return above.
    return nullptr;
}

class NavigationTest : public GameTest {
protected:
    void SetUp() override {
        start();
        useRecordingScreens();
    }
    // A touch that begins and ends on the button's centre (viewport pixels
    // equal layout units at 1280x768).
    void click(UIButton& button) {
        // It takes two updates, one with the finger down and one with it up at the same point,
        // because the button acts on the release of a press it has seen begin.
        double cx = button.x + button.width / 2, cy = button.y + button.height / 2;
        platform.setPointer(0, PointerState{true, cx, cy});
        button.update(1.0 / 60);
        platform.setPointer(0, PointerState{false, cx, cy});
        button.update(1.0 / 60);
    }
};

TEST_F(NavigationTest, RowGeometryFromTheDeclaredArt) {
    struct Case {
        Nav nav;
        const char* normal;
        const char* pressed;
    };
    const Case cases[] = {
        {Nav::Back, "ui/BackButton.png", "ui/BackButtonPressed.png"},
        {Nav::Service, "ui/ServiceButton.png", "ui/ServiceButtonPressed.png"},
        {Nav::Shop, "ui/ShopButton.png", "ui/ShopButtonPressed.png"},
        {Nav::Garage, "ui/GarageButton.png", "ui/GarageButtonPressed.png"},
    };
    RecordingScreen& screen = *screens[MODE_RACESELECTION];
    // The slot doubles as the index into the table, so the table's order is the row's: Back,
    // Service, Shop, Garage.
    for (int slot = 0; slot < 4; ++slot) {
        const Case& c = cases[slot];
        SCOPED_TRACE(c.normal);
        auto button = make(*game, c.nav, slot, screen);
        EXPECT_NEAR(button->width, 122.85, 1e-9);
        EXPECT_NEAR(button->height, 40.3, 1e-9);
        // One step is the width of 122.85 and a gap of 10, so slot 2 starts at 30 + 265.7 = 295.7.
        EXPECT_NEAR(button->x, 30 + slot * 132.85, 1e-9);
        // The lower edge just inside the screen, 4 above its bottom, so no
        // button is cut off; the row stands on the bottom edge.
        EXPECT_NEAR(button->y, 723.7, 1e-9);
        EXPECT_TRUE(button->anchor.has_value());
        EXPECT_DOUBLE_EQ(button->anchor->y, 768);
        EXPECT_EQ(button->normalAsset, c.normal);
        EXPECT_EQ(button->pressedAsset, c.pressed);
        // The game writes the name on the button, at a size text is drawn legibly.
        EXPECT_EQ(button->label, button->name);
    }
}

TEST_F(NavigationTest, ClickUpNavigatesOrRefusesWithoutATractor) {
    struct Case {
        Nav nav;
        bool selected;
        Mode expectedMode;  // MODE_GARAGE's screen made the button; staying means no switch
        bool refused;
    };
    const Case cases[] = {
        {Nav::Service, false, MODE_RACESELECTION, true},
        {Nav::Garage, false, MODE_RACESELECTION, true},
        {Nav::Shop, false, MODE_SHOP, false},
        {Nav::Back, false, MODE_MAINMENU, false},
        {Nav::Service, true, MODE_SERVICE, false},
        {Nav::Garage, true, MODE_GARAGE, false},
        {Nav::Shop, true, MODE_SHOP, false},
        {Nav::Back, true, MODE_MAINMENU, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.nav) * 10 + c.selected);
        // An empty name stands for no tractor selected.
        game->record.setSelectedCar(c.selected ? "Big Yeller" : "");
        game->setMode(MODE_RACESELECTION);
        RecordingScreen& from = *screens[MODE_RACESELECTION];
        // Cleared after the switch to the selection screen, so the counts below hold only what the
        // click caused.
        from.calls.clear();
        platform.clearEvents();
        auto button = make(*game, c.nav, 1, from);
        click(*button);
        EXPECT_EQ(game->mode(), c.expectedMode);
        // A switch cleans up the old screen exactly once and then shows the new one; a refusal
        // must not clean up, or the player would be left on a screen already taken down.
        EXPECT_EQ(from.count("cleanUp"), c.refused ? 0 : 1);
        EXPECT_EQ(countEvents(NO_VEHICLE_BOX), c.refused ? 1 : 0);
        if (!c.refused) {
            EXPECT_EQ(screens[c.expectedMode]->calls.back(), "show");
        }
    }
}

// The finger stays down over two updates, so neither the press nor holding it may navigate. The
// button only looks pressed.
TEST_F(NavigationTest, NothingHappensBeforeTheRelease) {
    auto button = setUpShopButton(game->context(), 0, *screens[MODE_MAINMENU]);
    double cx = button->x + 5, cy = button->y + 5;
    platform.setPointer(0, PointerState{true, cx, cy});
    button->update(1.0 / 60);
    button->update(1.0 / 60);
    EXPECT_EQ(game->mode(), MODE_MAINMENU);
    EXPECT_TRUE(button->isPressed);
}

}  // namespace
}  // namespace tg
