// A new player's first evening, played through the real game on the
// headless platform the way a player would: taps on what is on screen,
// frames in between, nothing set behind the game's back. Then the game is
// started again from the same storage directory and everything must be as
// it was left.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "base/number_text.h"
#include "common/scratch_directory.h"
#include "data/catalogue.h"
#include "data/player_record.h"
#include "data/race_info.h"
#include "headless/headless_platform.h"
#include "headless/host_loop.h"
#include "screens/main_menu.h"
#include "screens/race_selection.h"
#include "shell/game.h"
#include "support/game_fixture.h"
#include "ui/layout.h"
#include "ui/touch_control.h"

namespace tg {
namespace {

inline constexpr double FIRST_EVENING = 1700000000;  // seconds
inline constexpr double NEXT_MORNING = FIRST_EVENING + 1800;
inline constexpr double FRAME = 1.0 / 60;
// The navigation row: 189 by 62 art at 0.65, from x 30, 10 apart, its lower
// edge 30 above the bottom of an 800-high frame.
inline constexpr double NAV_WIDTH = 189 * 0.65;
inline constexpr double NAV_HEIGHT = 62 * 0.65;

// One run of the game, from boot to the end of the session.
class Session {
public:
    Session(const std::string& storage, double clock) : platform(storage) {
        platform.setClock(clock);
        game = startGame(platform);
    }

    void frame() { runFrame(platform, *game, FRAME); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    void tapAt(double x, double y) { tapLayoutPoint(platform, *game, x, y); }
    void tap(const UIButton& b) { tapButton(platform, *game, b); }
    void tapNavigation(int slot) {
        tapAt(30 + slot * (NAV_WIDTH + 10) + NAV_WIDTH / 2, 800 - 30 - NAV_HEIGHT / 2);
        frames(2);
    }
    // A tap in the middle of a control on screen, then time for its press
    // look and any slide to finish.
    void tapControl(const std::string& name) {
        const ScreenControlValues* c = platform.screenControl(name);
        ASSERT_NE(c, nullptr) << "no control " << name << " on screen";
        ASSERT_TRUE(c->interactive) << name << " does not take a touch";
        const double x = (c->touchLeft + c->touchRight) / 2;
        const double y = (c->touchTop + c->touchBottom) / 2;
        platform.pointerDown(0, x, y);
        frame();
        platform.pointerUp(0, x, y);
        frames(20);
    }
    std::string label(const std::string& control) {
        const ScreenControlValues* c = platform.screenControl(control);
        return c != nullptr ? c->label : "<none>";
    }
    bool drewText(const std::string& text) { return platform.findText(text) != nullptr; }
    void tapMenuButton(const std::string& eventName) {
        const MenuButton* b = dynamic_cast<MainMenu&>(*game->mainMenuModule()).button(eventName);
        ASSERT_NE(b, nullptr);
        tapAt(b->finalX, b->midY);
        frames(2);
    }
    RaceSelection& selection() {
        return dynamic_cast<RaceSelection&>(*game->raceSelectionModule());
    }
    // On the pull selection: the Hot Farm class, then time for its events to
    // slide in.
    void openHotFarmEvents() {
        tap(*selection().raceClassButtons()[2].button);
        frames(25);
    }

    HeadlessPlatform platform;
    std::unique_ptr<Game> game;
};

double priceOf(const std::string& category, const std::string& name) {
    const Item* item = catalogue().find(category, name);
    return item != nullptr ? item->price : -1;
}

double cheapest(const std::string& category) {
    double best = 1e9;
    for (const std::string& n : catalogue().itemNames(category))
        best = std::min(best, priceOf(category, n));
    return best;
}

class NewPlayer : public ::testing::Test {
protected:
    // The garage shows the tractor's intercooler as installed.
    void expectInstalledInGarage(Session& s, const std::string& part) {
        ASSERT_EQ(s.game->mode(), MODE_GARAGE);
        s.frames(10);
        s.tapControl("Turbo");
        s.tapControl("Intercooler");
        EXPECT_EQ(s.label("action"), "Installed");
        EXPECT_FALSE(s.platform.screenControl("action")->interactive);
        EXPECT_TRUE(s.drewText(part));
    }

    ScratchDirectory storage;
};

TEST_F(NewPlayer, BuysATractorAndAPartFillsUpWinsAnEventAndFindsItAllAgainNextTime) {
    Value leftBehind;
    std::string tractor;
    const std::string part = "Air-to-Air Intercooler";
    const RaceLevel* event = raceInfo().level("Hot Farm", 1);
    ASSERT_NE(event, nullptr);
    {
        Session s(storage.path(), FIRST_EVENING);
        s.frames(30);
        EXPECT_DOUBLE_EQ(s.game->record.money(), 600);

        // No tractor yet: the pull selection is refused.
        s.tapMenuButton("Race");
        EXPECT_EQ(s.game->mode(), MODE_MAINMENU);
        ASSERT_FALSE(s.platform.messageBoxes().empty());
        EXPECT_EQ(s.platform.messageBoxes().back().first, "Notice");

        // The shop: the first Hot Farm tractor on show, bought, selected.
        s.tapMenuButton("Shop");
        ASSERT_EQ(s.game->mode(), MODE_SHOP);
        s.frames(10);
        s.tapControl("Tractors");
        s.tapControl("Hot Farm");
        EXPECT_EQ(s.label("action"), "Buy");
        s.tapControl("action");
        tractor = s.game->record.selectedCar();
        ASSERT_FALSE(tractor.empty());
        ASSERT_NE(catalogue().tractor(tractor), nullptr);
        EXPECT_EQ(catalogue().tractor(tractor)->carClass, "Hot Farm");
        EXPECT_DOUBLE_EQ(priceOf("Tractors", tractor), cheapest("Hot Farm"));
        EXPECT_EQ(s.label("action"), "Selected");
        double balance = 600 - priceOf("Tractors", tractor);
        EXPECT_DOUBLE_EQ(s.game->record.money(), balance);

        // A part for it: bought, then installed at once.
        s.tapControl("back");
        s.tapControl("Turbo");
        s.tapControl("Intercooler");
        ASSERT_TRUE(s.drewText(part)) << "the cheapest intercooler is expected first";
        EXPECT_EQ(s.label("action"), "Buy");
        s.tapControl("action");
        balance -= priceOf("Intercooler", part);
        EXPECT_DOUBLE_EQ(s.game->record.money(), balance);
        EXPECT_EQ(s.label("action"), "Install!");
        s.tapControl("action");
        EXPECT_EQ(s.label("action"), "Installed");
        EXPECT_EQ(s.game->record.installedPart(tractor, "Intercooler"), part);

        // The garage agrees.
        s.tapNavigation(2);
        expectInstalledInGarage(s, part);

        // The service screen: a tank of the cheapest diesel.
        s.tapNavigation(1);
        ASSERT_EQ(s.game->mode(), MODE_SERVICE);
        s.tapControl("Gas");
        EXPECT_EQ(s.label("action"), "Buy");
        s.tapControl("action");
        balance -= cheapest("Gas");
        EXPECT_DOUBLE_EQ(s.game->record.money(), balance);

        // Back to the menu, into the pull selection, the first Hot Farm event.
        s.tapNavigation(0);
        ASSERT_EQ(s.game->mode(), MODE_MAINMENU);
        s.frames(20);
        s.tapMenuButton("Race");
        ASSERT_EQ(s.game->mode(), MODE_RACESELECTION);
        s.openHotFarmEvents();
        const UIButton& first = *s.selection().raceButtons()[0].button;
        EXPECT_EQ(first.label, event->title);
        s.tap(first);
        ASSERT_NE(s.selection().raceSelectionDialog(), nullptr);
        s.frame();
        EXPECT_TRUE(s.drewText("Cost: " + std::to_string(event->Cost)));
        EXPECT_TRUE(s.drewText("Best Pull: "));

        // "Pull", full throttle until the tractor has stopped for good.
        s.tapAt(780, 550);
        ASSERT_EQ(s.game->mode(), MODE_RACE);
        balance -= event->Cost;
        EXPECT_DOUBLE_EQ(s.game->record.money(), balance);
        s.frame();
        s.platform.pointerDown(0, 100, 140);
        for (int i = 0; i < 60 * 60 && s.platform.screenControl("skip") == nullptr; ++i) s.frame();
        ASSERT_NE(s.platform.screenControl("skip"), nullptr) << "the pull never finished";
        s.platform.pointerUp(0, 100, 140);
        s.frame();

        // The pull is judged and paid before the replay.
        const Value* result = s.game->record.resultRecord("Hot Farm", 1);
        ASSERT_NE(result, nullptr);
        ASSERT_EQ(result->get("status").asString(), "complete") << "the event was lost";
        const double feet = result->get("besttime").asNumber();
        EXPECT_GE(feet, event->goal);
        EXPECT_EQ(result->get("bestvehicle").asString(), tractor);
        balance += event->Payout;
        EXPECT_DOUBLE_EQ(s.game->record.money(), balance);

        // Skip the replay, count in the board, and leave it.
        s.tapControl("skip");
        for (int i = 0; i < 600 && s.platform.screenControl("exitPostRace") == nullptr; ++i) {
            s.frame();
        }
        for (int i = 0; i < 3 && s.game->mode() == MODE_RACE; ++i) s.tapAt(640, 300);
        ASSERT_EQ(s.game->mode(), MODE_RACESELECTION);
        EXPECT_DOUBLE_EQ(s.game->record.money(), balance);

        // The trophy is on the event, and the dialog shows the pull. (The
        // screen made its buttons anew when it was shown again.)
        s.openHotFarmEvents();
        EXPECT_TRUE(s.selection().raceButtons()[0].button->badge);
        const UIButton& firstAgain = *s.selection().raceButtons()[0].button;
        s.tap(firstAgain);
        s.frame();
        EXPECT_TRUE(s.drewText("Best Pull: " + formatFeet(feet)));
        EXPECT_TRUE(s.drewText("Best Vehicle: " + tractor));
        s.tapAt(500, 550);  // "Back": nothing charged
        EXPECT_DOUBLE_EQ(s.game->record.money(), balance);

        // Leave for the menu (which saves) and close the game there.
        s.platform.setSpecialKey(SPECIAL_KEY_BACK);
        s.frame();
        s.platform.setSpecialKey(SPECIAL_KEY_BACK);
        s.frame();
        ASSERT_EQ(s.game->mode(), MODE_MAINMENU);
        s.platform.setSpecialKey(SPECIAL_KEY_BACK);
        s.frame();
        EXPECT_TRUE(s.platform.quitRequested());

        // What the save file holds is what the next start must find.
        PlayerRecord onDisk;
        onDisk.load(s.platform);
        EXPECT_DOUBLE_EQ(onDisk.money(), balance);
        EXPECT_EQ(onDisk.selectedCar(), tractor);
        EXPECT_EQ(onDisk.installedPart(tractor, "Intercooler"), part);
        ASSERT_NE(onDisk.resultRecord("Hot Farm", 1), nullptr);
        EXPECT_NEAR(onDisk.resultRecord("Hot Farm", 1)->get("besttime").asNumber(), feet,
                    feet * 1e-13);  // 14 significant digits in the file
        leftBehind = onDisk.root;
        // The service fill and the pull: one unit burnt from a full tank.
        const Value& gas = s.game->record.getActiveCarServiceItems()->get("Gas");
        EXPECT_DOUBLE_EQ(gas.get("Diesel").asNumber(),
                         catalogue().findService("Gas", "Diesel")->amount - 1);
    }

    // The next morning, from the same storage directory.
    Session s(storage.path(), NEXT_MORNING);
    EXPECT_EQ(s.game->record.root, leftBehind);
    EXPECT_EQ(s.game->record.selectedCar(), tractor);
    s.frames(30);
    EXPECT_TRUE(s.platform.messageBoxes().empty());  // no gift within the hour

    s.tapMenuButton("Garage");
    expectInstalledInGarage(s, part);
    s.tapNavigation(0);
    s.frames(20);
    s.tapMenuButton("Race");
    ASSERT_EQ(s.game->mode(), MODE_RACESELECTION);
    s.openHotFarmEvents();
    EXPECT_TRUE(s.selection().raceButtons()[0].button->badge);
    EXPECT_FALSE(s.selection().raceButtons()[1].button->badge);
}

}  // namespace
}  // namespace tg
