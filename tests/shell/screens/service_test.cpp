/*
 * Drives the service screen through a headless platform and checks what a player would see and
 * what the save keeps. The screen tests go through openWith, which stores a prepared save, starts
 * the game and enters from the main menu. They then tap controls, let frames run, and read back
 * control values, drawn quads, recorded events and the player record. A press changes its button
 * at once, but the look that follows it appears only after some frames, so the choice between
 * tapControl and tapAndSettle matters. Tests that open the screen several times drop the game at
 * the end of each pass.
 */
#include "menus_fixture.h"

namespace tg {
namespace {

class ServiceTest : public MenusTest {
protected:
    // The service screen opened from the main menu for `tractor`, with
    // `edit` applied to the save first.
    template <typename Edit>
    void openWith(const std::string& tractor, Edit edit) {
        // The save has to be stored before start(). The edit runs last, so it can override the
        // default vehicle or the selection made just before it.
        writeSave([&](PlayerRecord& r) {
            r.cars().set(tractor, defaultVehicleSave());
            r.setSelectedCar(tractor);
            edit(r);
        });
        start();
        menu().screenControlPointerUp("Service", 0, 0);
        // A failing ASSERT in a helper leaves only that helper, so the calling test still runs on
        // and may report follow-up failures.
        ASSERT_EQ(game->mode(), MODE_SERVICE);
    }
    // With no edit the balance stays at what writeSave provides, and the buying test counts on
    // that being 600.
    void openWith(const std::string& tractor) {
        openWith(tractor, [](PlayerRecord&) {});
    }
    // Taps a control and lets its 0.25 s press run out.
    void tapAndSettle(const std::string& name) {
        ASSERT_TRUE(tapControl(name)) << name;
        // Twenty frames must outlast the press. Tests that look at the pressed picture call
        // tapControl alone and run their frames later.
        frames(20);
    }
    const ScreenControlValues& control(const std::string& name) {
        // The function returns a reference, so a missing control needs an object that outlives the
        // call. The test is then marked as failed but goes on with default values instead of
        // dereferencing null.
        static const ScreenControlValues none;
        const ScreenControlValues* c = platform.screenControl(name);
        EXPECT_NE(c, nullptr) << name;
        return c != nullptr ? *c : none;
    }
    // Moves the carousel onto the item of that name.
    void showItem(const std::string& name) {
        // It only steps forward, so the wanted item must not lie before the current one, and a
        // category must already be chosen because currentName() is dereferenced. The limit of 10
        // steps turns an unknown name into a failed assertion rather than an endless loop.
        for (int i = 0; i < 10 && *service().carousel().currentName() != name; ++i) {
            tapAndSettle(NEXT_NAME);
        }
        ASSERT_EQ(*service().carousel().currentName(), name);
    }
    static std::vector<std::string> byPrice(const std::string& category) {
        std::vector<std::string> names = catalogue().itemNames(category);
        // Stable, so items of equal price keep their catalogue order: prices 10, 5, 10 become 5,
        // then the first 10, then the second. The result is compared element by element with the
        // carousel, so ties matter.
        std::stable_sort(names.begin(), names.end(), [&](const auto& a, const auto& b) {
            return catalogue().find(category, a)->price < catalogue().find(category, b)->price;
        });
        return names;
    }
};

TEST_F(ServiceTest, OpensWithItsCategoriesAndNothingChosen) {
    openWith("Red Eye");
    EXPECT_EQ(control("Gas").label, "Diesel");
    EXPECT_EQ(control("Engine Oil").label, "Engine Oil");
    EXPECT_EQ(control("Gear Oil").label, "Gear Oil");
    EXPECT_EQ(control(SERVICE_EXIT).texture, QUIT_GAME_TEX);  // its picture says what it does
    EXPECT_EQ(control("Gas").texture, "ui/RaceSelection/RaceSelectionIdle.png");
    EXPECT_EQ(control(ACTION_NAME).label, "");
    EXPECT_FALSE(control(ACTION_NAME).interactive);
    // Nothing to browse yet: no arrows at all, not even greyed ones.
    for (int n = 0; n < 30; ++n) {
        // The checks come before frame(), so the first pass sees the screen as openWith left it
        // and the later ones catch an update that would bring the arrows up.
        EXPECT_FALSE(control(NEXT_NAME).interactive);
        EXPECT_FALSE(control(PREVIOUS_NAME).interactive);
        EXPECT_EQ(control(NEXT_NAME).texture, "");
        EXPECT_EQ(control(PREVIOUS_NAME).texture, "");
        frame();
    }
    EXPECT_EQ(service().categorySelection(), std::nullopt);
    EXPECT_EQ(service().currentItem(), nullptr);
    // A category brings them.
    tapAndSettle("Gas");
    EXPECT_NE(control(NEXT_NAME).texture, "");
    EXPECT_NE(control(PREVIOUS_NAME).texture, "");
}

TEST_F(ServiceTest, ACategoryListsAllItsItemsCheapestFirstWithTheArrowsFollowing) {
    openWith("Red Eye");
    for (const char* category : {"Gas", "Engine Oil", "Gear Oil"}) {
        SCOPED_TRACE(category);
        tapAndSettle(category);
        EXPECT_EQ(service().categorySelection(), std::optional<std::string>(category));
        const std::vector<std::string> expected = byPrice(category);
        ASSERT_EQ(service().carousel().items(), expected);
        // The carousel index counts from 1, so the last item's index equals the number of items.
        EXPECT_EQ(service().carousel().index(), std::optional<int>(1));
        // A category with a single item has nowhere to go and keeps even the forward arrow off.
        EXPECT_EQ(control(NEXT_NAME).interactive, expected.size() > 1);
        EXPECT_FALSE(control(PREVIOUS_NAME).interactive);
        // Holds because the starting balance covers the cheapest item of each category.
        EXPECT_EQ(control(ACTION_NAME).label, "Buy");
        EXPECT_TRUE(control(ACTION_NAME).interactive);
    }
    // Through the list and back.
    tapAndSettle("Gas");
    const std::size_t count = service().carousel().items().size();
    // Starts at 1 because the first item is already showing: with 4 items, 3 taps lead from index
    // 1 to 4.
    for (std::size_t i = 1; i < count; ++i) tapAndSettle(NEXT_NAME);
    EXPECT_EQ(service().carousel().index(), std::optional<int>(static_cast<int>(count)));
    EXPECT_FALSE(control(NEXT_NAME).interactive);
    EXPECT_TRUE(control(PREVIOUS_NAME).interactive);
    tapAndSettle(PREVIOUS_NAME);
    EXPECT_EQ(service().carousel().index(), std::optional<int>(static_cast<int>(count) - 1));
}

TEST_F(ServiceTest, TheChosenCategoryTurnsGoldOnceItsPressHasRun) {
    openWith("Red Eye");
    ASSERT_TRUE(tapControl("Gas"));
    // No frame has been run by the test since the tap, so the button still shows its press and not
    // yet the gold.
    EXPECT_EQ(control("Gas").texture, "ui/RaceSelection/RaceSelectionPressed.png");
    frames(20);
    EXPECT_EQ(control("Gas").texture, BUTTON_GOLD_TEX);

    // A second choice while the first is still pressed: only one turns gold.
    tapAndSettle("Engine Oil");
    // The two presses start one frame apart and overlap. The later choice, Gas, must win, and both
    // the formerly gold Engine Oil and the briefly pressed Gear Oil must fall back to idle.
    ASSERT_TRUE(tapControl("Gear Oil"));
    frame();
    ASSERT_TRUE(tapControl("Gas"));
    frames(20);
    EXPECT_EQ(control("Gas").texture, BUTTON_GOLD_TEX);
    EXPECT_EQ(control("Engine Oil").texture, "ui/RaceSelection/RaceSelectionIdle.png");
    EXPECT_EQ(control("Gear Oil").texture, "ui/RaceSelection/RaceSelectionIdle.png");
}

TEST_F(ServiceTest, TheGoldCategoryKeepsTheSizeOfTheOthers) {
    openWith("Red Eye");
    // Measures the drawn rectangle and returns plain numbers, so the idle size stays fixed while
    // the controls change later.
    auto size = [&](const std::string& name) {
        const ScreenControlValues& c = control(name);
        return std::pair<double, double>{c.drawRight - c.drawLeft, c.drawBottom - c.drawTop};
    };
    const auto idle = size("Engine Oil");
    // With a size of zero the comparisons below could pass without showing anything.
    ASSERT_GT(idle.first, 0);
    tapAndSettle("Gas");
    ASSERT_EQ(control("Gas").texture, BUTTON_GOLD_TEX);
    EXPECT_NEAR(size("Gas").first, idle.first, 1e-9);
    EXPECT_NEAR(size("Gas").second, idle.second, 1e-9);
    // Pressed again while gold, and after another choice: the usual size throughout.
    ASSERT_TRUE(tapControl("Gas"));
    EXPECT_EQ(control("Gas").texture, "ui/RaceSelection/RaceSelectionPressed.png");
    EXPECT_NEAR(size("Gas").first, idle.first, 1e-9);
    frames(20);
    tapAndSettle("Gear Oil");
    EXPECT_EQ(control("Gas").texture, "ui/RaceSelection/RaceSelectionIdle.png");
    EXPECT_NEAR(size("Gas").first, idle.first, 1e-9);
    EXPECT_NEAR(size("Gas").second, idle.second, 1e-9);
    EXPECT_NEAR(size("Gear Oil").second, idle.second, 1e-9);
}

TEST_F(ServiceTest, TheActionButtonShowsTheShortfallUntilThePointsAreThere) {
    // The second cheapest fuel, so the carousel has to move off its first item to reach it.
    const std::string item = byPrice("Gas")[1];
    const double price = catalogue().find("Gas", item)->price;
    struct Case {
        double money;
        const char* label;
        bool available;
    };
    // The caption is balance minus price when that is negative, and a balance equal to the price
    // is enough. At a price of 40, 30 points read "-10", 40 read "Buy" and 39.5 read "-0.5".
    for (const Case& c : {Case{price - 10, "-10", false}, Case{price, "Buy", true},
                          Case{price - 0.5, "-0.5", false}}) {
        SCOPED_TRACE(c.money);
        openWith("Red Eye", [&](PlayerRecord& r) { r.setMoney(c.money); });
        tapAndSettle("Gas");
        showItem(item);
        EXPECT_EQ(control(ACTION_NAME).label, c.label);
        EXPECT_EQ(control(ACTION_NAME).interactive, c.available);
        EXPECT_EQ(service().action().isBuy, c.available);
        game.reset();
    }
}

TEST_F(ServiceTest, BuyingFillsToTheFullAmountAndChargesTheFullPrice) {
    openWith("Red Eye");
    setServiceLevel("Gas", "Diesel", 3);
    tapAndSettle("Gas");
    showItem("Diesel");
    const ServiceItem* diesel = catalogue().findService("Gas", "Diesel");
    ASSERT_NE(diesel, nullptr);
    platform.clearEvents();
    tapAndSettle(ACTION_NAME);
    // A purchase sets the level instead of adding to it: from 3, a full fill of 10 gives 10 and
    // not 13.
    EXPECT_DOUBLE_EQ(serviceLevel("Gas"), diesel->amount);
    EXPECT_DOUBLE_EQ(record().money(), 600 - diesel->price);
    EXPECT_EQ(countEvents("sound sound/cash_register.ogg"), 1);
    EXPECT_EQ(countEvents("save"), 1);
    // Loads a separate record from storage, which shows that the new balance was written and not
    // just changed in memory.
    PlayerRecord saved;
    saved.load(platform);
    EXPECT_DOUBLE_EQ(saved.money(), 600 - diesel->price);

    // Nothing limits how often: a full tank costs the same again.
    tapAndSettle(ACTION_NAME);
    // At 10 points a fill, the balance goes from 600 to 590 and then to 580.
    EXPECT_DOUBLE_EQ(record().money(), 600 - 2 * diesel->price);
}

TEST_F(ServiceTest, BuyLooksAtTheBalanceWhenItCharges) {
    openWith("Red Eye", [](PlayerRecord& r) { r.setMoney(30); });
    tapAndSettle("Gas");
    ASSERT_EQ(service().action().label, "Buy");  // Diesel, 10 points
    setServiceLevel("Gas", "Diesel", 3);
    record().setMoney(4);  // spent while the caption still read "Buy"
    platform.clearEvents();
    // The test runs no frame between lowering the balance and this tap, so the sale has to be
    // refused by the balance itself and not by a caption already updated.
    ASSERT_TRUE(tapControl(ACTION_NAME));
    EXPECT_DOUBLE_EQ(record().money(), 4);
    EXPECT_EQ(serviceLevel("Gas"), 3);
    EXPECT_EQ(countEvents("sound sound/cash_register.ogg"), 0);
    // The refused tap also refreshes the caption: 4 points against a price of 10 leave -6.
    EXPECT_EQ(service().action().label, "-6");
}

TEST_F(ServiceTest, BuyingAnotherOilSwitchesTheTractorToIt) {
    openWith("Red Eye");
    const std::string other = byPrice("Engine Oil").back();
    // The tractor starts on "Regular Oil", so the dearest oil must be a different one for a switch
    // to be visible.
    ASSERT_NE(other, "Regular Oil");
    tapAndSettle("Engine Oil");
    showItem(other);
    tapAndSettle(ACTION_NAME);
    const Value& oil = record().getActiveCarServiceItems()->get("Engine Oil");
    // A category holds its levels keyed by item name. One entry means the new oil replaced the old
    // one instead of joining it.
    ASSERT_EQ(oil.size(), 1u);
    EXPECT_DOUBLE_EQ(oil.get(other).asNumber(),
                     catalogue().findService("Engine Oil", other)->amount);
    EXPECT_FALSE(oil.has("Regular Oil"));
    // The other categories are untouched.
    EXPECT_DOUBLE_EQ(serviceLevel("Gear Oil"), 15);
    EXPECT_DOUBLE_EQ(serviceLevel("Gas"), 10);
}

TEST_F(ServiceTest, OilLightsFollowTheThresholds) {
    const ServiceItem* oil = catalogue().findService("Engine Oil", "Regular Oil");
    ASSERT_NE(oil, nullptr);
    ASSERT_TRUE(oil->oilLevels.has_value());
    const double green = oil->oilLevels->green;
    const double yellow = oil->oilLevels->yellow;
    // Keeps the yellow threshold above zero, so that the empty and negative levels below really
    // belong to red.
    ASSERT_GT(yellow, 0);
    struct Case {
        double level;
        const char* light;
    };
    // Both thresholds are inclusive: a level exactly at green is still green and one exactly at
    // yellow is still yellow, while 0.01 less drops to the next colour.
    const Case cases[] = {
        {green + 1, LIGHT_GREEN_TEX},
        {green, LIGHT_GREEN_TEX},
        {green - 0.01, LIGHT_YELLOW_TEX},
        {yellow, LIGHT_YELLOW_TEX},
        {yellow - 0.01, LIGHT_RED_TEX},
        {0, LIGHT_RED_TEX},
        {-3, LIGHT_RED_TEX},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(oilLightTexture(oil, c.level), c.light) << c.level;
    }
    // Without an item there are no thresholds to compare with, so even a high level shows red.
    EXPECT_STREQ(oilLightTexture(nullptr, green + 1), LIGHT_RED_TEX);
}

TEST_F(ServiceTest, TheScreenDrawsTheLightsAndTheFuelBar) {
    openWith("Red Eye");
    const ServiceItem* gearOil = catalogue().findService("Gear Oil", "Regular Gear Oil");
    ASSERT_NE(gearOil, nullptr);
    // Exactly at the yellow threshold for one oil and below zero for the other, so each colour is
    // drawn once and its height tells which oil it stands for.
    setServiceLevel("Gear Oil", "Regular Gear Oil", gearOil->oilLevels->yellow);
    setServiceLevel("Engine Oil", "Regular Oil", -1);
    setServiceLevel("Gas", "Diesel", 5);  // half of a full fill
    frame();
    // Copies the matching quads, so a result does not depend on the platform's list after a later
    // frame.
    auto quadsOf = [&](const std::string& texture) {
        std::vector<HeadlessPlatform::DrawnQuad> found;
        for (const auto& q : platform.quads()) {
            if (q.texture == texture) found.push_back(q);
        }
        return found;
    };
    auto yellow = quadsOf(LIGHT_YELLOW_TEX);
    auto red = quadsOf(LIGHT_RED_TEX);
    ASSERT_EQ(yellow.size(), 1u);
    ASSERT_EQ(red.size(), 1u);
    EXPECT_DOUBLE_EQ(yellow[0].cy, GEAR_OIL_LIGHT_Y);
    EXPECT_DOUBLE_EQ(red[0].cy, ENGINE_OIL_LIGHT_Y);
    ASSERT_NE(platform.findText("Gear Oil:"), nullptr);
    ASSERT_NE(platform.findText("Engine Oil:"), nullptr);
    ASSERT_NE(platform.findText("FUEL:"), nullptr);
    // Each label ends just before its light or meter, the two oil labels flush.
    auto rightEdge = [&](const char* text) {
        const auto* t = platform.findText(text);
        EXPECT_FALSE(t->centred);
        // The text is not centred, so x is its left edge and adding the measured width gives the
        // right one.
        return t->x + platform.measureText("info", text).width;
    };
    EXPECT_DOUBLE_EQ(rightEdge("Gear Oil:"), rightEdge("Engine Oil:"));
    EXPECT_LT(rightEdge("Gear Oil:"), yellow[0].cx - yellow[0].width / 2);
    // Together with the line above, this keeps the gap between label and light above 0 and below
    // 30 units.
    EXPECT_GT(rightEdge("Gear Oil:"), yellow[0].cx - yellow[0].width / 2 - 30);

    auto frames_ = quadsOf(METER_TEX);
    ASSERT_EQ(frames_.size(), 2u);  // the fuel meter and the empty one below it
    auto bars = quadsOf(METER_LEVEL_TEX);
    ASSERT_EQ(bars.size(), 1u);
    // Relies on the fuel meter being drawn before the empty one.
    const auto& meter = frames_[0];
    const double inner = meter.width * METER_INNER_WIDTH;
    const ServiceItem* diesel = catalogue().findService("Gas", "Diesel");
    ASSERT_NE(diesel, nullptr);
    EXPECT_DOUBLE_EQ(bars[0].width, inner * 5 / diesel->amount);
    // The left edges coincide, so the bar grows to the right from the inner edge of the meter: 5
    // of 10 fills its left half.
    EXPECT_DOUBLE_EQ(bars[0].cx - bars[0].width / 2, meter.cx - inner / 2);

    // Not clamped above a full fill; nothing at all with an empty tank.
    setServiceLevel("Gas", "Diesel", 15);
    frame();
    bars = quadsOf(METER_LEVEL_TEX);
    ASSERT_EQ(bars.size(), 1u);
    // 15 of 10 makes the bar one and a half times the inner width.
    EXPECT_DOUBLE_EQ(bars[0].width, inner * 15 / diesel->amount);
    setServiceLevel("Gas", "Diesel", 0);
    frame();
    EXPECT_TRUE(quadsOf(METER_LEVEL_TEX).empty());
    EXPECT_EQ(quadsOf(METER_TEX).size(), 2u);
}

TEST_F(ServiceTest, TheCurrentItemIsDrawnWithItsNameAndCost) {
    openWith("Red Eye");
    tapAndSettle("Gas");
    const ServiceItem* item = service().currentItem();
    ASSERT_NE(item, nullptr);
    frame();
    EXPECT_NE(platform.findQuad(item->textureName), nullptr);
    EXPECT_NE(platform.findText(item->name), nullptr);
    EXPECT_NE(platform.findText("Cost: " + std::to_string(item->price)), nullptr);
}

TEST_F(ServiceTest, ExitAndTheBackKeySaveAndEndTheProgram) {
    for (bool backKey : {false, true}) {
        SCOPED_TRACE(backKey);
        openWith("Red Eye");
        platform.clearEvents();
        // A quit request left from the first pass would otherwise satisfy the check in the second.
        platform.clearRequests();
        if (backKey) {
            pressBack();
        } else {
            ASSERT_TRUE(tapControl(SERVICE_EXIT));
        }
        EXPECT_TRUE(platform.quitRequested());
        EXPECT_EQ(countEvents("save"), 1);
        EXPECT_TRUE(platform.screenControls().controls().empty());
        EXPECT_EQ(game->mode(), MODE_SERVICE);  // not a return to the menu
        EXPECT_FALSE(service().shown());
        game.reset();
    }
}

// Pixel rectangles of controls, to see which ones share a place.
struct Area {
    double left, top, right, bottom;
};
// Takes the touch rectangle rather than the drawn one, because what counts is where a tap lands.
Area areaOf(const ScreenControlValues& c) {
    return {c.touchLeft, c.touchTop, c.touchRight, c.touchBottom};
}
// The comparisons are strict, so rectangles that only share an edge, such as 0 to 10 and 10 to 20,
// do not overlap.
bool overlap(const Area& a, const Area& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

TEST_F(ServiceTest, ExitStandsWhereNoScreenHasAWayBackAndLooksLikeLeavingTheGame) {
    openWith("Red Eye");
    // Kept as a copy, since the service screen is cleaned up before the other screens are opened.
    const Area exit = areaOf(control(SERVICE_EXIT));
    EXPECT_EQ(control(SERVICE_EXIT).texture, QUIT_GAME_TEX);
    EXPECT_EQ(control(SERVICE_EXIT).label, "");  // the picture carries its words

    // Every way back of the other screens: the navigation row's Back, the
    // garage's and the shop's "back", the pull's exit in both mirrorings.
    std::vector<std::pair<std::string, Area>> waysBack;
    // The row's pictures at their scale measure 122.85 by 40.3, so Back covers x 30 to 152.85 and
    // y 729.7 to 770.
    const double navW = 189 * 0.65, navH = 62 * 0.65;
    waysBack.push_back({"navigation Back", {30, 800 - navH - 30, 30 + navW, 800 - 30}});
    for (Mode mode : {MODE_GARAGE, MODE_SHOP}) {
        game->currentModule()->cleanUp();
        game->setMode(mode);
        frame();
        // Opens a category, so that the "back" control looked up below is on the screen.
        tapControl("Turbo");
        frames(20);
        waysBack.push_back(
            {"back of mode " + std::to_string(modeNumber(mode)), areaOf(control("back"))});
    }
    for (bool swapped : {false, true}) {
        game->currentModule()->cleanUp();
        // Set before the pull starts, so that its controls are laid out in that mirroring.
        game->settings.flippedGauges = swapped;
        game->startPull(PullEntry{});
        frames(2);
        waysBack.push_back({swapped ? "swapped pull exit" : "pull exit", areaOf(control("exit"))});
    }
    for (const auto& [what, area] : waysBack) EXPECT_FALSE(overlap(exit, area)) << what;
}

TEST_F(ServiceTest, NavigationRowLeavesSavingAndRemovesTheControls) {
    const std::pair<std::size_t, Mode> cases[] = {
        {0, MODE_MAINMENU}, {1, MODE_GARAGE}, {2, MODE_SHOP}};
    for (const auto& [slot, mode] : cases) {
        SCOPED_TRACE(modeNumber(mode));
        openWith("Red Eye");
        platform.clearEvents();
        // Slots sit 10 units apart from x 30, at the bottom of the 800-high frame.
        const double width = 189 * 0.65;
        const double height = 62 * 0.65;
        // Taps the middle of the slot by position, not by control name: slot 1 is hit at x
        // 224.275, y 749.85.
        tapAt(30 + slot * (width + 10) + width / 2, 800 - height - 30 + height / 2);
        EXPECT_EQ(game->mode(), mode);
        EXPECT_GE(countEvents("save"), 1);
        // Asks the platform directly, because control() would record a failure for a control that
        // is absent.
        EXPECT_EQ(platform.screenControl("Gas"), nullptr);
        game.reset();
    }
}

}  // namespace
}  // namespace tg
