/*
 * Runs the main menu inside a real game on the headless platform and checks it from outside,
 * through the current mode, message boxes, platform controls, drawn quads and the event log. A
 * test that needs a certain player writes the save first, because a started game works from the
 * record it loaded, then starts the game, lets the buttons slide in and taps them by event name.
 * Where start-up would blur a count, the log is cleared just before the step being checked. Tests
 * with several cases drop the game after a case and build a new one, while the platform object
 * lives on.
 */
#include "menus_fixture.h"
#include "ui/dialogs.h"

namespace tg {
namespace {

inline constexpr const char* IN_THE_GARAGE =
    "You must purchase and select a vehicle in the garage first!";
inline constexpr const char* FROM_THE_SHOP =
    "You must purchase and select a vehicle from the shop first!";

class MainMenuTest : public MenusTest {
protected:
    // Shows the menu and lets its buttons finish sliding in.
    void startSettled() {
        // The order matters: the buttons exist only once the game has started, and they have to be
        // at rest before a test taps them.
        start();
        frames(20);
    }
    void tapMenu(const std::string& eventName) {
        const MenuButton* b = menu().button(eventName);
        // A fatal assertion leaves only this helper, so after an unknown event name the calling
        // test is marked failed but still runs on.
        ASSERT_NE(b, nullptr) << eventName;
        tap(*b->button);
    }
};

// The speed is checked as distance over time: 0.1 s at 2000 units a second is 200 units, so Race
// goes from 0 to 200 and Shop comes the other way, from 1400 to 1200. The two signs show that the
// left and right lists enter from opposite sides.
TEST_F(MainMenuTest, ButtonsSlideInAtTwoThousandUnitsASecondAndStopOnTheirPlace) {
    start();
    const MenuButton* race = menu().button("Race");
    const MenuButton* shop = menu().button("Shop");
    ASSERT_NE(race, nullptr);
    ASSERT_NE(shop, nullptr);
    EXPECT_DOUBLE_EQ(race->midX, 0);
    EXPECT_DOUBLE_EQ(shop->midX, 1400);

    frame(0.1);
    EXPECT_DOUBLE_EQ(race->midX, 200);
    EXPECT_DOUBLE_EQ(shop->midX, 1200);
    // midX is the centre of the button while the control's x is its left edge, so half the width
    // is added before the two are compared.
    EXPECT_DOUBLE_EQ(race->button->x + race->button->width / 2, 200);

    // Without a stop, 0.2 s more would carry Race on to 600 and Shop to 800. Exact equality with
    // finalX below therefore means the slide ends on its place and neither overshoots nor falls
    // short.
    frame(0.2);
    for (const auto* list : {&menu().leftButtons(), &menu().rightButtons()}) {
        for (const MenuButton& b : *list) {
            EXPECT_DOUBLE_EQ(b.midX, b.finalX) << b.eventName;
            EXPECT_DOUBLE_EQ(b.button->x + b.button->width / 2, b.finalX) << b.eventName;
            EXPECT_DOUBLE_EQ(b.button->y + b.button->height / 2, b.midY) << b.eventName;
        }
    }
    // Sizes are the declared art times 1 across and 0.88 down.
    EXPECT_DOUBLE_EQ(race->button->width, 534);
    // Divided by 0.88, 214.72 gives art 244 units high, and the 301.84 of the Garage button gives
    // 343.
    EXPECT_DOUBLE_EQ(race->button->height, 214.72);
    EXPECT_DOUBLE_EQ(menu().button("Garage")->button->height, 301.84);
}

// The save is left fresh, so no tractor is owned or selected. Race sends the player to the garage,
// while Garage and Service send him to the shop, which is why two different texts are expected. A
// refusal leaves the mode at the main menu and adds exactly one box.
TEST_F(MainMenuTest, WithoutATractorOnlyTheShopOpens) {
    struct Case {
        const char* button;
        const char* notice;  // nullptr: the screen opens
        Mode mode;
    };
    const Case cases[] = {
        {"Race", IN_THE_GARAGE, MODE_MAINMENU},
        {"Garage", FROM_THE_SHOP, MODE_MAINMENU},
        {"Service", FROM_THE_SHOP, MODE_MAINMENU},
        {"Shop", nullptr, MODE_SHOP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        startSettled();
        // Boxes are counted from here and not from zero, since the platform outlives the game of
        // the previous case and start-up may show boxes of its own.
        const std::size_t before = platform.messageBoxes().size();
        tapMenu(c.button);
        EXPECT_EQ(game->mode(), c.mode);
        if (c.notice != nullptr) {
            ASSERT_EQ(platform.messageBoxes().size(), before + 1);
            EXPECT_EQ(platform.messageBoxes().back().first, "Notice");
            EXPECT_EQ(platform.messageBoxes().back().second, c.notice);
        } else {
            EXPECT_EQ(platform.messageBoxes().size(), before);
        }
        // The game goes before the log is cleared, so that nothing it reports while closing is
        // left for the next case.
        game.reset();
        platform.clearEvents();
    }
}

TEST_F(MainMenuTest, WithATractorEveryButtonOpensItsScreen) {
    // The tractor must be both owned and selected. It is looked up by class, so the test does not
    // depend on which tractor the catalogue lists first for Hot Farm.
    writeSave([](PlayerRecord& r) {
        r.cars().set(tractorOfClass("Hot Farm"), defaultVehicleSave());
        r.setSelectedCar(tractorOfClass("Hot Farm"));
    });
    const std::pair<const char*, Mode> cases[] = {{"Race", MODE_RACESELECTION},
                                                  {"Garage", MODE_GARAGE},
                                                  {"Service", MODE_SERVICE},
                                                  {"Shop", MODE_SHOP}};
    for (const auto& [button, mode] : cases) {
        SCOPED_TRACE(button);
        startSettled();
        tapMenu(button);
        EXPECT_EQ(game->mode(), mode);
        // No baseline is taken here: not one box may have appeared in this case or the ones before
        // it.
        EXPECT_TRUE(platform.messageBoxes().empty());
        game.reset();
    }
}

TEST_F(MainMenuTest, LeaderboardAsksTheHostAndStays) {
    startSettled();
    tapMenu("OpenFeint");
    EXPECT_EQ(game->mode(), MODE_MAINMENU);
    EXPECT_EQ(platform.hostCommands().back(), "showLeaderboards");
}

// Follows one player through both promotions. The first pays 100 points once (600 to 700) and its
// control vanishes at the tap; the second appears only when the menu chooses again, on closing the
// options overlay, and pays nothing.
TEST_F(MainMenuTest, FacebookPaysOnceThenZanderpopAfterTheNextOptionsVisit) {
    startSettled();
    ASSERT_EQ(menu().promotion(), std::optional<std::string>(FACEBOOK_PROMO));
    ASSERT_NE(platform.screenControl(FACEBOOK_PROMO), nullptr);
    EXPECT_EQ(countEvents("host isAndroid"), 1);

    platform.clearEvents();
    ASSERT_TRUE(tapControl(FACEBOOK_PROMO));
    EXPECT_DOUBLE_EQ(record().money(), 700);
    EXPECT_TRUE(record().flag("likedOnFacebook"));
    EXPECT_EQ(countEvents("host openURL " + game->settings.promotions.promotedPageAddress), 1);
    EXPECT_TRUE(sawBox("Thanks!", "100 points have been added to your account."));
    EXPECT_EQ(countEvents("save"), 1);
    EXPECT_EQ(platform.screenControl(FACEBOOK_PROMO), nullptr);
    // With the control gone there is nothing to tap, so the reward cannot be collected a second
    // time and the balance stays at 700.
    EXPECT_FALSE(tapControl(FACEBOOK_PROMO));
    EXPECT_DOUBLE_EQ(record().money(), 700);

    // Through the options overlay and back: the other promotion.
    tapMenu("Options");
    ASSERT_TRUE(menu().optionsOpen());
    pressBack();
    ASSERT_FALSE(menu().optionsOpen());
    EXPECT_EQ(menu().promotion(), std::optional<std::string>(ZANDERPOP_PROMO));
    EXPECT_EQ(platform.screenControl(FACEBOOK_PROMO), nullptr);

    platform.clearEvents();
    // The thanks box of the first promotion is already in the list, so the second is held against
    // this count to show it adds none.
    const std::size_t boxes = platform.messageBoxes().size();
    ASSERT_TRUE(tapControl(ZANDERPOP_PROMO));
    EXPECT_TRUE(record().flag("zanderpopDownloaded"));
    EXPECT_DOUBLE_EQ(record().money(), 700);
    EXPECT_EQ(countEvents("host openApp " + game->settings.promotions.promotedAppId), 1);
    EXPECT_EQ(countEvents("save"), 1);
    EXPECT_EQ(platform.messageBoxes().size(), boxes);

    // Both used: no control, and the host is not asked.
    tapMenu("Options");
    // Cleared while the overlay is still open, because it is the closing that makes the menu
    // choose a promotion and could put the question to the host.
    platform.clearEvents();
    pressBack();
    EXPECT_EQ(menu().promotion(), std::nullopt);
    EXPECT_EQ(platform.screenControl(ZANDERPOP_PROMO), nullptr);
    EXPECT_EQ(countEvents("host isAndroid"), 0);
}

TEST_F(MainMenuTest, BothPromotionsUsedMeansNoControlAndNoQuestionEvenOnAndroid) {
    writeSave([](PlayerRecord& r) {
        r.setFlag("likedOnFacebook", true);
        r.setFlag("zanderpopDownloaded", true);
    });
    // The host would answer yes if asked, so the zero count below shows that the question is
    // skipped and not merely answered with no.
    platform.setHostReply("isAndroid", "1");
    startSettled();
    EXPECT_EQ(menu().promotion(), std::nullopt);
    EXPECT_EQ(platform.screenControl(FACEBOOK_PROMO), nullptr);
    EXPECT_EQ(platform.screenControl(ZANDERPOP_PROMO), nullptr);
    EXPECT_EQ(countEvents("host isAndroid"), 0);
}

// With one promotion used up there is no choice left for the host's answer to settle, so the menu
// goes straight to the other one.
TEST_F(MainMenuTest, OneUsedPromotionShowsTheOtherWithoutAskingTheHost) {
    writeSave([](PlayerRecord& r) { r.setFlag("zanderpopDownloaded", true); });
    platform.setHostReply("isAndroid", "1");
    startSettled();
    EXPECT_EQ(menu().promotion(), std::optional<std::string>(FACEBOOK_PROMO));
    EXPECT_EQ(countEvents("host isAndroid"), 0);
}

TEST_F(MainMenuTest, OnAndroidAFreshPlayerSeesEitherPromotion) {
    platform.setHostReply("isAndroid", "1");
    bool sawFacebook = false, sawZanderpop = false;
    for (int seed = 0; seed < 40 && !(sawFacebook && sawZanderpop); ++seed) {
        start();
        // Starting the game has already made one choice, before this seed was set. The direct call
        // to makePromoButton afterwards makes the choice again from the known seed; in the other
        // order the seed would have no effect on what is checked.
        game->random.seed(static_cast<std::uint64_t>(seed));
        menu().makePromoButton();
        ASSERT_TRUE(menu().promotion().has_value());
        // The flags gather results over the seeds, and the loop stops as soon as both are set, or
        // fails the test after 40 seeds.
        sawFacebook |= *menu().promotion() == FACEBOOK_PROMO;
        sawZanderpop |= *menu().promotion() == ZANDERPOP_PROMO;
        // One control at a time.
        EXPECT_FALSE(platform.screenControl(FACEBOOK_PROMO) != nullptr &&
                     platform.screenControl(ZANDERPOP_PROMO) != nullptr);
        game.reset();
    }
    EXPECT_TRUE(sawFacebook);
    EXPECT_TRUE(sawZanderpop);
}

TEST_F(MainMenuTest, TheHourlyGiftIsGrantedOnceAfterMoreThanAnHour) {
    // The limit is strict: a gift 3600 seconds old grants nothing, one of 3601 seconds grants 5
    // points, so 600 becomes 605.
    const std::pair<double, bool> cases[] = {{3600, false}, {3601, true}};
    for (const auto& [elapsed, granted] : cases) {
        SCOPED_TRACE(elapsed);
        const std::size_t before = platform.messageBoxes().size();
        // The capture makes a named copy because a structured binding cannot be captured directly
        // in every language standard.
        writeSave([elapsed = elapsed](PlayerRecord& r) {
            r.root.set("lastGiftTime", TEST_CLOCK - elapsed);
        });
        startSettled();
        EXPECT_DOUBLE_EQ(record().money(), granted ? 605 : 600);
        const bool gift =
            platform.messageBoxes().size() == before + 1 &&
            platform.messageBoxes().back() ==
                std::make_pair(std::string("Gift"),
                               std::string("5 points have been added to your account.  "
                                           "Thanks for playing!"));
        EXPECT_EQ(gift, granted);
        // A grant moves the stored time up to the clock, which is what holds back the next gift; a
        // refusal leaves it alone, so the waiting time already passed is not lost.
        EXPECT_DOUBLE_EQ(record().root.get("lastGiftTime").asNumber(),
                         granted ? TEST_CLOCK : TEST_CLOCK - elapsed);

        // A second showing of the menu in the same run grants nothing.
        tapMenu("Shop");
        game->setMode(MODE_MAINMENU);
        frames(20);
        EXPECT_DOUBLE_EQ(record().money(), granted ? 605 : 600);
        EXPECT_EQ(platform.messageBoxes().size(), before + (granted ? 1 : 0));

        // The gift is in the save file.
        PlayerRecord saved;
        // A separate record read back from storage shows what was written, whatever the running
        // game holds in memory.
        saved.load(platform);
        EXPECT_DOUBLE_EQ(saved.money(), granted ? 605 : 600);
        game.reset();
        platform.clearEvents();
    }
}

// One key does two jobs, told apart by whether the overlay is open. The first press must only
// close it and lift modalUp; the second saves once, asks to quit and takes down the screen
// controls.
TEST_F(MainMenuTest, TheBackKeyClosesTheOverlayFirstAndQuitsTheSecondTime) {
    startSettled();
    tapMenu("Options");
    ASSERT_TRUE(menu().optionsOpen());
    EXPECT_TRUE(game->settings.modalUp);
    EXPECT_EQ(platform.screenControl(FACEBOOK_PROMO), nullptr);

    pressBack();
    EXPECT_FALSE(menu().optionsOpen());
    EXPECT_FALSE(game->settings.modalUp);
    EXPECT_FALSE(platform.quitRequested());

    platform.clearEvents();
    pressBack();
    EXPECT_TRUE(platform.quitRequested());
    EXPECT_EQ(countEvents("save"), 1);
    EXPECT_TRUE(platform.screenControls().controls().empty());
}

TEST_F(MainMenuTest, WhileTheOverlayIsOpenTheMenuIgnoresItsButtons) {
    writeSave([](PlayerRecord& r) {
        r.cars().set(tractorOfClass("Hot Farm"), defaultVehicleSave());
        r.setSelectedCar(tractorOfClass("Hot Farm"));
    });
    startSettled();
    tapMenu("Options");
    ASSERT_TRUE(menu().optionsOpen());
    tapMenu("Race");
    EXPECT_EQ(game->mode(), MODE_MAINMENU);
    // A promotion release arriving meanwhile is ignored too.
    menu().screenControlPointerUp(FACEBOOK_PROMO, 0, 0);
    // The promotion's control is gone while the overlay is up, so the release is handed to the
    // menu directly. The balance staying at 600 instead of 700 shows that the menu itself turns it
    // away.
    EXPECT_DOUBLE_EQ(record().money(), 600);

    // Closed again, every button works.
    pressBack();
    tapMenu("Race");
    EXPECT_EQ(game->mode(), MODE_RACESELECTION);
}

TEST_F(MainMenuTest, TheOverlayStartsFromTheStoredSettingsAndWritesThemBack) {
    writeSave([](PlayerRecord& r) {
        r.setFlag("soundEnabled", false);
        r.setFlag("showFPS", true);
    });
    startSettled();
    tapMenu("Options");
    const Options* options = menu().optionsMenu();
    ASSERT_NE(options, nullptr);
    EXPECT_FALSE(options->soundEnabled);
    // Music was not written to the save above, so this is the value the overlay takes when nothing
    // is stored.
    EXPECT_TRUE(options->musicEnabled);
    EXPECT_TRUE(options->showFPS);

    platform.clearEvents();
    // Closing the overlay is what writes the settings back, and it ends the overlay that the
    // options pointer refers to, so the pointer is not used after this.
    pressBack();
    EXPECT_FALSE(record().flag("soundEnabled", true));
    EXPECT_TRUE(record().flag("showFPS"));
    EXPECT_GE(countEvents("save"), 1);
}

TEST_F(MainMenuTest, LogoutAsksTheHostAndKeepsTheOverlayOpen) {
    startSettled();
    tapMenu("Options");
    menu().optionsMenuCallback("logout");
    EXPECT_EQ(platform.hostCommands().back(), "facebookLogout");
    EXPECT_TRUE(menu().optionsOpen());
}

TEST_F(MainMenuTest, DrawsTheLogoAtHalfItsSizeFromItsCornerAndTheBackground) {
    // Set before the game starts. The viewport is twice 1280x768, so the height ratio is 2 and
    // cancels the logo's factor of 0.5.
    platform.setViewport(2560, 1536);
    startSettled();
    const auto* logo = platform.findQuad("ui/BrenwickLOGO.png");
    ASSERT_NE(logo, nullptr);
    EXPECT_DOUBLE_EQ(logo->width, 735);  // 735 x 2 (height ratio) x 0.5
    EXPECT_DOUBLE_EQ(logo->height, 275);
    // A quad is given by its centre, so half the size is taken off to reach the top left corner.
    EXPECT_DOUBLE_EQ(logo->cx - logo->width / 2, 40);
    EXPECT_DOUBLE_EQ(logo->cy - logo->height / 2, 40);
    const auto* background = platform.findQuad("ui/MenuBackground.jpg");
    ASSERT_NE(background, nullptr);
    EXPECT_TRUE(background->background);
    // The whole screen, no dark bars: at least as large as the viewport.
    EXPECT_GE(background->height, 1536);
    EXPECT_GE(background->width, 2560);
}

}  // namespace
}  // namespace tg
