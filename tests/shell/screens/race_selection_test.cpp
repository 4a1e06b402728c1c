/*
 * Drives the pull selection screen from the main menu to the start of a pull and back, in a real
 * game on the headless platform. The path is class, event, then either an error dialog with the
 * reason for a refusal or the pre-pull dialog, whose Pull button charges the player, hands the
 * event over through the game's pull entry and saves. Results come back through postRaceUpdate and
 * are read from the player record and again from storage. The screen has two views, classes (0)
 * and events (1), which slide in and out, so helpers let frames pass before the next tap.
 */
#include <optional>

#include "contract/track_randomness.h"
#include "menus_fixture.h"
#include "pull/race.h"
#include "pull/scoring.h"
#include "ui/dialogs.h"

namespace tg {
namespace {

// Positions in raceClassButtons, from the top of the column down. Go by these and not by the art:
// the Super Stock button is drawn with the ProRaces images, Super Farm with RookieRaces and Hot
// Farm with ClubRaces.
inline constexpr int SUPER_STOCK_BUTTON = 0;
inline constexpr int SUPER_FARM_BUTTON = 1;
inline constexpr int HOT_FARM_BUTTON = 2;
inline constexpr int QUICK_BUTTON = 3;
inline constexpr double NAV_ROW_TOP = 800 - 62 * 0.65 - 30;  // layout units

class RaceSelectionTest : public MenusTest {
protected:
    // A save holding `tractor` (selected) with `edit` applied, then the game
    // started and the pull selection opened from the main menu.
    template <typename Edit>
    void openWith(const std::string& tractor, Edit edit) {
        // The tractor goes in before edit runs, so an edit may fetch its car record and change it.
        // All of it has to be written before start, which loads the save.
        writeSave([&](PlayerRecord& r) {
            if (!tractor.empty()) {
                r.cars().set(tractor, defaultVehicleSave());
                r.setSelectedCar(tractor);
            }
            edit(r);
        });
        start();
        // The release is handed to the menu directly, so there is no need to wait for its buttons
        // to slide in.
        menu().screenControlPointerUp("Race", 0, 0);
        // Without a tractor the Race button refuses and the menu stays, so the mode is set by
        // hand. The notice of that refusal remains among the message boxes, which is why tests
        // using this path count from a baseline.
        if (tractor.empty()) game->setMode(MODE_RACESELECTION);
        ASSERT_EQ(game->mode(), MODE_RACESELECTION);
    }
    void openWith(const std::string& tractor) {
        openWith(tractor, [](PlayerRecord&) {});
    }

    int buttonFor(const std::string& raceClass) {
        if (raceClass == "Super Stock") return SUPER_STOCK_BUTTON;
        if (raceClass == "Super Farm") return SUPER_FARM_BUTTON;
        // Any other name falls through to Hot Farm, so a misspelt class would silently test the
        // wrong button.
        return HOT_FARM_BUTTON;
    }
    // Works only from the class view. The slide covers 1280 units at 400 per 0.1 s, about 0.32 s,
    // and an event tapped before its end would still be on the move.
    void tapClass(int index) {
        tap(*selection().raceClassButtons()[static_cast<std::size_t>(index)].button);
        frames(25);  // the slide
    }
    void tapEvent(int number) {
        // Events are numbered from 1 and stored from 0, so event 9 is element 8.
        tap(*selection().raceButtons()[static_cast<std::size_t>(number - 1)].button);
    }
    void chooseEvent(const std::string& raceClass, int number) {
        tapClass(buttonFor(raceClass));
        tapEvent(number);
    }
    void tapDialogButton(const std::string& label) {
        const RaceDialog* d = selection().raceSelectionDialog();
        ASSERT_NE(d, nullptr);
        for (const auto& b : d->buttons) {
            // Returns at once, because Pull and Back close the dialog and its buttons may not be
            // touched after that.
            if (b->label == label) return tap(*b);
        }
        FAIL() << "no " << label << " button";
    }
    const Value* result(const std::string& raceClass, int number) {
        return record().resultRecord(raceClass, number);
    }
};

TEST_F(RaceSelectionTest, ClassesStandInAColumnAndTheEventsSlideInFromTheRight) {
    openWith("Big Yeller");
    // A reference, so the checks after the slide read the buttons' current places and not those of
    // the moment it was taken.
    const auto& classes = selection().raceClassButtons();
    ASSERT_EQ(classes.size(), 4u);
    EXPECT_EQ(classes[SUPER_STOCK_BUTTON].button->normalAsset, "ui/RaceSelection/ProRacesIdle.png");
    EXPECT_EQ(classes[SUPER_FARM_BUTTON].button->normalAsset,
              "ui/RaceSelection/RookieRacesIdle.png");
    EXPECT_EQ(classes[HOT_FARM_BUTTON].button->normalAsset, "ui/RaceSelection/ClubRacesIdle.png");
    EXPECT_EQ(classes[QUICK_BUTTON].button->normalAsset, "ui/RaceSelection/QuickRacesIdle.png");
    for (std::size_t i = 1; i < classes.size(); ++i) {
        // Each button starts below the lower edge of the one before it, so the column runs
        // downwards without overlap.
        EXPECT_GT(classes[i].button->y, classes[i - 1].button->y + classes[i - 1].button->height);
    }
    for (const auto& b : selection().raceButtons()) {
        EXPECT_DOUBLE_EQ(b.button->x, b.hiddenX);
        // Hidden means one full layout width to the right, so nothing of an event button shows in
        // the class view.
        EXPECT_DOUBLE_EQ(b.hiddenX, b.onScreenX + 1280);
    }

    tap(*classes[HOT_FARM_BUTTON].button);
    EXPECT_EQ(selection().screen, 1);
    EXPECT_EQ(selection().currentRaceClass, std::optional<std::string>("Hot Farm"));
    frame(0.1);  // 400 units of the slide
    const SlidingButton& first = selection().raceButtons()[0];
    EXPECT_DOUBLE_EQ(first.button->x, first.hiddenX - 400);
    // Together with the first 0.1 s this makes 0.4 s, enough for 1600 units. Only 1280 are needed,
    // so the buttons must have been stopped on their places.
    frame(0.3);  // past the end: stops on the place
    const RaceClassRecord* hotFarm = raceInfo().find("Hot Farm");
    ASSERT_NE(hotFarm, nullptr);
    const auto& events = selection().raceButtons();
    ASSERT_EQ(events.size(), 9u);
    for (std::size_t n = 0; n < 9; ++n) {
        const UIButton& b = *events[n].button;
        EXPECT_DOUBLE_EQ(b.x, events[n].onScreenX);
        EXPECT_EQ(b.label, hotFarm->raceLevels[n].title);
        // Inside the frame and clear of the navigation row.
        EXPECT_GE(b.x, 0);
        EXPECT_LE(b.x + b.width, 1280);
        EXPECT_LT(b.y + b.height, NAV_ROW_TOP);
        // Three rows of three, numbered row by row.
        if (n % 3 != 0) {
            // Compared with the neighbour on the left, which the first of a row lacks: event index
            // 4 lies right of 3, while 3 begins a new row.
            EXPECT_GT(b.x, events[n - 1].button->x);
        }
        if (n >= 3) {
            // Compared with the button one row up, so index 4 must lie below index 1.
            EXPECT_GT(b.y, events[n - 3].button->y);
        }
    }
    // The class column leaves as the events arrive, so the two views do not end up on top of each
    // other.
    for (const auto& c : classes) EXPECT_DOUBLE_EQ(c.button->x, c.hiddenX);
}

// Refusals have an order. A missing tractor comes first, even for Super Stock 7, then the
// tractor's class, then a required part. The two dialogs exclude each other: an accepted event
// opens the pre-pull dialog, a refused one the error dialog with the event's title and notes.
TEST_F(RaceSelectionTest, EntryChecksRefuseWithTheEventsOwnTexts) {
    struct Case {
        const char* tractor;
        std::optional<std::pair<const char*, const char*>> installed;  // category, part
        const char* raceClass;
        int number;
        bool passes;
        const char* message;  // of the error dialog
    };
    // The Single cases show that the part itself counts and not just a filled category: BatMoWheel
    // opens Hot Farm 9, while a Single Cast Turbo in the same place is refused. Super Farm 5 is
    // refused with an empty message, since its note alone carries the text.
    const Case cases[] = {
        {"", std::nullopt, "Hot Farm", 1, false, "No cars selected"},
        {"", std::nullopt, "Super Stock", 7, false, "No cars selected"},
        {"Big Yeller", std::nullopt, "Super Farm", 1, false, "Wrong truck type"},
        {"Big Yeller", std::nullopt, "Hot Farm", 1, true, ""},
        {"Buck Wild", std::pair{"Intercooler", "Air-to-Air Intercooler"}, "Hot Farm", 4, true, ""},
        {"Big Yeller", std::nullopt, "Hot Farm", 4, false, "Please install Intercooler"},
        {"Big Yeller", std::pair{"Single", "BatMoWheel"}, "Hot Farm", 9, true, ""},
        {"Big Yeller", std::pair{"Single", "Single Cast Turbo"}, "Hot Farm", 9, false,
         "Please install Batmowheel Turbo"},
        {"Big Yeller", std::nullopt, "Super Farm", 5, false, ""},
        {"Bullseye Power", std::nullopt, "Super Farm", 9, true, ""},
        {"Red Eye", std::nullopt, "Super Farm", 9, false, "Wrong truck type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tractor) + " / " + c.raceClass + " " + std::to_string(c.number));
        openWith(c.tractor, [&](PlayerRecord& r) {
            // Far more than an event costs, so that a lack of points cannot be the reason for a
            // refusal here.
            r.setMoney(10000);
            // A part is installed by writing its name under its category in the car record. The
            // cases without a tractor name no part, so no missing record is reached.
            if (c.installed) r.carRecord(c.tractor)->set(c.installed->first, c.installed->second);
        });
        chooseEvent(c.raceClass, c.number);
        const RaceLevel* level = raceInfo().level(c.raceClass, c.number);
        ASSERT_NE(level, nullptr);
        if (c.passes) {
            EXPECT_EQ(selection().raceInfoDialog(), nullptr);
            ASSERT_NE(selection().raceSelectionDialog(), nullptr);
            EXPECT_EQ(selection().raceSelectionDialog()->title, level->title);
        } else {
            EXPECT_EQ(selection().raceSelectionDialog(), nullptr);
            const Message* m = selection().raceInfoDialog();
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->title, level->title);
            EXPECT_EQ(m->message, c.message);
            EXPECT_EQ(m->note, level->notes);
        }
        // Choosing an event is free whichever way it ends; only Pull charges.
        EXPECT_DOUBLE_EQ(record().money(), 10000);
        game.reset();
    }
}

// The event has a rule of its own that is told through its note, so the message line stays empty
// and does not say "Wrong truck type" as other Super Farm events do for this tractor.
TEST_F(RaceSelectionTest, SandHillBinderRefusedShowsOnlyItsNote) {
    openWith("Big Yeller");
    chooseEvent("Super Farm", 5);
    const Message* m = selection().raceInfoDialog();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->title, "Sand Hill Binder");
    EXPECT_EQ(m->message, "");
    EXPECT_EQ(m->note, "Please use Sand Hill Binder");

    // Its Back button closes it and gives the buttons back.
    tap(*m->buttons[0]);
    EXPECT_EQ(selection().raceInfoDialog(), nullptr);
    // A new tap that opens another dialog shows that the event buttons respond again. The old
    // pointer m is not used any more, as its dialog has been closed.
    tapEvent(1);
    EXPECT_NE(selection().raceInfoDialog(), nullptr);  // "Wrong truck type"
}

TEST_F(RaceSelectionTest, PointsEqualToTheCostAreEnoughAndFuelIsCheckedAfterThem) {
    struct Case {
        double money;
        double fuel;
        const char* refusal;  // nullptr: the pre-pull dialog opens
    };
    // 25 points for a cost of 25 pass, 24 do not. With 24 points and no fuel both checks would
    // fail, and the points message shows which comes first. A fuel level below zero is refused
    // just as zero is, and one unit is enough.
    const Case cases[] = {
        {25, 10, nullptr},        {24, 10, NOT_ENOUGH_POINTS}, {24, 0, NOT_ENOUGH_POINTS},
        {25, 0, NOT_GAS_TO_PULL}, {25, -2, NOT_GAS_TO_PULL},   {25, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.money) + " points, fuel " + std::to_string(c.fuel));
        openWith("Red Eye", [&](PlayerRecord& r) {
            r.setMoney(c.money);
            Value gas = Value::table();
            gas.set("Diesel", c.fuel);
            // The whole Gas entry is replaced, so Diesel at the given level is the only fuel item
            // left in it.
            r.carRecord("Red Eye")->operator[]("serviceItems").set("Gas", gas);
        });
        // The save count is taken after opening the screen and compared after the choice, so saves
        // made at start-up do not matter.
        const std::size_t saves = static_cast<std::size_t>(countEvents("save"));
        chooseEvent("Hot Farm", 1);  // costs 25
        if (c.refusal == nullptr) {
            EXPECT_EQ(selection().raceInfoDialog(), nullptr);
            ASSERT_NE(selection().raceSelectionDialog(), nullptr);
            EXPECT_EQ(selection().currentRaceLevel, std::optional<int>(1));
        } else {
            EXPECT_EQ(selection().raceSelectionDialog(), nullptr);
            const Message* m = selection().raceInfoDialog();
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->title, "150 feet");
            EXPECT_EQ(m->message, c.refusal);
            EXPECT_EQ(m->note, "");
        }
        // Nothing is charged or saved before the pull is confirmed.
        EXPECT_DOUBLE_EQ(record().money(), c.money);
        EXPECT_EQ(static_cast<std::size_t>(countEvents("save")), saves);
        game.reset();
        platform.clearEvents();
    }
}

// The first event of a class says in its dialog how a launch goes, in one
// line, until it is won; the other events say nothing of it.
TEST_F(RaceSelectionTest, TheFirstEventsDialogHintsAtTheLaunchUntilItIsWon) {
    struct Case {
        const char* raceClass;
        int number;
        bool firstWon;
        bool hinted;
    };
    // The hint needs both conditions: event 1, and that event not yet won. Event 2 gets none
    // although nothing has been won, and event 1 loses it once its record says complete.
    const Case cases[] = {
        {"Hot Farm", 1, false, true}, {"Hot Farm", 2, false, false}, {"Hot Farm", 1, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.raceClass) + " " + std::to_string(c.number));
        openWith("Red Eye", [&](PlayerRecord& r) {
            r.setMoney(10000);
            if (c.firstWon) {
                // Results are stored by class and then by event number, counted from 1 like the
                // numbers used for the events.
                Value& slot = r.root["RaceCompleted"][c.raceClass][1];
                slot = Value::table();
                slot.set("status", RACE_STATUS_COMPLELTE);
                // Despite its name the field holds a distance in feet, and the longest pull is the
                // best one.
                slot.set("besttime", 160.0);
                slot.set("bestvehicle", "Red Eye");
            }
        });
        chooseEvent(c.raceClass, c.number);
        const RaceDialog* d = selection().raceSelectionDialog();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->hint, c.hinted ? FIRST_PULL_HINT : "");
        // The dialog's hint field is checked above; a frame has to be drawn before the text can be
        // found on the platform.
        frame();
        EXPECT_EQ(platform.findText(FIRST_PULL_HINT) != nullptr, c.hinted);
        // One line: it fits the panel as it stands.
        const double width = platform.measureText("info2", FIRST_PULL_HINT).width;
        // The panel is 700 layout units wide and the line may take 90 per cent of it, 630 units,
        // brought to the viewport's size by uiScale.
        EXPECT_LT(width, 0.9 * 700 * uiScale(platform));
        game.reset();
        platform.clearEvents();
    }
}

// The confirmed pull from end to end. Event 2 of Hot Farm costs 25, so the starting 600 points
// become 575, and its payout of 55 and goal of 200 travel in the pull entry to the race.
TEST_F(RaceSelectionTest, PullChargesHandsOverRecordsTheEventAndSaves) {
    openWith("Red Eye");
    chooseEvent("Hot Farm", 2);
    const RaceDialog* d = selection().raceSelectionDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_DOUBLE_EQ(d->cost, 25);
    EXPECT_DOUBLE_EQ(d->payout, 55);
    // No result is stored for this event yet, so the dialog has no best pull or vehicle to name.
    EXPECT_EQ(d->besttime, std::nullopt);
    EXPECT_EQ(d->bestvehicle, std::nullopt);

    platform.clearEvents();
    tapDialogButton("Pull");
    EXPECT_EQ(game->mode(), MODE_RACE);
    EXPECT_DOUBLE_EQ(record().money(), 575);
    EXPECT_FALSE(game->pullEntry().quick);
    EXPECT_EQ(game->pullEntry().fixedPayout, std::optional<double>(55));
    EXPECT_EQ(game->pullEntry().goalDistance, std::optional<double>(200));
    // Class and number are also written to the player record, so they outlast the screen, which
    // forgets its own selection at the handover.
    EXPECT_EQ(record().root.get("currentRaceClass").asString(), "Hot Farm");
    EXPECT_DOUBLE_EQ(record().root.get("currentRaceLevel").asNumber(), 2);
    EXPECT_GE(countEvents("save"), 1);
    // The switch comes before the save.
    const auto& e = platform.events();
    auto modeAt = std::find(e.begin(), e.end(), "mode 2");
    ASSERT_NE(modeAt, e.end());
    // The search starts at the mode switch, so a save found here was made after it. One made
    // earlier would not satisfy the check.
    EXPECT_NE(std::find(modeAt, e.end(), "save"), e.end());

    PlayerRecord saved;
    // Read back from storage into a separate record: the charge and the chosen event must have
    // been written, not just held in memory.
    saved.load(platform);
    EXPECT_DOUBLE_EQ(saved.money(), 575);
    EXPECT_EQ(saved.root.get("currentRaceClass").asString(), "Hot Farm");
    // The screen forgot its event and closed its dialogs.
    EXPECT_EQ(selection().currentRaceClass, std::nullopt);
    EXPECT_EQ(selection().raceSelectionDialog(), nullptr);
}

// The balance is checked twice, on choosing the event and again on Pull. 30 points open the
// dialog, but with 20 left the charge of 25 must not go through, or the balance would end at -5.
TEST_F(RaceSelectionTest, PullLooksAtTheBalanceAgainWhenItCharges) {
    openWith("Red Eye", [](PlayerRecord& r) { r.setMoney(30); });
    chooseEvent("Hot Farm", 1);  // costs 25
    ASSERT_NE(selection().raceSelectionDialog(), nullptr);
    record().setMoney(20);  // the balance went down while the dialog stood open
    platform.clearEvents();
    tapDialogButton("Pull");
    EXPECT_EQ(game->mode(), MODE_RACESELECTION);
    EXPECT_DOUBLE_EQ(record().money(), 20);
    EXPECT_EQ(countEvents("save"), 0);
    // The pre-pull dialog gives way to the error dialog, so the two are not open together.
    EXPECT_EQ(selection().raceSelectionDialog(), nullptr);
    const Message* m = selection().raceInfoDialog();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->title, "150 feet");
    EXPECT_EQ(m->message, NOT_ENOUGH_POINTS);
}

// Leaving by Back is the counterpart to Pull: the dialog goes, and the mode, the balance and the
// storage stay untouched.
TEST_F(RaceSelectionTest, BackInThePrePullDialogChargesNothing) {
    openWith("Red Eye");
    chooseEvent("Hot Farm", 1);
    platform.clearEvents();
    tapDialogButton("Back");
    EXPECT_EQ(selection().raceSelectionDialog(), nullptr);
    EXPECT_EQ(game->mode(), MODE_RACESELECTION);
    EXPECT_DOUBLE_EQ(record().money(), 600);
    EXPECT_EQ(countEvents("save"), 0);
}

TEST_F(RaceSelectionTest, ThePrePullDialogNamesTheDaysTrackOfTheBoardWhenTheHostKnowsIt) {
    struct Case {
        const char* told;  // what the host said of today's tracks, if anything
        std::string line;
    };
    // The host's words are followed by a board and a seed. Only board 0 with a readable seed gives
    // a line; 4294967296 is 2 to the 32nd, one more than 32 unsigned bits can hold, and is dropped
    // like a word that is no number.
    const Case cases[] = {
        {nullptr, ""},
        {"todaysTrack 0 77", "Today's track: " + trackDescription(trackRandomnessOfSeed(77))},
        {"todaysTrack 1 77", ""},  // another board's
        {"todaysTrack 0 seven", ""},
        {"todaysTrack 0 4294967296", ""},
    };
    for (const Case& c : cases) {
        openWith("Red Eye");
        // Told before the event is chosen, so the news is there when the dialog is made.
        if (c.told != nullptr) game->callback(c.told);
        chooseEvent("Hot Farm", 1);
        ASSERT_NE(selection().raceSelectionDialog(), nullptr);
        EXPECT_EQ(selection().raceSelectionDialog()->trackLine, c.line)
            << (c.told != nullptr ? c.told : "nothing told");
    }
    // The words: the factor on the sled's drag, softer dirt the more.
    EXPECT_EQ(trackDescription(0.95), "hard, 0.95");
    EXPECT_EQ(trackDescription(1.02), "firm, 1.02");
    // The factor is shown rounded to two decimals, so 1.0499 reads 1.05.
    EXPECT_EQ(trackDescription(1.0499), "soft, 1.05");
}

TEST_F(RaceSelectionTest, QuickPullNeedsOneUnitOfFuelAndCostsNothing) {
    struct Case {
        double fuel;
        bool pulls;
    };
    // Half a unit is refused, so the check is for at least one whole unit and not merely for fuel
    // above zero.
    for (const Case& c : {Case{0, false}, Case{0.5, false}, Case{1, true}}) {
        SCOPED_TRACE(c.fuel);
        openWith("Red Eye", [&](PlayerRecord& r) {
            Value gas = Value::table();
            gas.set("Diesel", c.fuel);
            r.carRecord("Red Eye")->operator[]("serviceItems").set("Gas", gas);
        });
        const std::size_t boxes = platform.messageBoxes().size();
        tap(*selection().raceClassButtons()[QUICK_BUTTON].button);
        if (c.pulls) {
            EXPECT_EQ(game->mode(), MODE_RACE);
            EXPECT_TRUE(game->pullEntry().quick);
            // A quick pull has neither a goal nor a fixed payout. Both stay empty, which together
            // with the quick flag sets it apart from an event.
            EXPECT_EQ(game->pullEntry().goalDistance, std::nullopt);
            EXPECT_EQ(game->pullEntry().fixedPayout, std::nullopt);
            EXPECT_EQ(platform.messageBoxes().size(), boxes);
        } else {
            EXPECT_EQ(game->mode(), MODE_RACESELECTION);
            // The refusal of a quick pull comes as a platform message box, where events use the
            // screen's own error dialog.
            ASSERT_EQ(platform.messageBoxes().size(), boxes + 1);
            EXPECT_EQ(platform.messageBoxes().back().first, "No Fuel");
            EXPECT_EQ(platform.messageBoxes().back().second,
                      "Buy More Diesel To Continue from the service center");
        }
        // The balance is the same whether the pull started or was refused.
        EXPECT_DOUBLE_EQ(record().money(), 600);
        game.reset();
    }
}

TEST_F(RaceSelectionTest, TheBestPullIsTheLongestWinAndALossClearsTheTrophy) {
    openWith("Red Eye", [](PlayerRecord& r) {
        r.setMoney(1000);
        r.cars().set("Jane Deere", defaultVehicleSave());
    });
    struct Step {
        const char* tractor;
        int result;
        double feet;
        double best;          // recorded afterwards
        const char* vehicle;  // recorded afterwards
        const char* status;
    };
    // Distance and status follow separate rules. A win of 160 keeps the 200 of Red Eye, and a loss
    // at 250 does not count although it is longer, yet it turns the status to incomplete. The win
    // at 212.5 then replaces both distance and vehicle, and a bad start again changes only the
    // status.
    const Step steps[] = {
        {"Red Eye", RACE_RESULT_WIN, 180, 180, "Red Eye", "complete"},
        {"Red Eye", RACE_RESULT_WIN, 200, 200, "Red Eye", "complete"},
        {"Jane Deere", RACE_RESULT_WIN, 160, 200, "Red Eye", "complete"},
        {"Jane Deere", RACE_RESULT_LOSE, 250, 200, "Red Eye", "incomplete"},
        {"Jane Deere", RACE_RESULT_WIN, 212.5, 212.5, "Jane Deere", "complete"},
        {"Red Eye", RACE_RESULT_BAD_START, 20, 212.5, "Jane Deere", "incomplete"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.feet));
        // Selected before the pull, since a new best is recorded under the tractor that made it.
        record().setSelectedCar(s.tractor);
        chooseEvent("Hot Farm", 1);
        tapDialogButton("Pull");
        ASSERT_EQ(game->mode(), MODE_RACE);
        platform.clearEvents();
        // The result is handed in directly instead of pulling. Going through Pull first matters,
        // because that is what settles which event the result belongs to.
        game->raceSelectionModule()->postRaceUpdate(s.result, s.feet);
        EXPECT_EQ(countEvents("save"), 1);

        const Value* r = result("Hot Farm", 1);
        ASSERT_NE(r, nullptr);
        EXPECT_DOUBLE_EQ(r->get("besttime").asNumber(), s.best);
        EXPECT_EQ(r->get("bestvehicle").asString(), s.vehicle);
        EXPECT_EQ(r->get("status").asString(), s.status);
        PlayerRecord saved;
        saved.load(platform);
        const Value* kept = saved.resultRecord("Hot Farm", 1);
        ASSERT_NE(kept, nullptr);
        EXPECT_DOUBLE_EQ(kept->get("besttime").asNumber(), s.best);

        // Back on the screen: the trophy follows the status.
        game->raceModule()->cleanUp();
        // The screen is left and shown again so that the badge is checked on a fresh showing and
        // not on the buttons from before the pull.
        game->setMode(MODE_RACESELECTION);
        tapClass(HOT_FARM_BUTTON);
        EXPECT_EQ(selection().raceButtons()[0].button->badge, std::string(s.status) == "complete");
        // Event 2 has not been pulled, so a badge here would mean the result was put on the wrong
        // event.
        EXPECT_FALSE(selection().raceButtons()[1].button->badge);
        // Back to the class view, with time for the slide, because the next step's chooseEvent
        // begins with a tap on a class button.
        pressBack();
        frames(25);
    }
    // The dialog shows the recorded pull.
    chooseEvent("Hot Farm", 1);
    const RaceDialog* d = selection().raceSelectionDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->besttime, std::optional<double>(212.5));
    EXPECT_EQ(d->bestvehicle, std::optional<std::string>("Jane Deere"));
    EXPECT_EQ(d->bestPullLine(), "Best Pull: 212.5 ft");
}

// Even a win must leave the results alone after a quick pull, as there is no event to record it
// under, and with nothing changed nothing is saved.
TEST_F(RaceSelectionTest, AQuickPullRecordsNoResult) {
    openWith("Red Eye");
    tap(*selection().raceClassButtons()[QUICK_BUTTON].button);
    ASSERT_EQ(game->mode(), MODE_RACE);
    const Value before = record().root.get("RaceCompleted");
    platform.clearEvents();
    game->raceSelectionModule()->postRaceUpdate(RACE_RESULT_WIN, 280);
    EXPECT_EQ(record().root.get("RaceCompleted"), before);
    EXPECT_EQ(countEvents("save"), 0);
}

// Back undoes one view at a time, and both the key and the row's button must keep to that. From
// the events it returns to the classes within the same mode; only from the classes does it leave
// for the main menu.
TEST_F(RaceSelectionTest, BackGoesFromEventsToClassesAndFromClassesToTheMenu) {
    openWith("Red Eye");
    // The back key.
    tapClass(HOT_FARM_BUTTON);
    ASSERT_EQ(selection().screen, 1);
    pressBack();
    EXPECT_EQ(selection().screen, 0);
    EXPECT_EQ(game->mode(), MODE_RACESELECTION);
    // Lets both slides finish, since the places are compared exactly: the classes back on screen,
    // the events hidden again.
    frames(25);
    for (const auto& c : selection().raceClassButtons()) EXPECT_DOUBLE_EQ(c.button->x, c.onScreenX);
    for (const auto& e : selection().raceButtons()) EXPECT_DOUBLE_EQ(e.button->x, e.hiddenX);
    pressBack();
    EXPECT_EQ(game->mode(), MODE_MAINMENU);

    // The navigation row's back button takes the same steps.
    menu().screenControlPointerUp("Race", 0, 0);
    tapClass(SUPER_FARM_BUTTON);
    tap(*selection().navigationButtons()[0]);
    EXPECT_EQ(selection().screen, 0);
    EXPECT_EQ(game->mode(), MODE_RACESELECTION);
    // Tapped straight after the first time, as the navigation row does not take part in the slide.
    tap(*selection().navigationButtons()[0]);
    EXPECT_EQ(game->mode(), MODE_MAINMENU);
}

TEST_F(RaceSelectionTest, NavigationRowWithoutATractorStaysWithANotice) {
    openWith("");
    const auto& nav = selection().navigationButtons();
    ASSERT_EQ(nav.size(), 4u);
    for (std::size_t slot : {std::size_t{1}, std::size_t{3}}) {  // service, garage
        // Counted afresh for each button, because getting here without a tractor has already
        // raised a notice in the main menu.
        const std::size_t boxes = platform.messageBoxes().size();
        tap(*nav[slot]);
        EXPECT_EQ(game->mode(), MODE_RACESELECTION);
        ASSERT_EQ(platform.messageBoxes().size(), boxes + 1);
        EXPECT_EQ(platform.messageBoxes().back(),
                  std::make_pair(std::string("Notice"),
                                 std::string("You must purchase and select a vehicle from the "
                                             "shop first!")));
    }
    // The shop stays open to a player without a tractor, as it is where the first one is bought.
    tap(*selection().navigationButtons()[2]);  // shop
    EXPECT_EQ(game->mode(), MODE_SHOP);
}

TEST_F(RaceSelectionTest, ADialogLeftOpenIsClosedAndPullCannotStartWithoutAnEvent) {
    openWith("Red Eye");
    chooseEvent("Hot Farm", 1);
    ASSERT_NE(selection().raceSelectionDialog(), nullptr);
    // The navigation row works while a dialog is open.
    tap(*selection().navigationButtons()[2]);
    ASSERT_EQ(game->mode(), MODE_SHOP);
    // Leaving the screen closes its dialog. Otherwise it would still be standing there, with its
    // event, on the next visit.
    EXPECT_EQ(selection().raceSelectionDialog(), nullptr);

    game->setMode(MODE_RACESELECTION);
    EXPECT_EQ(selection().raceSelectionDialog(), nullptr);
    EXPECT_EQ(selection().raceInfoDialog(), nullptr);
    // The callback is called directly because no dialog is left to tap. With no event chosen it
    // must neither start a race nor charge.
    selection().MessageMenuCallback("pull");
    EXPECT_EQ(game->mode(), MODE_RACESELECTION);
    EXPECT_DOUBLE_EQ(record().money(), 600);

    // The back key with an error dialog open closes it, then goes back a
    // view at a time.
    chooseEvent("Super Stock", 1);
    // Red Eye is not admitted to Super Stock, so the error dialog opens. From there it takes three
    // presses to reach the menu: one for the dialog, one for the events, one for the classes.
    ASSERT_NE(selection().raceInfoDialog(), nullptr);
    pressBack();
    EXPECT_EQ(selection().raceInfoDialog(), nullptr);
    EXPECT_EQ(selection().screen, 1);
    pressBack();
    EXPECT_EQ(selection().screen, 0);
    pressBack();
    ASSERT_EQ(game->mode(), MODE_MAINMENU);
}

// Escape (a pad's B) closes the dialog on top, as its Back does: the view
// behind it stays as it was and nothing is charged.
TEST_F(RaceSelectionTest, TheBackKeyClosesAnOpenDialogAndLeavesTheViewBehindIt) {
    struct Case {
        const char* raceClass;
        bool prePull;  // the pre-pull dialog, or the error of an event not open to the tractor
    };
    for (const Case c : {Case{"Hot Farm", true}, Case{"Super Stock", false}}) {
        SCOPED_TRACE(c.raceClass);
        openWith("Red Eye");
        chooseEvent(c.raceClass, 1);
        // This pair of checks makes sure exactly one dialog is open, and the right one, before the
        // key is pressed.
        ASSERT_EQ(selection().raceSelectionDialog() != nullptr, c.prePull);
        ASSERT_EQ(selection().raceInfoDialog() != nullptr, !c.prePull);
        // The resting place is noted first. If the key also started the way back to the classes,
        // the frames run further down would carry the button away from it.
        const double x = selection().raceButtons()[0].button->x;
        pressBack();
        EXPECT_EQ(selection().raceSelectionDialog(), nullptr);
        EXPECT_EQ(selection().raceInfoDialog(), nullptr);
        EXPECT_EQ(game->mode(), MODE_RACESELECTION);
        EXPECT_EQ(selection().screen, 1);
        frames(25);
        EXPECT_DOUBLE_EQ(selection().raceButtons()[0].button->x, x);
        EXPECT_DOUBLE_EQ(record().money(), 600);
        game.reset();
    }
}

// An open dialog holds the view behind it still. Were the class tap let through, the chosen class
// would change under the dialog and Pull would start something other than what it shows.
TEST_F(RaceSelectionTest, WhileADialogIsOpenTheButtonsStandStillAndIgnoreThePointer) {
    openWith("Red Eye");
    tap(*selection().raceClassButtons()[HOT_FARM_BUTTON].button);
    frames(25);
    tapEvent(1);
    ASSERT_NE(selection().raceSelectionDialog(), nullptr);
    // Time enough for a full slide, so a button that had begun to move would be seen away from its
    // place.
    frames(25);
    const auto& first = selection().raceButtons()[0];
    EXPECT_DOUBLE_EQ(first.button->x, first.onScreenX);  // did not slide away
    tap(*selection().raceClassButtons()[SUPER_FARM_BUTTON].button);
    EXPECT_EQ(selection().currentRaceClass, std::optional<std::string>("Hot Farm"));
    // The event is still chosen, so "Pull" starts it.
    tapDialogButton("Pull");
    EXPECT_EQ(game->mode(), MODE_RACE);
    // Pull still charges the 25 points of the event chosen at first, 600 less 25.
    EXPECT_DOUBLE_EQ(record().money(), 575);
}

}  // namespace
}  // namespace tg
