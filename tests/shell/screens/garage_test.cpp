/*
 * Drives the garage screen through a headless platform: each test edits the player record, opens
 * MODE_GARAGE, taps controls by name and then checks the record, the carousel and what the
 * platform was told to draw. The record is filled in before the screen opens, so what the tests
 * see on opening is built from it. A tap can change both sides, so the tests compare the action
 * label with the stored selection or installed part. Recorded platform events show whether a step
 * also saved.
 */
#include <algorithm>

#include "item_browser_fixture.h"

namespace tg {
namespace {

// A player who owns Big Yeller and Red Eye (Red Eye selected) and, for Red
// Eye, the rods of the catalogue with the forged ones installed.
class GarageTest : public ItemBrowserTest {
protected:
    // Fancy Pants is owned as well, but the tests expect it in neither the Hot Farm nor the Super
    // Stock list, so it also checks that the carousel filters by class.
    GarageTest() {
        PlayerRecord& r = record();
        for (const char* name : {"Red Eye", "Big Yeller", "Fancy Pants"}) {
            r.cars().set(name, defaultVehicleSave());
            r.addCarPartsBin(name);
        }
        r.setSelectedCar("Red Eye");
        // The installed part is stored in the tractor's own record, while owned spares sit in its
        // bin under "Parts". The tractor must already be in cars() here, because the result of
        // carRecord is dereferenced.
        r.carRecord("Red Eye")->set("Rods", "Forged Rods");
        r.root["Parts"]["Red Eye"]["Rods"].set("Billet Rods", "Billet Rods");
    }
};

TEST_F(GarageTest, OpensOnTheSelectedTractor) {
    open(MODE_GARAGE);
    EXPECT_EQ(currentName(), "Red Eye");
    ASSERT_NE(garage().getCurrentItem(), nullptr);
    EXPECT_EQ(garage().action().label, "Selected Tractor");
    EXPECT_FALSE(responds("action"));
    EXPECT_FALSE(responds("previous"));
    EXPECT_FALSE(responds("next"));
    // Before a category is chosen there is nothing to browse: no arrows drawn.
    EXPECT_EQ(platform.screenControl("previous")->texture, "");
    EXPECT_EQ(platform.screenControl("next")->texture, "");

    EXPECT_NE(platform.findText("Red Eye"), nullptr);
    EXPECT_NE(platform.findText("Horse Power: 340"), nullptr);
    int pieces = 0;
    // Other models may be drawn too, so only the pieces of the selected tractor are counted and
    // checked for their confining rectangle.
    for (const auto& m : platform.models()) {
        if (m.model != "Tractors/RedEye.bai") continue;
        ++pieces;
        ASSERT_TRUE(m.confinedTo.has_value());
        EXPECT_EQ(*m.confinedTo, (std::array<double, 4>{440, 150, 400, 350}));
    }
    EXPECT_EQ(pieces, 3);  // body and both wheel pairs
}

TEST_F(GarageTest, SelectingAnotherOwnedTractor) {
    open(MODE_GARAGE);
    openCategory("Tractors", "Hot Farm");
    // Owned Hot Farm tractors by price (both 250: either order).
    std::vector<std::string> items = garage().carousel().items();
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<std::string>{"Big Yeller", "Red Eye"}));
    // Either tractor may come first. If it is Red Eye, one tap on "next" reaches Big Yeller, so
    // the steps below start from the same item in both cases.
    if (currentName() == "Red Eye") {
        EXPECT_EQ(garage().action().label, "Selected Tractor");
        ASSERT_TRUE(tap("next"));
    }
    ASSERT_EQ(currentName(), "Big Yeller");
    EXPECT_EQ(garage().action().label, "Select");
    // Drops the events recorded so far, so that the "save" looked for below can only come from
    // selecting the tractor.
    platform.clearEvents();
    ASSERT_TRUE(tap("action"));
    EXPECT_EQ(record().selectedCar(), "Big Yeller");
    // Back at the top level, showing the new tractor.
    EXPECT_EQ(platform.screenControl("Engine")->drawLeft > 0, true);
    // The class lineup has slid out past the left edge, while the top-level entries are back on
    // screen.
    EXPECT_EQ(platform.screenControl("Hot Farm")->drawRight <= 0, true);
    EXPECT_EQ(currentName(), "Big Yeller");
    EXPECT_EQ(garage().action().label, "Selected Tractor");
    EXPECT_NE(std::find(platform.events().begin(), platform.events().end(), "save"),
              platform.events().end());

    // A class with nothing owned shows an empty carousel, not the tractor.
    openCategory("Tractors", "Super Stock");
    EXPECT_EQ(garage().getCurrentItem(), nullptr);
    EXPECT_EQ(garage().action().label, "");
}

TEST_F(GarageTest, InstallingSwapsWithTheInstalledPart) {
    open(MODE_GARAGE);
    openCategory("Engine", "Rods");
    std::vector<std::string> items = garage().carousel().items();
    EXPECT_EQ(items, (std::vector<std::string>{"Forged Rods", "Billet Rods"}));  // by price
    EXPECT_EQ(garage().displayType(), "Owned Parts");
    EXPECT_EQ(garage().action().label, "Installed");
    ASSERT_TRUE(tap("next"));
    EXPECT_EQ(garage().action().label, "Install");
    ASSERT_TRUE(tap("action"));
    EXPECT_EQ(record().installedPart("Red Eye", "Rods"), "Billet Rods");
    // Installing is a swap: Billet Rods go into the tractor's record and Forged Rods go back to
    // the bin. The carousel therefore still holds two items, and the one before now offers
    // "Install".
    EXPECT_TRUE(record().inBin("Red Eye", "Rods", "Forged Rods"));
    EXPECT_EQ(garage().action().label, "Installed");
    ASSERT_TRUE(tap("previous"));
    EXPECT_EQ(garage().action().label, "Install");
    EXPECT_EQ(garage().carousel().items().size(), 2u);
}

TEST_F(GarageTest, CategoriesWithOnlyTheInstalledPartWithoutASetOrEmpty) {
    Value& bin = record().root["Parts"]["Red Eye"];
    bin["Rods"] = Value::table();  // only the installed rods left
    bin.erase("Cam");              // no set at all
    // The bin keeps its Pistons set while the tractor's record loses the installed one, unlike
    // Cam, whose set is gone from the bin altogether.
    record().carRecord("Red Eye")->erase("Pistons");
    open(MODE_GARAGE);

    openCategory("Engine", "Rods");
    // The bin is empty, so this single item comes from the tractor's record.
    EXPECT_EQ(garage().carousel().items(), std::vector<std::string>{"Forged Rods"});
    EXPECT_EQ(garage().action().label, "Installed");
    EXPECT_FALSE(responds("next"));
    EXPECT_FALSE(responds("previous"));

    ASSERT_TRUE(tap("Cam"));
    EXPECT_EQ(currentName(), "Red Eye");  // falls back to the tractor
    EXPECT_EQ(garage().action().label, "Selected Tractor");

    ASSERT_TRUE(tap("Pistons"));  // an empty set, nothing installed
    EXPECT_EQ(garage().getCurrentItem(), nullptr);
    EXPECT_EQ(garage().action().label, "");

    // "back" shows the tractor again; the selection stays, unhighlighted.
    ASSERT_TRUE(tap("back"));
    EXPECT_EQ(currentName(), "Red Eye");
    EXPECT_EQ(garage().action().label, "Selected Tractor");
    EXPECT_EQ(garage().categorySelection(), "Pistons");
    EXPECT_EQ(platform.screenControl("Pistons")->texture, BROWSER_IDLE_TEX);
}

TEST_F(GarageTest, ChosenChildIsHighlightedOnceItsPressEnds) {
    open(MODE_GARAGE);
    ASSERT_TRUE(tap("Engine"));
    const ScreenControlValues* rods = platform.screenControl("Rods");
    const double x = (rods->drawLeft + rods->drawRight) / 2;
    const double y = (rods->drawTop + rods->drawBottom) / 2;
    platform.pointerDown(0, x, y);
    platform.pointerUp(0, x, y);
    // A single frame after the release still shows the pressed texture; the selected one is
    // expected only after the further 20 frames.
    frame();
    EXPECT_EQ(platform.screenControl("Rods")->texture, BROWSER_PRESSED_TEX);
    frames(20);
    EXPECT_EQ(platform.screenControl("Rods")->texture, BROWSER_SELECTED_TEX);
    ASSERT_TRUE(tap("Cam"));
    // Choosing a sibling takes the highlight away from the earlier choice, so the two are not lit
    // together.
    EXPECT_EQ(platform.screenControl("Rods")->texture, BROWSER_IDLE_TEX);
    EXPECT_EQ(platform.screenControl("Cam")->texture, BROWSER_SELECTED_TEX);
}

TEST_F(GarageTest, BackStandsBelowTheLastEntryOfEveryLineup) {
    open(MODE_GARAGE);
    for (const CategoryGroup& g : browserCategoryTree(false)) {
        SCOPED_TRACE(g.parent);
        ASSERT_TRUE(tap(g.parent));
        const ScreenControlValues* back = platform.screenControl("back");
        const ScreenControlValues* last = platform.screenControl(g.children.back());
        ASSERT_NE(back, nullptr);
        EXPECT_GE(back->drawTop, last->drawBottom);  // no overlap
        const double centre = (back->drawTop + back->drawBottom) / 2;
        // A lineup of six entries needs the lower place, centred at 680; any other size uses 620.
        EXPECT_DOUBLE_EQ(centre, g.children.size() == 6 ? 680 : 620);
        // Returns to the top level, where the next parent can be tapped.
        ASSERT_TRUE(tap("back"));
    }
}

TEST_F(GarageTest, BackKeyLeavesForTheMainMenuAfterSaving) {
    open(MODE_GARAGE);
    platform.clearEvents();
    platform.setSpecialKey(SPECIAL_KEY_BACK);
    frame();
    EXPECT_EQ(game->mode(), MODE_MAINMENU);
    EXPECT_FALSE(garage().shown());
    EXPECT_NE(std::find(platform.events().begin(), platform.events().end(), "save"),
              platform.events().end());
    EXPECT_EQ(platform.screenControl("action"), nullptr);
    // The spin goes on from where it stopped at the next visit.
    const double spin = garage().carousel().itemSpin;
    open(MODE_GARAGE);
    // The expected gain is 15.0 / 60 = 0.25 on top of the old value, so a spin restarted from zero
    // would fail unless it had stopped at zero.
    EXPECT_NEAR(garage().carousel().itemSpin, spin + 15.0 / 60, 1e-9);
}

TEST_F(GarageTest, LayoutFollowsTheViewport) {
    // Twice the 1280 wide layout, so positions double: Engine's centre at 145, 235 is expected at
    // 290, 470.
    platform.setViewport(2560, 1536);
    open(MODE_GARAGE);
    const ScreenControlValues* engine = platform.screenControl("Engine");
    ASSERT_NE(engine, nullptr);
    EXPECT_DOUBLE_EQ((engine->drawLeft + engine->drawRight) / 2, 145 * 2);
    EXPECT_DOUBLE_EQ((engine->drawTop + engine->drawBottom) / 2, (75 + 80 * 2) * 2);
    // Without this flag the test would pass even if no piece of the tractor were drawn, as the
    // loop would check nothing.
    bool confined = false;
    for (const auto& m : platform.models()) {
        if (m.model != "Tractors/RedEye.bai") continue;
        ASSERT_TRUE(m.confinedTo.has_value());
        EXPECT_EQ(*m.confinedTo, (std::array<double, 4>{880, 300, 800, 700}));
        confined = true;
    }
    EXPECT_TRUE(confined);
    // The background covers the whole screen at its own proportions.
    const HeadlessPlatform::DrawnQuad* back = platform.findQuad(MENU_BACKGROUND_TEX);
    ASSERT_NE(back, nullptr);
    const Size art = *platform.loadedTextureSize(MENU_BACKGROUND_TEX);
    EXPECT_GE(back->width, 2560);
    EXPECT_GE(back->height, 1536);
    EXPECT_DOUBLE_EQ(back->width / back->height, art.width / art.height);
    // One side must fit exactly, so the picture is no larger than covering needs. Square art, for
    // example, would be drawn 2560 by 2560: the width fits and the height runs past 1536.
    EXPECT_TRUE(back->width == 2560 || back->height == 1536);
}

}  // namespace
}  // namespace tg
