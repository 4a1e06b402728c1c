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
    // Rows from the top, left to right; Garage is tall but its middle is lowest.
    const std::vector<std::string> expected = {"Race",   "Shop",    "Service", "Friends",
                                               "Garage", "Options", "Race"};
    EXPECT_EQ(seen, expected);
    f = at("Race");
    f.move(FocusMove::Previous);
    EXPECT_EQ(f.focused()->name, "Options");
}

TEST(FocusNavigator, APointerHidesTheRingAndTheNextMoveOnlyShowsIt) {
    FocusNavigator f = at("Service");
    f.hide();
    EXPECT_FALSE(f.visible());
    f.move(FocusMove::Right);
    EXPECT_TRUE(f.visible());
    EXPECT_EQ(f.focused()->name, "Service");
}

TEST(FocusNavigator, KeepsItsButtonWhileItIsAwayAndStartsAfreshOnAnotherScreen) {
    FocusNavigator f = at("Shop");
    std::vector<FocusTarget> without = menu();
    without.erase(without.begin() + 1);
    // A pressed button takes no touch for a moment.
    f.setTargets(without);
    EXPECT_EQ(f.focused(), nullptr);
    EXPECT_FALSE(f.visible());
    f.setTargets(menu());
    EXPECT_EQ(f.focused()->name, "Shop");
    // Another screen: the next move starts at its first button.
    f.setTargets({{"Back", 30, 724, 150, 764}, {"Tractors", 4, 120, 286, 190}});
    f.move(FocusMove::Right);
    EXPECT_EQ(f.focused()->name, "Tractors");
    // No buttons at all: nothing to focus, nothing breaks.
    f.setTargets({});
    f.move(FocusMove::Down);
    EXPECT_EQ(f.focused(), nullptr);
}

}  // namespace
}  // namespace tg
