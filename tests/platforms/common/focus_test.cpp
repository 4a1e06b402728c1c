#include "common/focus.h"

#include <gtest/gtest.h>

namespace tg {
namespace {

// A main menu's shape: two big buttons on top, a row of three below, one
// far off to the right in the lower row.
std::vector<FocusTarget> menu() {
    return {
        {"Race", 50, 175, 580, 390},     {"Shop", 720, 175, 1250, 390},
        {"Garage", 50, 400, 290, 700},   {"Service", 300, 400, 580, 540},
        {"Options", 300, 560, 580, 700}, {"Friends", 720, 400, 1250, 540},
    };
}

FocusNavigator at(const std::string& name) {
    FocusNavigator f;
    f.setTargets(menu());
    f.move(FocusMove::Next);  // shows the ring on the first
    while (f.focused()->name != name) f.move(FocusMove::Next);
    return f;
}

TEST(FocusNavigator, FirstMoveShowsTheRingOnTheFirstButtonInReadingOrder) {
    FocusNavigator f;
    f.setTargets(menu());
    EXPECT_FALSE(f.visible());
    EXPECT_EQ(f.focused(), nullptr);
    f.move(FocusMove::Down);
    ASSERT_TRUE(f.visible());
    EXPECT_EQ(f.focused()->name, "Race");
}

TEST(FocusNavigator, MovesToTheNearestButtonInThePushedDirection) {
    struct Case {
        const char* from;
        FocusMove move;
        const char* to;
    };
    const Case cases[] = {
        {"Race", FocusMove::Right, "Shop"},
        {"Shop", FocusMove::Left, "Race"},
        {"Race", FocusMove::Down, "Service"},  // straight below beats the nearer corner
        {"Service", FocusMove::Down, "Options"},
        {"Options", FocusMove::Up, "Service"},
        {"Service", FocusMove::Left, "Garage"},
        {"Service", FocusMove::Right, "Friends"},
        {"Shop", FocusMove::Down, "Friends"},
        {"Friends", FocusMove::Up, "Shop"},
        // Nothing that way: the focus stays.
        {"Race", FocusMove::Up, "Race"},
        {"Shop", FocusMove::Right, "Shop"},
        {"Options", FocusMove::Down, "Options"},
    };
    for (const Case& c : cases) {
        FocusNavigator f = at(c.from);
        f.move(c.move);
        EXPECT_EQ(f.focused()->name, c.to) << c.from << " " << static_cast<int>(c.move);
    }
}

TEST(FocusNavigator, TabGoesRoundInReadingOrder) {
    FocusNavigator f = at("Race");
    std::vector<std::string> seen;
    for (int i = 0; i < 7; ++i) {
        seen.push_back(f.focused()->name);
        f.move(FocusMove::Next);
    }
    // Rows by their tops, left to right: Garage is tall, but it starts the
    // second row and reads first in it.
    const std::vector<std::string> expected = {"Race",    "Shop",    "Garage", "Service",
                                               "Friends", "Options", "Race"};
    EXPECT_EQ(seen, expected);
    f = at("Race");
    f.move(FocusMove::Previous);
    EXPECT_EQ(f.focused()->name, "Options");
}

// The gear panel: six sliders down a column, each known by its knob's whole
// travel (the game tells the focus so), and the action button under them.
std::vector<FocusTarget> gearPanel() {
    std::vector<FocusTarget> out;
    for (int n = 0; n < 6; ++n) {
        out.push_back({"gear " + std::to_string(n + 1), 374, 222.0 + 60 * n, 826, 254.0 + 60 * n});
        out.back().adjustable = true;
    }
    out.push_back({"action", 450, 620, 750, 700});
    // The categories' column at the left edge, one a row.
    out.push_back({"Engine", 4, 120, 286, 190});
    out.push_back({"Transmission", 4, 400, 286, 470});
    return out;
}

// Down and up walk a list row by row; across stays in the row, and goes
// nowhere when nothing is that way in it.
TEST(FocusNavigator, UpAndDownTakeTheNextRowAcrossStaysInTheRow) {
    struct Case {
        const char* from;
        FocusMove move;
        const char* to;
    };
    const Case cases[] = {
        {"gear 2", FocusMove::Down, "gear 3"},
        {"gear 3", FocusMove::Down, "gear 4"},
        {"gear 4", FocusMove::Up, "gear 3"},
        {"gear 6", FocusMove::Down, "action"},
        {"action", FocusMove::Up, "gear 6"},
        {"gear 1", FocusMove::Up, "gear 1"},     // not off to the categories' column
        {"gear 4", FocusMove::Right, "gear 4"},  // not up to gear 3
        {"gear 4", FocusMove::Left, "Transmission"},
        {"Transmission", FocusMove::Right, "gear 4"},
        {"Engine", FocusMove::Left, "Engine"},  // nothing left of it in its row
    };
    for (const Case& c : cases) {
        FocusNavigator f;
        f.setTargets(gearPanel());
        f.move(FocusMove::Next);
        while (f.focused()->name != c.from) f.move(FocusMove::Next);
        f.move(c.move);
        EXPECT_EQ(f.focused()->name, c.to) << c.from << " " << static_cast<int>(c.move);
    }
}

TEST(FocusNavigator, APointerHidesTheRingAndTheNextMoveOnlyShowsIt) {
    FocusNavigator f = at("Service");
    f.hide();
    EXPECT_FALSE(f.visible());
    f.move(FocusMove::Right);
    EXPECT_TRUE(f.visible());
    EXPECT_EQ(f.focused()->name, "Service");
}

// A pressed button takes no touch for a moment: the ring waits where it
// was and the button has it again when it comes back. One gone for good
// (the list changed) leaves the focus on what stands at its place.
TEST(FocusNavigator, TheRingStaysWhereItWasWhileItsButtonIsAway) {
    FocusNavigator f = at("Shop");
    std::vector<FocusTarget> without = menu();
    without.erase(without.begin() + 1);
    f.setTargets(without);
    EXPECT_EQ(f.focused(), nullptr);
    ASSERT_NE(f.ring(), nullptr);
    EXPECT_EQ(f.ring()->name, "Shop");
    EXPECT_TRUE(f.visible());
    f.setTargets(menu());
    EXPECT_EQ(f.focused()->name, "Shop");

    // Away for good: another button at its place takes the focus.
    std::vector<FocusTarget> changed = without;
    changed.push_back({"Buy", 740, 200, 1230, 380});
    for (int i = 0; i < FOCUS_AWAY_UPDATES - 1; ++i) f.setTargets(changed);
    EXPECT_EQ(f.focused(), nullptr);
    f.setTargets(changed);
    ASSERT_NE(f.focused(), nullptr);
    EXPECT_EQ(f.focused()->name, "Buy");

    // A move while the button is away starts from its place.
    f = at("Shop");
    f.setTargets(without);
    f.move(FocusMove::Down);
    EXPECT_EQ(f.focused()->name, "Friends");
    f = at("Shop");
    f.setTargets(without);
    f.move(FocusMove::Next);
    EXPECT_EQ(f.focused()->name, "Garage");  // the one after it in reading order
}

TEST(FocusNavigator, StartsAfreshOnAnotherScreen) {
    FocusNavigator f = at("Shop");
    f.startAfresh();
    f.setTargets({{"Back", 30, 724, 150, 764}, {"Tractors", 4, 120, 286, 190}});
    f.move(FocusMove::Right);
    EXPECT_EQ(f.focused()->name, "Tractors");
    // No buttons at all: nothing to focus, nothing breaks.
    f.setTargets({});
    f.move(FocusMove::Down);
    EXPECT_EQ(f.focused(), nullptr);
    f.move(FocusMove::Next);
    EXPECT_EQ(f.ring(), nullptr);
}

// A toggle changes the label a button is named by; the focus knows it by
// its focus name and keeps it.
TEST(FocusNavigator, AButtonKeepsTheFocusThroughAChangeOfLabel) {
    auto options = [](const char* sound) {
        std::vector<FocusTarget> t = {{sound, 365, 148, 915, 232},
                                      {"Music: On", 365, 236, 915, 320}};
        t[0].id = "Sound";
        t[1].id = "Music";
        return t;
    };
    FocusNavigator f;
    f.setTargets(options("Sound: On"));
    f.move(FocusMove::Next);
    ASSERT_EQ(f.focused()->name, "Sound: On");
    f.setTargets(options("Sound: Off"));
    ASSERT_NE(f.focused(), nullptr);
    EXPECT_EQ(f.focused()->name, "Sound: Off");
    f.move(FocusMove::Down);
    EXPECT_EQ(f.focused()->name, "Music: On");
}

// While a dialog is open only its buttons are visited, Tab round and round
// among them; when it closes the focus is back where it was.
TEST(FocusNavigator, AnOpenDialogHoldsTheFocus) {
    FocusNavigator f = at("Service");
    std::vector<FocusTarget> withDialog = menu();
    FocusTarget back{"Back", 390, 500, 590, 600}, pull{"Pull", 670, 500, 870, 600};
    back.holdsFocus = pull.holdsFocus = true;
    withDialog.push_back(back);
    withDialog.push_back(pull);
    f.setTargets(withDialog);
    ASSERT_NE(f.focused(), nullptr);
    EXPECT_EQ(f.focused()->name, "Back");  // the dialog's first
    std::vector<std::string> seen;
    for (int i = 0; i < 5; ++i) {
        f.move(i % 2 == 0 ? FocusMove::Next : FocusMove::Previous);
        seen.push_back(f.focused()->name);
        f.move(FocusMove::Next);
        seen.push_back(f.focused()->name);
    }
    for (const std::string& name : seen) EXPECT_TRUE(name == "Back" || name == "Pull") << name;
    f.move(FocusMove::Up);
    f.move(FocusMove::Left);
    EXPECT_TRUE(f.focused()->name == "Back" || f.focused()->name == "Pull");
    f.setTargets(menu());
    EXPECT_EQ(f.focused()->name, "Service");
}

}  // namespace
}  // namespace tg
