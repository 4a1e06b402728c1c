// A board pull to race, as the host hands it over (from the boards or a
// challenge link): the main menu leaves for the pull selection, which asks
// for a tractor of its class (to select, or to buy), checks the entry and
// offers the pull on today's track or as practice.

#include "contract/track_randomness.h"
#include "menus_fixture.h"
#include "pull/ghost_pull.h"
#include "pull/race.h"

namespace tg {
namespace {

inline constexpr std::uint32_t TODAY = 77;

// What GET /v1/pulls/ID answers for Ada's Big Yeller pull of `event`.
std::string boardPullJson(int event, std::uint32_t seed) {
    PullSetup setup;
    setup.tractor = "Big Yeller";
    PullInputs inputs;
    inputs.frameSeconds = {1.0 / 60};
    inputs.throttle = inputs.clutch = inputs.tiltX = inputs.tiltY = {0};
    return "{\"pull\":\"0123456789abcdef0123456789abcdef\",\"name\":\"Ada\",\"board\":0,"
           "\"event\":" +
           std::to_string(event) +
           ",\"day\":\"2027-01-14\",\"today\":false,\"seed\":" + std::to_string(seed) +
           ",\"distance\":151.5,\"beaten\":2,\"setup\":" + encodeSetup(setup) +
           ",\"inputs\":" + encodeInputs(inputs) + "}";
}

class GhostOfferTest : public MenusTest {
protected:
    // A save with these tractors (the first selected) and points.
    void startWith(const std::vector<std::string>& tractors, double points = 600) {
        writeSave([&](PlayerRecord& r) {
            for (const std::string& t : tractors) r.cars().set(t, defaultVehicleSave());
            if (!tractors.empty()) r.setSelectedCar(tractors.front());
            r.setMoney(points);
        });
        start();
        game->callback("todaysTrack 0 " + std::to_string(TODAY));
        frames(2);
    }
    void arrive(const std::string& json) {
        game->callback("ghostPull " + json);
        frames(3);
    }
    // The dialog's words; none said when there is no dialog.
    struct Words {
        std::string title, message, note;
    };
    Words dialog() {
        const Message* m = selection().raceInfoDialog();
        EXPECT_NE(m, nullptr) << "no dialog";
        return m != nullptr ? Words{m->title, m->message, m->note} : Words{};
    }
    void press(const std::string& label) {
        const Message* m = selection().raceInfoDialog();
        ASSERT_NE(m, nullptr);
        for (const auto& b : m->buttons)
            if (b->label == label) return tap(*b);
        FAIL() << "no " << label << " on " << m->title;
    }
};

TEST_F(GhostOfferTest, WithoutATractorOfItsClassItAsksToBuyOneAndWaitsMeanwhile) {
    startWith({"Bullseye Power"});  // a Super Farm tractor
    arrive(boardPullJson(0, TODAY));
    ASSERT_EQ(game->mode(), MODE_RACESELECTION);
    EXPECT_EQ(dialog().title, "Pull against Ada");
    EXPECT_EQ(dialog().message, "Ada pulled 151.5 ft with the Big Yeller (Hot Farm).");
    press("Shop");
    EXPECT_EQ(game->mode(), MODE_SHOP);
    EXPECT_NE(game->pendingGhost(), nullptr);

    // Bought and back at the main menu: the pull selection offers it again.
    record().cars().set("Big Yeller", defaultVehicleSave());
    game->setMode(MODE_MAINMENU);
    frames(3);
    ASSERT_EQ(game->mode(), MODE_RACESELECTION);
    EXPECT_EQ(dialog().note, "Pull with your Big Yeller?");
    press("Select");
    EXPECT_EQ(record().selectedCar(), "Big Yeller");
    frames(2);
    EXPECT_EQ(dialog().message,
              "A quick pull. Ada pulled 151.5 ft with the Big Yeller (Hot Farm).");
    EXPECT_EQ(dialog().note, "Today's track: " + trackDescription(trackRandomnessOfSeed(TODAY)) +
                                 ". Beaten 2 times.");
    press("Pull");
    ASSERT_EQ(game->mode(), MODE_RACE);
    ASSERT_NE(game->pullEntry().ghost, nullptr);
    EXPECT_EQ(game->pullEntry().ghost->name, "Ada");
    EXPECT_TRUE(game->pullEntry().quick);
    EXPECT_EQ(game->pendingGhost(), nullptr);
}

TEST_F(GhostOfferTest, AnEventPullIsEnteredAndChargedAsTheEventIs) {
    struct Case {
        const char* what;
        double points;
        bool offered;
    };
    for (const Case& c : {Case{"enough points", 600, true}, Case{"too few", 0, false}}) {
        SCOPED_TRACE(c.what);
        startWith({"Big Yeller"}, c.points);
        const RaceLevel& level = *raceInfo().level("Hot Farm", 1);
        arrive(boardPullJson(1, TODAY + 1));
        ASSERT_EQ(game->mode(), MODE_RACESELECTION);
        if (!c.offered) {
            // Said, and the pull let go.
            EXPECT_EQ(dialog().message, NOT_ENOUGH_POINTS);
            EXPECT_EQ(game->pendingGhost(), nullptr);
            continue;
        }
        EXPECT_EQ(dialog().note,
                  "Practice on the track of 2027-01-14, not ranked. Beaten 2 times.");
        press("Pull");
        ASSERT_EQ(game->mode(), MODE_RACE);
        EXPECT_EQ(record().money(), c.points - level.Cost);
        EXPECT_FALSE(game->pullEntry().quick);
        EXPECT_EQ(game->pullEntry().event, 1);
        EXPECT_EQ(game->pullEntry().goalDistance, level.goal);
        EXPECT_EQ(record().root.get("currentRaceLevel").asNumber(), 1);
    }
}

TEST_F(GhostOfferTest, BackingOutLetsThePullGoAndAnUnreadableOneIsRefused) {
    startWith({"Big Yeller"});
    arrive(boardPullJson(0, TODAY));
    press("Back");
    EXPECT_EQ(game->pendingGhost(), nullptr);
    EXPECT_EQ(selection().raceInfoDialog(), nullptr);
    frames(3);
    EXPECT_EQ(selection().raceInfoDialog(), nullptr);  // not offered again

    // The back key does the same.
    arrive(boardPullJson(0, TODAY));
    pressBack();
    EXPECT_EQ(game->pendingGhost(), nullptr);
    EXPECT_EQ(game->mode(), MODE_RACESELECTION);

    game->callback("ghostPull {\"pull\":\"x\"}");
    EXPECT_EQ(game->pendingGhost(), nullptr);
    EXPECT_TRUE(sawBox("Pull against", "That pull could not be read, so it cannot be raced."));
}

}  // namespace
}  // namespace tg
