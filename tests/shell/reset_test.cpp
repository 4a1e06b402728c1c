// The reset key from every screen and state: afterwards the game must stand
// exactly where a fresh start stands, with nothing of the old screen alive.

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "data/catalogue.h"
#include "data/player_record.h"
#include "pull/race.h"
#include "screens/main_menu.h"
#include "screens/race_selection.h"
#include "screens/service.h"
#include "screens/shop.h"
#include "support/game_fixture.h"
#include "ui/dialogs.h"

namespace tg {
namespace {

class ResetTest : public HeadlessGameTest {
protected:
    // A player with one tractor, started as a host starts the game.
    void SetUp() override {
        writeSave([](PlayerRecord& r) {
            r.root.set("lastGiftTime", TEST_CLOCK);
            r.setMoney(30);
            r.cars().set("Big Yeller", defaultVehicleSave());
            r.setSelectedCar("Big Yeller");
        });
        start();
        frame();
    }

public:
    // The cases below bring the game into their states with these.
    using HeadlessGameTest::game;

    RaceSelection& selection() { return *game->raceSelectionModule(); }
    Race& race() { return *game->raceModule(); }

    // Leaves the screen on show the ordinary way and opens `mode`.
    void open(Mode mode) {
        game->currentModule()->cleanUp();
        game->setMode(mode);
        frame();
    }
    // A tap on a platform control, then time for its press to run out.
    void tapControl(const std::string& name) {
        const ScreenControlValues* c = platform.screenControl(name);
        ASSERT_NE(c, nullptr) << name;
        const double x = (c->touchLeft + c->touchRight) / 2;
        const double y = (c->touchTop + c->touchBottom) / 2;
        platform.pointerDown(0, x, y);
        platform.pointerUp(0, x, y);
        frames(20);
    }
    // The pre-pull dialog of the first Hot Farm event (cost 25).
    void openPrePullDialog() {
        open(MODE_RACESELECTION);
        tap(*selection().raceClassButtons()[2].button);
        frames(25);
        tap(*selection().raceButtons()[0].button);
        ASSERT_NE(selection().raceSelectionDialog(), nullptr);
    }
    // A quick pull at full throttle, `seconds` after its set-up.
    void pullFor(double seconds) {
        game->currentModule()->cleanUp();
        game->startPull(PullEntry{});
        frames(2);  // the first pull sets itself up an update late
        const ScreenControlValues* bar = platform.screenControl("scrollBg");
        ASSERT_NE(bar, nullptr);
        platform.pointerDown(0, (bar->touchLeft + bar->touchRight) / 2, bar->touchTop + 1);
        frames(static_cast<int>(std::lround(seconds / TEST_FRAME)));
    }
    // The pull judged at 120 ft and its result board through its first second.
    void resultBoard() {
        pullFor(6);
        Car& car = race().tractor();
        car.setAccelerating(0);
        car.maxDistance = 120;
        car.isFinished = true;
        frame();
        tapControl("skip");
        frames(90);
        ASSERT_EQ(race().state(), Race::State::Postrace);
        ASSERT_NE(platform.screenControl("exitPostRace"), nullptr);
    }

    // What a game leaves on its platform and on show, one line each, after a
    // frame has been drawn.
    static std::string leftovers(const HeadlessPlatform& platform, Game& game) {
        std::ostringstream out;
        for (const ScreenControlValues& c : platform.screenControls().controls()) {
            out << "control " << c.name << " '" << c.label << "' " << c.texture << " " << c.drawLeft
                << "," << c.drawTop << "," << c.drawRight << "," << c.drawBottom
                << (c.interactive ? " interactive" : "") << "\n";
        }
        for (const HeadlessPlatform::Sound& s : platform.playingSounds()) {
            // One-shot sounds never end on this platform; only loops outlive a screen.
            if (s.loop) out << "loop " << s.name << "\n";
        }
        for (const auto& [id, e] : platform.emitters()) {
            if (!e.removed) out << "emitter " << id << "\n";
        }
        for (const auto& [id, light] : platform.pointLights()) {
            if (!light.removed) out << "light " << light.nodeName << "\n";
        }
        if (platform.bannerVisible()) out << "banner\n";
        if (platform.music().playing) out << "music " << platform.music().name << "\n";
        if (game.settings.modalUp) out << "modal\n";
        if (game.mainMenuModule()->optionsOpen()) out << "options overlay\n";
        const RaceSelection& selection = *game.raceSelectionModule();
        if (selection.raceSelectionDialog() != nullptr) out << "pre-pull dialog\n";
        if (selection.raceInfoDialog() != nullptr) out << "message dialog\n";
        const Race& race = *game.raceModule();
        if (race.state() != Race::State::None || race.hasTractor()) out << "pull\n";
        out << "mode " << modeNumber(game.mode()) << "\n";
        for (const HeadlessPlatform::DrawnQuad& q : platform.quads()) {
            out << "quad " << q.texture << " " << q.cx << "," << q.cy << "\n";
        }
        for (const HeadlessPlatform::DrawnText& t : platform.texts()) {
            out << "text " << t.text << "\n";
        }
        return out.str();
    }
    std::string leftovers() { return leftovers(platform, *game); }

    // What a start of the game over the save file as it stands now leaves.
    std::string freshStart() {
        HeadlessPlatform fresh(storage.path());
        fresh.setClock(platform.wallClockSeconds());
        std::unique_ptr<Game> restarted = startGame(fresh, std::nullopt, {}, noteModes(fresh));
        runFrame(fresh, *restarted, TEST_FRAME);
        return leftovers(fresh, *restarted);
    }

    // Resets as the host does on the backquote, then draws one frame.
    void pressResetKey() {
        platform.setTypedCharacter(96);
        ASSERT_TRUE(runHostFrame(platform, *game, TEST_FRAME));
        frame();
    }
};

struct ResetCase {
    const char* name;
    void (*enter)(ResetTest&);
};

class ResetFromEveryState : public ResetTest, public ::testing::WithParamInterface<ResetCase> {};

const ResetCase RESET_CASES[] = {
    {"MainMenuWithTheOptionsOverlay",
     [](ResetTest& t) { t.game->mainMenuModule()->screenControlPointerUp("Options", 0, 0); }},
    {"PullSelectionWithThePrePullDialog", [](ResetTest& t) { t.openPrePullDialog(); }},
    {"PullSelectionWithAMessage",
     [](ResetTest& t) {
         t.open(MODE_RACESELECTION);
         t.game->raceSelectionModule()->selectedRace("Super Stock", 9);  // more than 30 points
         ASSERT_NE(t.game->raceSelectionModule()->raceInfoDialog(), nullptr);
     }},
    {"ShopWithAClassOnShow",
     [](ResetTest& t) {
         t.open(MODE_SHOP);
         t.tapControl("Tractors");
         t.tapControl("Hot Farm");
     }},
    {"GarageInAPartLineup",
     [](ResetTest& t) {
         t.open(MODE_GARAGE);
         t.tapControl("Turbo");
     }},
    {"ServiceWithACategoryChosen",
     [](ResetTest& t) {
         t.open(MODE_SERVICE);
         t.tapControl("Gas");
     }},
    {"PullBeforeItsSetUp",
     [](ResetTest& t) {
         t.game->currentModule()->cleanUp();
         t.game->startPull(PullEntry{});
     }},
    {"PullInTheCountdown", [](ResetTest& t) { t.pullFor(2); }},
    {"PullAtFullThrottle", [](ResetTest& t) { t.pullFor(8); }},
    {"PullOnTheResultBoard", [](ResetTest& t) { t.resultBoard(); }},
    {"PullAfterAnEarlierReset",
     [](ResetTest& t) {
         t.pullFor(8);
         t.pressResetKey();
         t.pullFor(8);
     }},
};

TEST_P(ResetFromEveryState, LeavesWhatAFreshStartLeaves) {
    GetParam().enter(*this);
    ASSERT_FALSE(HasFatalFailure());
    frame();
    ASSERT_NE(leftovers(), freshStart());  // the state holds something to clean up
    pressResetKey();
    EXPECT_EQ(leftovers(), freshStart());
}

INSTANTIATE_TEST_SUITE_P(Reset, ResetFromEveryState, ::testing::ValuesIn(RESET_CASES),
                         [](const ::testing::TestParamInfo<ResetCase>& info) {
                             return std::string(info.param.name);
                         });

// Found by playing: a pre-pull dialog that outlived a reset charged its
// entry later with no look at the balance.
TEST_F(ResetTest, ADialogOpenAtTheResetCannotChargeLater) {
    openPrePullDialog();  // 30 points, an event of 25
    pressResetKey();
    open(MODE_SERVICE);
    tapControl("Gas");
    tapControl(ACTION_NAME);  // Diesel
    ASSERT_DOUBLE_EQ(game->record.money(), 20);
    open(MODE_RACESELECTION);
    EXPECT_EQ(selection().raceSelectionDialog(), nullptr);
    selection().MessageMenuCallback("pull");  // what "Pull" would have sent
    EXPECT_EQ(game->mode(), MODE_RACESELECTION);
    EXPECT_DOUBLE_EQ(game->record.money(), 20);
    PlayerRecord saved;
    saved.load(platform);
    EXPECT_DOUBLE_EQ(saved.money(), 20);
}

}  // namespace
}  // namespace tg
