#include <algorithm>
#include <set>

#include "common/file_store.h"
#include "data/race_info.h"
#include "item_browser_fixture.h"
#include "screens/service.h"

namespace tg {
namespace {

class ShopTest : public ItemBrowserTest {};

// Prices of the carousel's list, in its order.
std::vector<int> pricesOf(const std::string& category, const std::vector<std::string>& names) {
    std::vector<int> prices;
    for (const std::string& n : names) {
        const Item* item = catalogue().find(category, n);
        prices.push_back(item ? item->price : -1);
    }
    return prices;
}

TEST_F(ShopTest, WithoutATractorOnlyTractorsAndPointsRespond) {
    open(MODE_SHOP);
    ASSERT_FALSE(game->record.tractorSelected());
    for (const CategoryGroup& g : browserCategoryTree(true)) {
        const bool expected = g.parent == "Tractors" || g.parent == "Points";
        EXPECT_EQ(responds(g.parent), expected) << g.parent;
        EXPECT_EQ(platform.screenControl(g.parent)->texture,
                  expected ? BROWSER_IDLE_TEX : BROWSER_PRESSED_TEX)
            << g.parent;
    }
    EXPECT_FALSE(shop().getCurrentItem());
    EXPECT_EQ(shop().action().label, "");
    EXPECT_FALSE(responds("action"));
    EXPECT_FALSE(responds("previous"));
    EXPECT_FALSE(responds("next"));
    // Nothing to browse and nothing to do: neither arrows nor an empty bar
    // are drawn, until a class is chosen.
    for (const char* control : {"previous", "next", "action"})
        EXPECT_EQ(platform.screenControl(control)->texture, "") << control;
    openCategory("Tractors", "Hot Farm");
    EXPECT_EQ(platform.screenControl("previous")->texture, ARROW_DISABLED_TEX);
    EXPECT_EQ(platform.screenControl("next")->texture, ARROW_TEX);
    EXPECT_EQ(platform.screenControl("action")->texture, BROWSER_IDLE_TEX);
}

TEST_F(ShopTest, TractorClassesAreListedByPriceWithoutOwnedOnes) {
    record().setMoney(100000);
    open(MODE_SHOP);
    for (const char* carClass : {"Hot Farm", "Super Farm", "Super Stock"}) {
        SCOPED_TRACE(carClass);
        openCategory("Tractors", carClass);
        const std::vector<std::string>& items = shop().carousel().items();
        std::vector<std::string> expected = catalogue().itemNames(carClass);
        EXPECT_EQ(std::multiset<std::string>(items.begin(), items.end()),
                  std::multiset<std::string>(expected.begin(), expected.end()));
        std::vector<int> prices = pricesOf(carClass, items);
        EXPECT_TRUE(std::is_sorted(prices.begin(), prices.end()));
        ASSERT_TRUE(tap("back"));
    }

    // A bought tractor is no longer offered when its class is opened again.
    const std::string first = catalogue().itemNames("Hot Farm").front();
    buyTractor("Hot Farm", first);
    // The list is built when a class is chosen, so choose another one first.
    openCategory("Tractors", "Super Farm");
    ASSERT_TRUE(tap("Hot Farm"));
    const std::vector<std::string>& again = shop().carousel().items();
    EXPECT_EQ(std::count(again.begin(), again.end(), first), 0);
    EXPECT_EQ(again.size(), catalogue().itemNames("Hot Farm").size() - 1);
}

TEST_F(ShopTest, PartListsAreSortedAndLeaveOutWhatTheTractorHas) {
    record().setMoney(100000);
    open(MODE_SHOP);
    buyTractor("Hot Farm", "Red Eye");
    // Something installed and something in the bin under "Cam".
    record().carRecord("Red Eye")->set("Cam", "Street Cam");
    record().root["Parts"]["Red Eye"]["Cam"].set("Race Cam", "Race Cam");

    openCategory("Engine", "Cam");
    EXPECT_EQ(shop().carousel().items(), std::vector<std::string>{"Torque Cam"});
    ASSERT_TRUE(tap("back"));

    for (const CategoryGroup& g : browserCategoryTree(true)) {
        if (g.parent == "Tractors" || g.parent == "Points") continue;
        ASSERT_TRUE(tap(g.parent));
        for (const std::string& child : g.children) {
            if (child == "Cam") continue;
            SCOPED_TRACE(child);
            ASSERT_TRUE(tap(child));
            std::vector<int> prices = pricesOf(child, shop().carousel().items());
            EXPECT_EQ(prices.size(), catalogue().itemNames(child).size());
            EXPECT_TRUE(std::is_sorted(prices.begin(), prices.end()));
            EXPECT_EQ(std::count(prices.begin(), prices.end(), -1), 0);
        }
        ASSERT_TRUE(tap("back"));
    }
}

TEST_F(ShopTest, ShortfallLabelAndNoPurchaseBelowThePrice) {
    record().setMoney(100);
    open(MODE_SHOP);
    openCategory("Tractors", "Hot Farm");
    const Item* item = shop().getCurrentItem();
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->price, 250);
    EXPECT_EQ(shop().action().label, "-150");
    EXPECT_FALSE(responds("action"));
    EXPECT_EQ(platform.screenControl("action")->label, "-150");
    EXPECT_EQ(platform.screenControl("action")->texture,
              "ui/RaceSelection/RaceSelectionPressed.png");
    EXPECT_FALSE(tap("action"));
    EXPECT_EQ(record().money(), 100);
    EXPECT_TRUE(record().cars().entries().empty());
}

TEST_F(ShopTest, BuyLooksAtTheBalanceWhenItCharges) {
    record().setMoney(300);
    open(MODE_SHOP);
    openCategory("Tractors", "Hot Farm");
    ASSERT_EQ(shop().action().label, "Buy");  // 250 points
    record().setMoney(100);                   // spent while the caption still read "Buy"
    platform.clearEvents();
    ASSERT_TRUE(tap("action"));
    EXPECT_EQ(record().money(), 100);
    EXPECT_TRUE(record().cars().entries().empty());
    EXPECT_EQ(std::count(platform.events().begin(), platform.events().end(),
                         "sound sound/cash_register.ogg"),
              0);
    EXPECT_EQ(shop().action().label, "-150");
}

TEST_F(ShopTest, FirstTractorBoughtIsSelectedAndASecondWaitsForSelect) {
    // The two cheapest Hot Farm tractors, as the shop lists them.
    const int firstPrice = catalogue().tractor("Big Yeller")->price;
    const int secondPrice = catalogue().tractor("Red Eye")->price;
    record().setMoney(firstPrice + secondPrice);
    open(MODE_SHOP);
    openCategory("Tractors", "Hot Farm");
    const std::string first = currentName();
    ASSERT_EQ(first, "Big Yeller");
    ASSERT_EQ(shop().action().label, "Buy");
    ASSERT_TRUE(tap("action"));
    EXPECT_EQ(record().money(), secondPrice);
    EXPECT_EQ(record().selectedCar(), first);
    EXPECT_EQ(shop().action().label, "Selected");
    EXPECT_FALSE(responds("action"));
    // Unavailable, it looks it once its press has run.
    EXPECT_EQ(platform.screenControl("action")->texture,
              "ui/RaceSelection/RaceSelectionPressed.png");
    EXPECT_NE(record().carRecord(first), nullptr);
    EXPECT_NE(record().partsBin(first), nullptr);
    EXPECT_TRUE(record().carRecord(first)->has("serviceItems"));

    // Balance equal to the price buys too, and leaves 0.
    ASSERT_TRUE(tap("next"));
    const std::string second = currentName();
    ASSERT_EQ(second, "Red Eye");
    ASSERT_EQ(shop().action().label, "Buy");
    EXPECT_EQ(platform.screenControl("action")->texture, "ui/RaceSelection/RaceSelectionIdle.png");
    ASSERT_TRUE(tap("action"));
    EXPECT_EQ(record().money(), 0);
    EXPECT_EQ(record().selectedCar(), first);
    EXPECT_EQ(shop().action().label, "Select");

    ASSERT_TRUE(tap("action"));
    EXPECT_EQ(record().selectedCar(), second);
    EXPECT_EQ(shop().action().label, "Selected");
    // Every purchase and the select were saved.
    EXPECT_GE(std::count(platform.events().begin(), platform.events().end(), "save"), 3);

    // Back at the top level the parts groups open up.
    ASSERT_TRUE(tap("back"));
    EXPECT_TRUE(responds("Engine"));
    EXPECT_TRUE(responds("Transmission"));
}

TEST_F(ShopTest, FreePointsOnlyAsksForTheOfferWall) {
    record().setMoney(300);
    open(MODE_SHOP);
    openCategory("Tractors", "Hot Farm");
    ASSERT_TRUE(tap("back"));
    const std::size_t commandsBefore = platform.hostCommands().size();

    ASSERT_TRUE(tap("Points"));
    // "Points" itself is no category: it empties the carousel.
    EXPECT_TRUE(shop().carousel().items().empty());
    ASSERT_TRUE(tap("Free Points"));
    ASSERT_EQ(platform.hostCommands().size(), commandsBefore + 1);
    EXPECT_EQ(platform.hostCommands().back(), "showOfferWall");
    EXPECT_EQ(record().money(), 300);
    EXPECT_EQ(record().selectedCar(), "");
    EXPECT_EQ(shop().categorySelection(), "Points");
    EXPECT_TRUE(shop().carousel().items().empty());
    EXPECT_FALSE(responds("action"));
}

TEST_F(ShopTest, BoughtPartInstallsAndThePreviousOneGoesBackToTheBin) {
    record().setMoney(100000);
    open(MODE_SHOP);
    buyTractor("Hot Farm", "Red Eye");
    openCategory("Engine", "Rods");
    ASSERT_EQ(currentName(), "Forged Rods");
    ASSERT_TRUE(tap("action"));  // buy
    EXPECT_TRUE(record().inBin("Red Eye", "Rods", "Forged Rods"));
    EXPECT_EQ(shop().action().label, "Install!");
    ASSERT_TRUE(tap("action"));  // install
    EXPECT_EQ(record().installedPart("Red Eye", "Rods"), "Forged Rods");
    EXPECT_FALSE(record().inBin("Red Eye", "Rods", "Forged Rods"));
    EXPECT_EQ(shop().action().label, "Installed");
    EXPECT_FALSE(responds("action"));
    const int installSounds = static_cast<int>(
        std::count_if(platform.events().begin(), platform.events().end(), [](const std::string& e) {
            return e == "sound sound/install_1.ogg" || e == "sound sound/install_2.ogg" ||
                   e == "sound sound/install_3.ogg";
        }));
    EXPECT_EQ(installSounds, 1);

    ASSERT_TRUE(tap("next"));
    ASSERT_EQ(currentName(), "Billet Rods");
    ASSERT_TRUE(tap("action"));
    ASSERT_TRUE(tap("action"));
    EXPECT_EQ(record().installedPart("Red Eye", "Rods"), "Billet Rods");
    EXPECT_TRUE(record().inBin("Red Eye", "Rods", "Forged Rods"));

    // The part belongs to Red Eye alone: with another tractor selected it is
    // for sale again.
    ASSERT_TRUE(tap("back"));
    buyTractor("Hot Farm", "Big Yeller");
    record().setSelectedCar("Big Yeller");
    openCategory("Engine", "Rods");
    EXPECT_EQ(shop().carousel().items(), (std::vector<std::string>{"Forged Rods", "Billet Rods"}));
    EXPECT_EQ(shop().action().label, "Buy");
}

TEST_F(ShopTest, BuiltinsAreTheTractorsFromItsPurchase) {
    record().setMoney(1000);
    open(MODE_SHOP);
    buyTractor("Hot Farm", "Bad Oomen");  // the first tractor: selected by the purchase
    EXPECT_EQ(record().installedPart("Bad Oomen", "Single"), "BatMoWheel");
    EXPECT_FALSE(record().inBin("Bad Oomen", "Single", "BatMoWheel"));
    // Never for sale to the tractor that has it, and the event that asks for it takes it.
    openCategory("Turbo", "Single");
    const std::vector<std::string>& items = shop().carousel().items();
    EXPECT_EQ(std::count(items.begin(), items.end(), "BatMoWheel"), 0);
    EXPECT_TRUE(checkRaceEntry("Hot Farm", 9, record()).passed);
    EXPECT_EQ(raceInfo().level("Hot Farm", 9)->title, "Batmowheel Pull");
    EXPECT_EQ(record().money(), 700);  // the tractor's price and nothing more

    // A second application puts the installed builtin into the bin as well,
    // and it still reads "Installed" in the garage.
    open(MODE_GARAGE);
    EXPECT_TRUE(record().inBin("Bad Oomen", "Single", "BatMoWheel"));
    openCategory("Turbo", "Single");
    EXPECT_EQ(garage().carousel().items(), std::vector<std::string>{"BatMoWheel"});
    EXPECT_EQ(garage().action().label, "Installed");
}

TEST_F(ShopTest, PowerChartShowsTheChangeOverTheInstalledPart) {
    record().setMoney(100000);
    open(MODE_SHOP);
    buyTractor("Hot Farm", "Red Eye");
    record().carRecord("Red Eye")->set("Cam", "Street Cam");  // 3, 3, 2
    openCategory("Engine", "Cam");
    ASSERT_EQ(currentName(), "Torque Cam");  // 5, 2, -1
    const PowerBars bars = shop().powerBars(*catalogue().findPart("Cam", "Torque Cam"));
    EXPECT_EQ(bars.low, 2);
    EXPECT_EQ(bars.mid, -1);
    EXPECT_EQ(bars.high, -3);

    frame();
    std::vector<HeadlessPlatform::DrawnQuad> ups, downs;
    const HeadlessPlatform::DrawnQuad* chart = nullptr;
    for (const auto& q : platform.quads()) {
        if (q.texture == HP_INCREASE_TEX) ups.push_back(q);
        if (q.texture == HP_DECREASE_TEX) downs.push_back(q);
        if (q.texture == HP_CHART_TEX) chart = &q;
    }
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(ups.size(), 1u);
    ASSERT_EQ(downs.size(), 2u);
    // The low bar stands above the line, 16 units high; the others hang below.
    EXPECT_DOUBLE_EQ(ups[0].height, 16);
    EXPECT_DOUBLE_EQ(ups[0].cy + ups[0].height / 2, chart->cy - 5);
    EXPECT_DOUBLE_EQ(ups[0].cx, chart->cx - 89);
    EXPECT_DOUBLE_EQ(downs[0].cy - downs[0].height / 2, chart->cy + 5);
    EXPECT_DOUBLE_EQ(downs[1].height, 24);
    EXPECT_DOUBLE_EQ(downs[1].cx, chart->cx - 89 + 170);

    // Without a reference part the chart is the part's own curve.
    record().carRecord("Red Eye")->erase("Cam");
    const PowerBars own = shop().powerBars(*catalogue().findPart("Cam", "Race Cam"));
    EXPECT_EQ(own.low, -3);
    EXPECT_EQ(own.high, 9);
}

TEST_F(ShopTest, CostLineOnlyForWhatCanBeBought) {
    record().setMoney(100000);
    open(MODE_SHOP);
    buyTractor("Hot Farm", "Red Eye");
    openCategory("Fuel", "Pump");
    frame();
    EXPECT_NE(platform.findText("Cost: 90"), nullptr);
    ASSERT_TRUE(tap("action"));
    frame();
    EXPECT_EQ(platform.findText("Cost: 90"), nullptr);  // owned now
    EXPECT_NE(platform.findText("Single Pump"), nullptr);
}

TEST_F(ShopTest, CarouselSlideAndArrowsAtTheEndsOfAList) {
    record().setMoney(100000);
    open(MODE_SHOP);
    buyTractor("Hot Farm", "Red Eye");
    openCategory("Engine", "Rods");  // Forged Rods, Billet Rods: both Rods.png, 300 x 218
    ASSERT_EQ(shop().carousel().items().size(), 2u);
    EXPECT_FALSE(responds("previous"));
    EXPECT_TRUE(responds("next"));
    auto picture = [&]() -> const HeadlessPlatform::DrawnQuad* {
        for (const auto& q : platform.quads()) {
            if (q.texture == "Menu System/Parts/Rods.png" && !q.background && q.opacity > 0.5) {
                return &q;
            }
        }
        return nullptr;
    };
    ASSERT_NE(picture(), nullptr);
    EXPECT_DOUBLE_EQ(picture()->width, 240);  // fits the 300 box: 0.8 of its own size
    EXPECT_DOUBLE_EQ(picture()->cy, 290 + 70);

    const ScreenControlValues* next = platform.screenControl("next");
    const double x = (next->drawLeft + next->drawRight) / 2;
    const double y = (next->drawTop + next->drawBottom) / 2;
    platform.pointerDown(0, x, y);
    platform.pointerUp(0, x, y);
    frame();
    // One frame into the slide: the new picture comes in small and faint
    // from just inside the next arrow; the old one shrinks and fades.
    const double t = 4.0 / 60;
    const HeadlessPlatform::DrawnQuad* incoming = nullptr;
    const HeadlessPlatform::DrawnQuad* outgoing = nullptr;
    for (const auto& q : platform.quads()) {
        if (q.texture != "Menu System/Parts/Rods.png") continue;
        (q.opacity < 0.5 ? incoming : outgoing) = &q;
    }
    ASSERT_NE(incoming, nullptr);
    ASSERT_NE(outgoing, nullptr);
    EXPECT_NEAR(incoming->opacity, t, 1e-9);
    EXPECT_NEAR(incoming->width, (225 + 75 * t) * 0.8, 1e-9);
    EXPECT_NEAR(incoming->cx, 800 + (640 - 800) * t, 1e-9);
    EXPECT_NEAR(outgoing->opacity, 1 - t, 1e-9);
    EXPECT_NEAR(outgoing->cx, 640 + (480 - 640) * t, 1e-9);

    // At the last item the next arrow keeps its pressed look until the press
    // ends, then turns unavailable.
    EXPECT_EQ(currentName(), "Billet Rods");
    EXPECT_EQ(platform.screenControl("next")->texture, ARROW_PRESSED_TEX);
    frames(5);
    EXPECT_EQ(platform.screenControl("next")->texture, ARROW_PRESSED_TEX);
    frames(15);
    EXPECT_EQ(platform.screenControl("next")->texture, ARROW_DISABLED_TEX);
    EXPECT_FALSE(responds("next"));
    EXPECT_TRUE(responds("previous"));
    ASSERT_NE(picture(), nullptr);
    EXPECT_DOUBLE_EQ(picture()->cx, 640);

    // Choosing the same category again keeps the place in the list.
    ASSERT_TRUE(tap("Rods"));
    EXPECT_EQ(currentName(), "Billet Rods");
}

// The nitrous kit is in the catalogue for the tractor model and the pull
// simulator, but no screen sells it or fills its tank; the README must not
// promise the player otherwise.
TEST(ScreenOffers, NoScreenSellsOrFillsNitrousAndTheReadmeSaysSo) {
    ASSERT_NE(catalogue().findPart("Nitrous", "Nitrous Kit"), nullptr);
    for (bool shop : {true, false})
        for (const CategoryGroup& g : browserCategoryTree(shop))
            for (const std::string& category : g.children)
                EXPECT_NE(category, "Nitrous") << (shop ? "shop " : "garage ") << g.parent;
    for (const ServiceCategory& c : SERVICE_CATEGORIES) EXPECT_STRNE(c.name, "Nitrous");

    const std::optional<std::string> readme = readWholeFile(TG_README_PATH);
    ASSERT_TRUE(readme.has_value());
    const std::size_t button = readme->find("**NOS**");
    ASSERT_NE(button, std::string::npos);
    const std::size_t start = readme->rfind("\n\n", button);
    const std::string paragraph = readme->substr(start, readme->find("\n\n", button) - start);
    EXPECT_NE(paragraph.find("no screen sells the kit or fills the tank"), std::string::npos)
        << paragraph;
}

}  // namespace
}  // namespace tg
