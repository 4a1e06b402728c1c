// The pull screen on the headless platform: set-up, states, judging and
// payout, achievements, leaving, controls, gauges, scene and replay.

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "base/number_text.h"
#include "pull/gauges.h"
#include "race_fixture.h"

namespace tg {
namespace {

// Reads the first entry of the category's table. A record without service items, a category that
// is no table or an empty one, and an entry that is no number all give -1. A check of the form
// "count before minus one" therefore fails on a missing category, since both reads give -1 and the
// check asks for -2.
double serviceCount(const PlayerRecord& record, const char* category) {
    const Value* service = record.getActiveCarServiceItems();
    if (service == nullptr) return -1;
    const Value& map = service->get(category);
    if (!map.isTable() || map.entries().empty()) return -1;
    return map.entries().front().value.asNumber(-1);
}

// The record as the save file holds it now.
PlayerRecord onDisk(HeadlessPlatform& platform) {
    // Loads into a new object, so a change made only in the running game's record and not yet
    // saved does not show here.
    PlayerRecord saved;
    saved.load(platform);
    return saved;
}

// --- set-up and timeline ---------------------------------------------------------

TEST_F(RaceTest, SetUpCountsThePullBuildsTheTractorAndCreatesTheControls) {
    // Both counts are read before the pull starts, because the set-up update itself spends one of
    // each.
    const double gas = serviceCount(game->record(), "Gas");
    const double oil = serviceCount(game->record(), "Engine Oil");
    startQuickPull();

    EXPECT_EQ(game->record().root.get("races").asNumber(), 1);
    EXPECT_EQ(serviceCount(game->record(), "Gas"), gas - 1);
    EXPECT_EQ(serviceCount(game->record(), "Engine Oil"), oil - 1);
    ASSERT_TRUE(race->hasTractor());
    EXPECT_EQ(race->state(), PullState::Prerace);
    EXPECT_TRUE(platform.globalLightEnabled());
    EXPECT_FALSE(race->run().trackLights.empty());
    for (const char* name :
         {"exit", "feet", "clutchw", "scrollBg", "scroller", "clutchBg", "clutch"}) {
        EXPECT_NE(control(name), nullptr) << name;
    }
    EXPECT_EQ(control("boost"), nullptr);  // no nitrous part
    EXPECT_EQ(control("feet")->label, "0");
    EXPECT_EQ(control("clutchw")->label, "clutch");
    // The distance dial only shows a number and takes no touches, while the throttle knob has to
    // take them.
    EXPECT_FALSE(control("feet")->interactive);
    EXPECT_TRUE(control("scroller")->interactive);
}

TEST_F(RaceTest, ASecondPullSetsUpAtOnceAndDeclaresNothingAgain) {
    startQuickPull();
    // Read after the first set-up has loaded its assets; an equal count after the second start
    // shows that nothing was loaded twice.
    const int loads = platform.loadCount();
    tapControl("exit");
    ASSERT_EQ(game->mode(), MODE_RACESELECTION);
    game->setMode(MODE_RACE);
    // No frame() runs between the mode change and this check, so the set-up has to happen inside
    // setMode itself.
    EXPECT_TRUE((race->state() != PullState::None));  // no waiting frame the second time
    EXPECT_EQ(platform.loadCount(), loads);
    // The first pull was left without being judged and still counts, because the counter rises at
    // set-up.
    EXPECT_EQ(game->record().root.get("races").asNumber(), 2);
}

TEST_F(RaceTest, CountdownStartsOnTheFourthUpdateShiftsAt5Point4AndGoesGreenAfter5Point5) {
    startQuickPull();  // update 1
    // startQuickPull() already ran one update, so these two make three, the last at which the pull
    // may still be waiting.
    frame();
    frame();
    EXPECT_EQ(race->state(), PullState::Prerace);
    frame();  // the fourth update
    EXPECT_EQ(race->state(), PullState::Counting);
    EXPECT_EQ(race->run().countdown.seconds, 0);

    // A sum kept apart from the pull's own countdown, so the length of the wait is measured
    // independently. The limit of 10 seconds ends the loop if the light never turns green.
    double counted = 0;
    while (race->state() == PullState::Counting && counted < 10) {
        frame();
        counted += TEST_FRAME;
        // The gear is compared only while still counting. The update that turns the light green
        // sets the countdown back to 0, and the comparison would then expect gear 0 of a tractor
        // already in gear.
        if (race->state() == PullState::Counting) {
            EXPECT_EQ(race->tractor().gear, race->run().countdown.seconds > 5.4 ? 1 : 0) << counted;
        }
    }
    EXPECT_EQ(race->state(), PullState::Racing);
    EXPECT_TRUE(race->run().started());
    // Green comes on the first update whose sum passes 5.5, so the measured time lies above 5.5 by
    // at most one frame. The 1e-9 takes up the rounding of many small additions.
    EXPECT_GT(counted, 5.5);
    EXPECT_LE(counted, 5.5 + TEST_FRAME + 1e-9);
    EXPECT_EQ(race->tractor().raceMode, CAR_RACE_MODE_RACE);
    EXPECT_EQ(race->run().countdown.seconds, 0);
}

// --- judging and payout --------------------------------------------------------------

struct PayCase {
    const char* what;
    // Empty means a quick pull; a value starts an event pull with that distance as its goal.
    std::optional<double> goal;
    // Empty in an event means the award comes from the WinningAmounts table by horsepower class,
    // as the last case shows with class 6 at index 5.
    std::optional<double> payout;
    double feet;
    int result;
    double award;
    const char* logLine;  // nullptr: no payout line
};

TEST_F(RaceTest, JudgingPaysAndReportsOncePerPull) {
    // The cases sit on both sides of each limit, and the limits differ: a quick pull must pass 50
    // feet, so 50.0 loses and 50.1 wins, while an event pull only has to reach its goal, so 200.0
    // wins and 199.9 loses. A lost event still pays LosingAmount, a lost quick pull pays 0.
    const PayCase cases[] = {
        {"quick at 50.0", {}, {}, 50.0, RACE_RESULT_LOSE, 0, "Quick pull earned 0"},
        {"quick at 50.1", {}, {}, 50.1, RACE_RESULT_WIN, 25, "Quick pull earned 25"},
        {"quick at 150.5", {}, {}, 150.5, RACE_RESULT_WIN, 35, "Quick pull earned 35"},
        {"event at the goal", 200.0, 90.0, 200.0, RACE_RESULT_WIN, 90, "Fixed payout of 90"},
        {"event short", 200.0, 90.0, 199.9, RACE_RESULT_LOSE, LosingAmount, nullptr},
        // Big Yeller: 450 hp at the top of its curve, horsepower class 6.
        {"event without payout",
         200.0,
         {},
         220,
         RACE_RESULT_WIN,
         WinningAmounts[6 - 1],
         "WinningAmounts payout of 45"},
    };
    for (const PayCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Reports and events pile up from case to case; emptying both makes the counts of one
        // report and two saves below belong to this pull alone.
        results.calls.clear();
        platform.clearEvents();
        // Read before the set-up, so the later comparison covers the whole pull and would also
        // show money taken or given outside the judgement.
        const double money = game->record().money();
        if (c.goal) {
            startEventPull(*c.goal, c.payout);
        } else {
            startQuickPull();
        }
        // Runs through the countdown, puts the tractor at the distance and marks it finished. The
        // one frame it runs after that does the judging, so result, award and report can be
        // checked right away.
        finishAt(c.feet);
        EXPECT_EQ(race->run().result, c.result);
        EXPECT_DOUBLE_EQ(race->run().award, c.award);
        EXPECT_DOUBLE_EQ(game->record().money(), money + c.award);
        ASSERT_EQ(results.calls.size(), 1u);
        EXPECT_EQ(results.calls[0].first, c.result);
        EXPECT_DOUBLE_EQ(results.calls[0].second, c.feet);
        EXPECT_TRUE(logged("Race Finished"));
        if (c.logLine != nullptr) {
            EXPECT_TRUE(logged(c.logLine));
        }
        EXPECT_EQ(countEvents("save"), 2);  // the set-up's and the judgement's
        EXPECT_TRUE(platform.bannerVisible());
        // Judged once: more updates neither pay nor report again.
        for (int i = 0; i < 30; ++i) frame();
        EXPECT_EQ(results.calls.size(), 1u);
        EXPECT_DOUBLE_EQ(game->record().money(), money + c.award);
        // The pull is still in its replay here. It is torn down and the mode changed so that the
        // next case starts a new pull instead of going on with this one.
        race->cleanUp();
        game->setMode(MODE_RACESELECTION);
    }
}

TEST_F(RaceTest, ABadStartIsJudgedWithoutPay) {
    startEventPull(100, 80.0);
    runUntil(PullState::Counting);
    // Creep past the line just before the green light.
    while (race->run().countdown.seconds + TEST_FRAME <= 5.5) frame();
    // The loop above stops where one more update would carry the countdown past 5.5, so the
    // tractor is put over the line for the very last check before green. Speed 0 keeps it from
    // rolling on from there.
    race->tractor().distance = BAD_START_DISTANCE;
    race->tractor().speed = 0;
    runUntil(PullState::Racing);
    // The verdict falls with the green light, while the pull itself still goes on to its end.
    EXPECT_EQ(race->run().result, RACE_RESULT_BAD_START);
    // Read only now, so the comparison below covers just the end of the pull, where a fair start
    // would have been paid.
    const double money = game->record().money();
    Car& car = race->tractor();
    car.setAccelerating(0);
    car.isFinished = true;
    frame();
    // Finishing must not replace the earlier verdict with a win or a loss; the listener still gets
    // its one report, with the bad start as result.
    EXPECT_EQ(race->run().result, RACE_RESULT_BAD_START);
    EXPECT_EQ(race->run().award, 0);
    EXPECT_DOUBLE_EQ(game->record().money(), money);
    ASSERT_EQ(results.calls.size(), 1u);
    EXPECT_EQ(results.calls[0].first, RACE_RESULT_BAD_START);
}

TEST_F(RaceTest, ABadStartUnlocksNothingAndSubmitsNothing) {
    // One of the achievements is tied to this tractor, so with it selected a fair pull of 300 feet
    // would unlock that one too.
    own("Jane Deere");
    startQuickPull();
    runUntil(PullState::Counting);
    while (race->run().countdown.seconds + TEST_FRAME <= 5.5) frame();
    race->tractor().distance = BAD_START_DISTANCE;
    race->tractor().speed = 0;
    runUntil(PullState::Racing);
    ASSERT_EQ(race->run().result, RACE_RESULT_BAD_START);
    // Far enough for every achievement of the tractor, had the start been fair.
    Car& car = race->tractor();
    car.setAccelerating(0);
    car.maxDistance = 300;
    car.isFinished = true;
    frame();
    onResultBoardFor(2);
    ASSERT_NE(control("exitPostRace"), nullptr);  // the board is through its first second
    // rfind with start 0 can only match at the very beginning, so it returns 0 exactly when the
    // command starts with the given word and npos otherwise.
    for (const std::string& h : hostCommands()) {
        EXPECT_NE(h.rfind("unlockAchievement", 0), 0u) << h;
        EXPECT_NE(h.rfind("submitDistance", 0), 0u) << h;
    }
    for (const PullAchievement& a : PULL_ACHIEVEMENTS) EXPECT_FALSE(game->record().flag(a.flag));
}

// --- achievements and the leaderboard ------------------------------------------------

TEST_F(RaceTest, AFirst300FootPullWithJaneDeereUnlocksItsAchievementsThenSubmits) {
    own("Jane Deere");
    startQuickPull();
    finishAt(300);
    onResultBoardFor(0.5);
    EXPECT_EQ(countHost("submitDistance 0 300"), 0);  // not before one second
    // With the board already up and zero seconds asked for, this runs no frame; it only asserts
    // that the pull is still on its result board.
    onResultBoardFor(0);
    // The half second above is 30 updates, so these 40 bring the board to about 1.17 seconds, past
    // the one-second mark at which the commands go out.
    for (int i = 0; i < 40; ++i) frame();
    const std::vector<std::string> expected = {
        "unlockAchievement 200feet", "unlockAchievement 250feet", "unlockAchievement 300feet",
        "unlockAchievement 300jane", "submitDistance 0 300"};
    // Other commands, such as the ticket request, are left out but the order is kept. The
    // comparison thus also fails on a wrong order or on a command sent twice.
    std::vector<std::string> sent;
    for (const std::string& h : hostCommands()) {
        if (h.rfind("unlockAchievement", 0) == 0 || h.rfind("submitDistance", 0) == 0) {
            sent.push_back(h);
        }
    }
    EXPECT_EQ(sent, expected);
    EXPECT_TRUE(game->record().flag("achievement300jane"));
    // Reaching 300 feet sets only the flags whose conditions this pull met, not every flag for
    // that distance.
    EXPECT_FALSE(game->record().flag("achievement300sand"));
    EXPECT_NE(control("exitPostRace"), nullptr);
    EXPECT_NE(control("facebook"), nullptr);

    // A second such pull sends only the distance, written in full.
    tapControl("exitPostRace");
    // The first tap only brings in the rows still missing, because the board is little more than a
    // second old; this second one leaves it.
    tapControl("exitPostRace");
    platform.clearEvents();
    // The position in the list of host commands where the second pull begins, so that the commands
    // of the first are not compared again.
    const std::size_t before = hostCommands().size();
    game->setMode(MODE_RACE);
    // Already flagged achievements are not sent again, although this pull passes the same
    // distances. The fraction shows that the distance is not rounded on its way out.
    finishAt(301.25);
    onResultBoardFor(1.1);
    std::vector<std::string> later(hostCommands().begin() + before, hostCommands().end());
    // Offline (no ticket): asked for one at the start, nothing sent for the
    // online boards but the start itself.
    EXPECT_EQ(later, (std::vector<std::string>{
                         "pullTicket 0", "careerAction {\"kind\":\"pullStart\",\"event\":false}",
                         "submitDistance 0 301.25"}));
}

TEST_F(RaceTest, BackKeyBeforeOneSecondOfTheResultBoardSendsNoDistance) {
    startQuickPull();
    finishAt(120);
    onResultBoardFor(0.5);
    // Setting the key does nothing by itself; the next update reads it and leaves the board.
    platform.setSpecialKey(SPECIAL_KEY_BACK);
    frame();
    EXPECT_EQ(game->mode(), MODE_RACESELECTION);
    for (const std::string& h : hostCommands()) {
        EXPECT_NE(h.rfind("submitDistance", 0), 0u) << h;
        EXPECT_NE(h.rfind("unlockAchievement", 0), 0u) << h;
    }
    EXPECT_EQ(countHost("showFullScreenAd"), 1);  // the back key leaves as the exit button
    EXPECT_FALSE(platform.bannerVisible());
}

// --- what a pull keeps on disk -------------------------------------------------------

TEST_F(RaceTest, WhatThePullSpendsIsOnDiskFromItsSetUp) {
    // Read from the game in memory before the pull; the saved record is compared with these below,
    // after the pull has been left.
    const double gas = serviceCount(game->record(), "Gas");
    const double oil = serviceCount(game->record(), "Gear Oil");
    startQuickPull();
    runUntil(PullState::Counting);
    tapControl("exit");  // left before it is judged: nothing comes back
    ASSERT_EQ(game->mode(), MODE_RACESELECTION);
    const PlayerRecord saved = onDisk(platform);
    EXPECT_EQ(saved.root.get("races").asNumber(), 1);
    EXPECT_EQ(serviceCount(saved, "Gas"), gas - 1);
    EXPECT_EQ(serviceCount(saved, "Gear Oil"), oil - 1);
}

TEST_F(RaceTest, AchievementFlagsAreOnDiskAsSoonAsTheyAreSent) {
    startQuickPull();
    finishAt(260);
    EXPECT_DOUBLE_EQ(onDisk(platform).money(), game->record().money());  // the judgement is kept
    onResultBoardFor(0.5);
    EXPECT_FALSE(onDisk(platform).flag("achievement200"));  // not sent yet
    for (int i = 0; i < 40; ++i) frame();
    // If the unlock has not gone out yet, the disk checks below would say nothing about it, so the
    // test stops here.
    ASSERT_EQ(countHost("unlockAchievement 250feet"), 1);
    const PlayerRecord saved = onDisk(platform);
    EXPECT_TRUE(saved.flag("achievement200"));
    EXPECT_TRUE(saved.flag("achievement250"));
    // 260 feet passes the marks at 200 and 250 but not the one at 300.
    EXPECT_FALSE(saved.flag("achievement300"));

    // A pull that unlocks nothing new writes nothing more on the board.
    tapControl("exitPostRace");
    tapControl("exitPostRace");
    game->setMode(MODE_RACE);
    // Passes 200 and 250 feet again but no new mark, so there is no flag left to set.
    finishAt(270);
    onResultBoardFor(0.5);
    // The set-up and the judgement each save once. Clearing here leaves only the stretch in which
    // the distance is sent, and that must not write at all.
    platform.clearEvents();
    for (int i = 0; i < 40; ++i) frame();
    ASSERT_EQ(countHost("submitDistance 0 270"), 1);
    EXPECT_EQ(countEvents("save"), 0);
}

// --- leaving ----------------------------------------------------------------------------

TEST_F(RaceTest, EverySeventhPullLeftThroughTheResultBoardShowsAnAdvert) {
    for (int races : {5, 6}) {  // the pull about to begin is the sixth, then the seventh
        SCOPED_TRACE(races + 1);
        // The set-up adds one to this count, so 5 becomes 6 and shows no advert, while 6 becomes 7
        // and does.
        game->record().root.set("races", races);
        platform.clearEvents();
        const std::size_t before = hostCommands().size();
        startQuickPull();
        finishAt(80);
        // The last row arrives at 2.1 seconds. After 3 seconds every row is there, so a single tap
        // leaves the board instead of only filling it.
        onResultBoardFor(3);  // every row counted
        tapControl("exitPostRace");
        EXPECT_EQ(game->mode(), MODE_RACESELECTION);
        std::vector<std::string> sent(hostCommands().begin() + before, hostCommands().end());
        const bool advert = std::find(sent.begin(), sent.end(), "showFullScreenAd") != sent.end();
        EXPECT_EQ(advert, races + 1 == 7);
    }
}

TEST_F(RaceTest, LeavingByTheExitButtonMidPullShowsAnAdvertAndJudgesNothing) {
    const double money = game->record().money();
    startQuickPull();
    // Read after the set-up has taken its share, so an equal count later means that leaving gives
    // nothing back and takes nothing more.
    const double gasAfterBuild = serviceCount(game->record(), "Gas");
    runUntil(PullState::Counting);
    tapControl("exit");
    EXPECT_EQ(game->mode(), MODE_RACESELECTION);
    // This is the first pull of the record, so the advert comes from leaving mid-pull and not from
    // the count of seven.
    EXPECT_EQ(countHost("showFullScreenAd"), 1);
    EXPECT_TRUE(results.calls.empty());
    EXPECT_DOUBLE_EQ(game->record().money(), money);
    EXPECT_EQ(serviceCount(game->record(), "Gas"), gasAfterBuild);  // the fuel stays spent
    EXPECT_EQ(race->state(), PullState::None);
    EXPECT_FALSE((race->state() != PullState::None));
    EXPECT_TRUE(platform.screenControls().controls().empty());
    EXPECT_FALSE(race->run().raceClock.has_value());
    // The headless platform keeps a removed light in its map and marks it, so the check is on the
    // mark and not on an empty map.
    for (const auto& [id, light] : platform.pointLights()) EXPECT_TRUE(light.removed);
}

TEST_F(RaceTest, AFirstTapOnTheResultBoardShowsEveryRowTheNextLeaves) {
    startQuickPull();
    finishAt(60);
    onResultBoardFor(1.2);
    EXPECT_EQ(race->run().board.rows, 2);  // rows at once and at 0.7 s
    frame();
    // The hint to return is drawn only once every row is in, so it must be absent while two rows
    // show.
    EXPECT_EQ(platform.findText("Touch Screen To Return"), nullptr);
    tapControl("exitPostRace");
    // The tap fills the board at once, without waiting for an update.
    EXPECT_EQ(race->run().board.rows, RESULTS_COUNT);
    EXPECT_EQ(game->mode(), MODE_RACE);
    // Texts are found among what the last frame drew, so one more frame is needed before the new
    // rows can be looked up.
    frame();
    EXPECT_NE(platform.findText("Touch Screen To Return"), nullptr);
    EXPECT_NE(platform.findText("Award:"), nullptr);
    tapControl("exitPostRace");
    EXPECT_EQ(game->mode(), MODE_RACESELECTION);
}

TEST_F(RaceTest, ResultRowsCountInWithTheShiftSoundExceptTheSecond) {
    startQuickPull();
    finishAt(60);
    tapControl("skip");
    runUntil(PullState::Postrace);
    platform.clearEvents();
    std::vector<std::pair<int, double>> rowTimes;  // row count, seconds into the board
    double t = 0;
    int shiftSounds = 0;
    // 200 updates are a good three seconds, well past the last row at 2.1, so a row too many would
    // be caught by the count below.
    for (int i = 0; i < 200; ++i) {
        const int before = race->run().board.rows;
        const int soundsBefore = countEvents("sound sound/shift_sound.ogg");
        frame();
        t += TEST_FRAME;
        if (race->run().board.rows != before) {
            // t already includes the frame in which the row came in. Taking that frame off gives
            // the time at which it began, so the row of the very first update is noted at 0.
            rowTimes.emplace_back(race->run().board.rows, t - TEST_FRAME);
            const bool sounded = countEvents("sound sound/shift_sound.ogg") > soundsBefore;
            // The second row comes in silently, which is why four rows make three sounds.
            EXPECT_EQ(sounded, race->run().board.rows != 2) << race->run().board.rows;
            shiftSounds += sounded;
        }
    }
    ASSERT_EQ(rowTimes.size(), 4u);
    const double expected[] = {0, 0.7, 1.4, 2.1};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(rowTimes[i].second, expected[i], TEST_FRAME + 1e-9);
    EXPECT_EQ(shiftSounds, 3);
}

TEST_F(RaceTest, PostToFacebookSendsTheShareTextOnEveryTap) {
    startQuickPull();
    // Has three decimals on purpose: the share text below must round it to 152.46.
    finishAt(152.456);
    onResultBoardFor(1.1);
    tapControl("facebook");
    frame();
    tapControl("facebook");
    EXPECT_EQ(countHost("facebookPost I just pulled 152.46 feet in Tillgrove using Big Yeller"), 2);
    EXPECT_EQ(game->mode(), MODE_RACE);
}

// --- sliders, clutch and nitrous --------------------------------------------------------

TEST_F(RaceTest, ThrottleFollowsTheFingerAndDropsToZeroWhenLifted) {
    startQuickPull();
    const ScreenControlValues* bar = control("scrollBg");
    ASSERT_NE(bar, nullptr);
    const double x = centreX(*bar);
    // The slider runs from y 140 at the top to y 668 at the bottom, 528 units long, and the
    // throttle is (668 - y) / 528 held between 0 and 1. At y 404 that is 264 / 528 = 0.5, at 600
    // it is 68 / 528; 130 and 700 lie beyond the ends and give 1 and 0.
    struct Case {
        double y, throttle;
    } cases[] = {{130, 1}, {140, 1}, {404, 0.5}, {600, 68.0 / 528}, {700, 0}};
    platform.pointerDown(0, x, 300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        platform.pointerMove(0, x, c.y);
        EXPECT_DOUBLE_EQ(race->tractor().acceleratorRatio, c.throttle);
        // The knob stops at the ends of the slider even when the finger goes beyond them.
        const double knobY = c.y < 140 ? 140 : (c.y > 668 ? 668 : c.y);
        EXPECT_DOUBLE_EQ(centreY(*control("scroller")), knobY);
        EXPECT_DOUBLE_EQ(centreX(*control("scroller")), 100);
    }
    // Leaves the throttle well open, at 468 / 528, before the finger lifts, so the zero below
    // comes from the lift and not from the last position.
    platform.pointerMove(0, x, 200);
    platform.pointerUp(0, x, 200);
    EXPECT_EQ(countEvents("sound sound/click.ogg"), 0);  // controls are silent in a pull
    EXPECT_DOUBLE_EQ(race->tractor().acceleratorRatio, 0);
    EXPECT_FALSE(race->tractor().isAccelerating);
    EXPECT_DOUBLE_EQ(centreY(*control("scroller")), 668);
}

TEST_F(RaceTest, SlidersReadLayoutUnitsOnAnyViewport) {
    // Twice the layout of 1280 by 768 in both directions. Pointer positions are in pixels, so the
    // bar's centre moves from 100 to 200 and y 808 must be read as 404, half throttle.
    platform.setViewport(2560, 1536);
    startQuickPull();
    const ScreenControlValues* bar = control("scrollBg");
    ASSERT_NE(bar, nullptr);
    EXPECT_DOUBLE_EQ(centreX(*bar), 200);
    platform.pointerDown(0, centreX(*bar), 808);  // layout y 404
    EXPECT_DOUBLE_EQ(race->tractor().acceleratorRatio, 0.5);
    platform.pointerUp(0, centreX(*bar), 808);
}

TEST_F(RaceTest, ClutchHoldsOrLaunchesOnlyInTheFirstQuarter) {
    startQuickPull();
    const ScreenControlValues* bar = control("clutchBg");
    ASSERT_NE(bar, nullptr);
    const double x = centreX(*bar);
    Car& car = race->tractor();
    platform.pointerDown(1, x, 200);  // value above 0.6
    EXPECT_TRUE(car.braking);
    EXPECT_FALSE(car.halfClutch);
    // Letting the clutch out part of the way releases the brake and sets halfClutch. Lifting the
    // finger afterwards must not clear that flag again.
    platform.pointerMove(1, x, 500);  // eased below 0.6
    EXPECT_FALSE(car.braking);
    EXPECT_TRUE(car.halfClutch);
    platform.pointerUp(1, x, 500);  // released: the wheelie flag stays
    EXPECT_FALSE(car.braking);
    EXPECT_TRUE(car.halfClutch);

    // The quarter ends at 75 feet. Beyond it the same press no longer holds the tractor, and it
    // clears the halfClutch left over from the launch.
    car.distance = 80;  // past a quarter of 300 ft
    platform.pointerDown(1, x, 200);
    EXPECT_FALSE(car.braking);
    EXPECT_FALSE(car.halfClutch);
    platform.pointerUp(1, x, 200);
}

TEST_F(RaceTest, ThrottleAndClutchAreHeldTogether) {
    startQuickPull();
    const double throttleX = centreX(*control("scrollBg"));
    const double clutchX = centreX(*control("clutchBg"));
    platform.pointerDown(0, throttleX, 140);
    platform.pointerDown(1, clutchX, 140);
    EXPECT_DOUBLE_EQ(race->tractor().acceleratorRatio, 1);
    EXPECT_TRUE(race->tractor().braking);
    // Each slider follows its own pointer, so lifting the clutch finger must not be taken for the
    // throttle finger lifting.
    platform.pointerUp(1, clutchX, 140);
    EXPECT_DOUBLE_EQ(race->tractor().acceleratorRatio, 1);
}

// Fits a nitrous kit and fills its tank to 100 on a new record of the selected tractor. This has
// to happen before a pull starts, because the set-up reads the parts and then decides whether
// there is a boost button.
class NitrousRaceTest : public RaceTest {
protected:
    void SetUp() override {
        RaceTest::SetUp();
        Value& tractor = own("Big Yeller");
        tractor.set("Nitrous", "Nitrous Kit");
        tractor["serviceItems"].set("Nitrous", 100);
    }
    // Nitrous is stored as a plain number and not as a table like Gas, so serviceCount() would
    // give -1 for it. The active tractor must have service items, since the pointer is used
    // unchecked.
    double tank() { return game->record().getActiveCarServiceItems()->get("Nitrous").asNumber(); }
};

TEST_F(NitrousRaceTest, FiresOnceAtTenMilesAnHourAndBurnsOut) {
    startQuickPull();
    ASSERT_NE(control("boost"), nullptr);
    Car& car = race->tractor();
    // Both are noted before the shot, so the checks compare with the values the tractor was built
    // with.
    const double hp = car.boostHP;
    const double shot = car.boostConsumptionAmount;

    // Just under the limit of 10: the tap is refused and costs nothing.
    car.speed = 9.9;
    tapControl("boost", 2);
    EXPECT_FALSE(race->run().boosting);
    EXPECT_EQ(car.boostAmount, 0);
    EXPECT_EQ(tank(), 100);
    for (int i = 0; i < 20; ++i) frame();  // the pressed look wears off

    car.speed = 10;
    platform.clearEvents();
    tapControl("boost", 2);
    EXPECT_TRUE(race->run().boosting);
    EXPECT_DOUBLE_EQ(car.boostAmount, hp);
    // The shot is taken from the tank in full on the tap itself, not bit by bit while it burns.
    EXPECT_DOUBLE_EQ(tank(), 100 - shot);
    EXPECT_EQ(countEvents("sound sound/Nitrous.ogg"), 1);

    for (int i = 0; i < 20; ++i) frame();
    tapControl("boost", 2);  // while firing
    EXPECT_DOUBLE_EQ(tank(), 100 - shot);

    // Runs a tenth of a second longer than the shot has left, so the burn has surely ended when it
    // is checked.
    const double left = car.boostTime;
    for (double t = 0; t < left + 0.1; t += TEST_FRAME) frame();
    EXPECT_FALSE(race->run().boosting);
    EXPECT_EQ(car.boostAmount, 0);
    EXPECT_EQ(car.boostTime, 0);
    // Fast enough to fire and with plenty in the tank, so the refusal can only come from the one
    // shot per pull being used up.
    car.speed = 20;
    tapControl("boost", 2);  // burnt out
    EXPECT_FALSE(race->run().boosting);
    EXPECT_DOUBLE_EQ(tank(), 100 - shot);
    EXPECT_EQ(countEvents("sound sound/Nitrous.ogg"), 1);
}

TEST_F(NitrousRaceTest, AShotBurntInAPullLeftEarlyIsKept) {
    startQuickPull();
    Car& car = race->tractor();
    const double shot = car.boostConsumptionAmount;
    car.speed = 10;
    tapControl("boost", 2);
    ASSERT_DOUBLE_EQ(tank(), 100 - shot);
    // No judgement happens on this way out, so its save cannot be what writes the spent shot to
    // disk.
    tapControl("exit");
    ASSERT_EQ(game->mode(), MODE_RACESELECTION);
    const PlayerRecord saved = onDisk(platform);
    ASSERT_NE(saved.getActiveCarServiceItems(), nullptr);
    EXPECT_DOUBLE_EQ(saved.getActiveCarServiceItems()->get("Nitrous").asNumber(), 100 - shot);
}

TEST_F(NitrousRaceTest, OneShotInTheTankShowsTheIconButNoButton) {
    const double shot = catalogue().findPart("Nitrous", "Nitrous Kit")->consumptionAmount.value();
    // Exactly one shot is not enough for a button: the tank has to hold more than that. The icon
    // is still drawn, as a picture that takes no touch.
    game->record().getActiveCarServiceItems()->set("Nitrous", shot);
    startQuickPull();
    EXPECT_EQ(control("boost"), nullptr);
    EXPECT_NE(platform.findQuad("ui/controls/Nitrous.png"), nullptr);
}

// --- layout, gauges, scene --------------------------------------------------------------

TEST_F(RaceTest, SwappedControlsMirrorSlidersExitAndTheEngineGauge) {
    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped);
        // Set before the pull starts, so the controls are already created on the chosen side.
        game->settings().flippedGauges = swapped;
        startQuickPull();
        frame();
        // Swapping mirrors a centre x into 1280 - x: the throttle goes from 100 to 1180, the
        // clutch from 1170 to 110, exit from 60 to 1220 and the engine gauge from 960 to 320.
        // Heights stay the same.
        EXPECT_DOUBLE_EQ(centreX(*control("scrollBg")), swapped ? 1180 : 100);
        EXPECT_DOUBLE_EQ(centreX(*control("scroller")), swapped ? 1180 : 100);
        EXPECT_DOUBLE_EQ(centreX(*control("clutchBg")), swapped ? 110 : 1170);
        EXPECT_DOUBLE_EQ(centreX(*control("exit")), swapped ? 1220 : 60);
        EXPECT_DOUBLE_EQ(centreY(*control("exit")), 50);
        const HeadlessPlatform::DrawnQuad* rpm = platform.findQuad("ui/controls/RPM_26Turbo.png");
        ASSERT_NE(rpm, nullptr);
        EXPECT_DOUBLE_EQ(rpm->cx, swapped ? 320 : 960);
        EXPECT_DOUBLE_EQ(rpm->cy, 145);
        EXPECT_DOUBLE_EQ(rpm->width, 280);
        // The result board and its buttons stay where they are.
        finishAt(70);
        EXPECT_DOUBLE_EQ(centreX(*control("skip")), 1000);
        onResultBoardFor(1.1);
        EXPECT_DOUBLE_EQ(centreX(*control("facebook")), 1000);
        const HeadlessPlatform::DrawnQuad* board = platform.findQuad("race/Scoreboard.png");
        ASSERT_NE(board, nullptr);
        EXPECT_DOUBLE_EQ(board->cx, 320);
        race->cleanUp();
        game->setMode(MODE_RACESELECTION);
    }
}

TEST_F(RaceTest, EngineNeedleFollowsTheRpmAndGaugesGoWhenTheTractorIsFinished) {
    startQuickPull();
    // The width of 280, the same as the engine gauge's, picks out its needle from others that may
    // share the texture. The pointer goes into the list of drawn quads, so it is looked up again
    // after every new frame.
    auto needle = [this]() -> const HeadlessPlatform::DrawnQuad* {
        for (const auto& q : platform.quads()) {
            if (q.texture == "ui/controls/Needle2.png" && q.width == 280) return &q;
        }
        return nullptr;
    };
    for (double rpm : {0.0, 6000.0}) {
        race->tractor().rpm = rpm;
        // Draws without an update in between; an update would let the engine change the rpm just
        // set.
        platform.beginFrame();
        game->render();
        ASSERT_NE(needle(), nullptr);
        EXPECT_DOUBLE_EQ(needle()->rotationRadians, rpm / 1412 - 0.17 * PULL_PI);
    }
    // The same formula worked out for 6000 rpm: 6000 / 1412 is 4.249, less 0.17 pi, which is
    // 0.534, gives 3.715 radians.
    EXPECT_NEAR(needle()->rotationRadians, 3.715, 0.001);
    race->tractor().isFinished = true;
    platform.beginFrame();
    game->render();
    EXPECT_EQ(needle(), nullptr);
    EXPECT_EQ(platform.findQuad("ui/controls/BoostGauge.png"), nullptr);
}

TEST_F(RaceTest, StartFlagWavesUntilTheGreenLight) {
    startQuickPull();
    // The waving flag goes through several textures with a common beginning, so any of them counts
    // as the flag being drawn.
    auto flagDrawn = [this] {
        for (const auto& q : platform.quads()) {
            if (q.texture.rfind("race/FlagFrame", 0) == 0) return true;
        }
        return false;
    };
    EXPECT_TRUE(flagDrawn());
    runUntil(PullState::Racing);
    // One full frame in the racing state, so that the list of quads checked next comes from a
    // drawing made after the green light.
    frame();
    EXPECT_FALSE(flagDrawn());
}

TEST_F(RaceTest, CameraClosesInAndTheWeightBoxSlidesUpTheSled) {
    startQuickPull();
    runUntil(PullState::Racing);
    Car& car = race->tractor();
    auto weightY = [this]() {
        for (const auto& m : platform.models()) {
            if (m.model == "Sled/Weight.obj") return m.position.y;
        }
        // Far outside any expected place, so a weight that was not drawn fails the comparison
        // below instead of passing by chance.
        return -1e9;
    };
    // The camera starts 100 behind the tractor at height 70 and gains 0.2 per foot until 75 feet,
    // then stays 85 behind at height 55. At 70 feet that is 70 - 100 + 14 = -16 and 70 - 14 = 56.
    // The weight box starts 38 behind the tractor and slides 15 forward over 140 feet, so at 70
    // feet it is 30.5 behind, and from 140 on it stays 23 behind.
    struct Case {
        double feet, cameraY, cameraZ, weight;
    } cases[] = {{0, -100, 70, -38},
                 {70, -16, 56, -30.5},
                 {75, -10, 55, -38 + 15 * 75.0 / 140},
                 {140, 55, 55, -23},
                 {200, 115, 55, -23}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feet);
        car.distance = c.feet;
        platform.beginFrame();
        game->render();
        EXPECT_DOUBLE_EQ(platform.camera().position.x, 5);
        EXPECT_NEAR(platform.camera().position.y, c.cameraY, 1e-9);
        EXPECT_NEAR(platform.camera().position.z, c.cameraZ, 1e-9);
        EXPECT_NEAR(weightY(), c.feet + c.weight, 1e-9);
    }
    EXPECT_DOUBLE_EQ(platform.projection().nearPlane, 2.0);
    EXPECT_DOUBLE_EQ(platform.projection().farPlane, 20000);
    EXPECT_DOUBLE_EQ(platform.projection().fovDegrees, 60);
}

TEST_F(RaceTest, RollerCrossesTheTrackAndTheSledFollowsTheTractor) {
    startQuickPull();
    for (const auto& [id, light] : platform.pointLights()) {
        EXPECT_EQ(light.model, "race/Track/Track.bai");
        EXPECT_EQ(light.nodeName, "Bulb");
        EXPECT_DOUBLE_EQ(light.diffuse.r, 0.8);
        EXPECT_DOUBLE_EQ(light.diffuse.b, 0);
        EXPECT_DOUBLE_EQ(light.constant, 0.3);
        EXPECT_DOUBLE_EQ(light.linear, 0.03);
        EXPECT_DOUBLE_EQ(light.quadratic, 0.005);
    }
    const int frames = 59;  // one second with the set-up update
    for (int i = 0; i < frames; ++i) frame();
    // The roller starts at x 4 and moves 10 units a second towards negative x. The set-up update
    // counts too, so after 60 updates it stands at about -6.
    EXPECT_NEAR(race->run().rollerX, 4 - 10.0 * (frames + 1) * TEST_FRAME, 1e-9);

    Car& car = race->tractor();
    car.distance = 50;
    car.x = -2;
    race->sledWheelRotation = 30;
    platform.beginFrame();
    game->render();
    // The sled's parts keep fixed distances behind the tractor at 50 feet: 33 for the body, 40 and
    // 34 for the wheels. Only the wheels take the rotation of 30. The roller stays at 550 whatever
    // the tractor does.
    struct Piece {
        const char* model;
        const char* sub;
        double y, z, rotX;
    } pieces[] = {{"Sled/Sled.obj", "Sled:SledBody", 50 - 33, 0.6, 0},
                  {"Sled/Sled.obj", "Wheel001", 50 - 40, 2.6, 30},
                  {"Sled/Sled.obj", "Wheel002", 50 - 34, 2.6, 30},
                  {"Dirt Roller/Roller.obj", "", 550, 6, 0}};
    for (const Piece& p : pieces) {
        SCOPED_TRACE(std::string(p.model) + " " + p.sub);
        const HeadlessPlatform::DrawnModel* found = nullptr;
        for (const auto& m : platform.models()) {
            if (m.model == p.model && m.subModel == p.sub) found = &m;
        }
        ASSERT_NE(found, nullptr);
        // The roller is the one piece without a part name, and it follows its own path across the
        // track; the sled's pieces share the tractor's sideways position.
        if (std::string(p.sub).empty()) {
            EXPECT_DOUBLE_EQ(found->position.x, race->run().rollerX);
        } else {
            EXPECT_DOUBLE_EQ(found->position.x, 4 - 2);  // lane centre plus the drift
        }
        EXPECT_DOUBLE_EQ(found->position.y, p.y);
        EXPECT_DOUBLE_EQ(found->position.z, p.z);
        EXPECT_DOUBLE_EQ(found->rotationDegrees.x, p.rotX);
        EXPECT_DOUBLE_EQ(found->scale, RACE_CAR_SCALE);
    }
}

// --- replay -------------------------------------------------------------------------------

TEST_F(RaceTest, ReplayPlaysTheRecordingFromTheSideThenShowsTheResultBoard) {
    startQuickPull();
    runUntil(PullState::Racing);
    // Nothing is recorded during the countdown; the recording begins with the pull itself.
    const std::size_t recordedAtStart = race->run().replay.samples().size();
    EXPECT_EQ(recordedAtStart, 0u);
    for (int i = 0; i < 120; ++i) frame();
    EXPECT_EQ(race->run().replay.samples().size(), 120u);  // one per update
    const double reached = race->tractor().distance;
    race->tractor().setAccelerating(0);
    race->tractor().isFinished = true;
    frame();
    ASSERT_EQ(race->state(), PullState::Replay);
    // Taken after the finishing update, so it is the final length, which the replay may neither
    // add to nor cut.
    const std::size_t recorded = race->run().replay.samples().size();
    EXPECT_TRUE(race->run().replayPlaying());
    EXPECT_NE(control("skip"), nullptr);
    EXPECT_EQ(control("scrollBg"), nullptr);
    EXPECT_EQ(control("exit"), nullptr);

    int updates = 0;
    double lastShown = -1;
    while (race->state() == PullState::Replay && updates < 1000) {
        frame();
        ++updates;
        // The update that ends the replay changes the state and the camera, so the side view is
        // checked only while the replay still runs.
        if (race->state() == PullState::Replay) {
            EXPECT_GE(race->tractor().distance, lastShown);
            lastShown = race->tractor().distance;
            EXPECT_DOUBLE_EQ(platform.camera().position.x, -40);
            EXPECT_DOUBLE_EQ(platform.camera().angleAround, 270);
        }
    }
    EXPECT_EQ(race->state(), PullState::Postrace);
    // The replay shows about one sample per update, so it lasts as many updates as were recorded,
    // give or take a few at its ends.
    EXPECT_NEAR(updates, static_cast<int>(recorded), 3);
    EXPECT_NEAR(lastShown, reached, 1.0);
    EXPECT_EQ(race->run().replay.samples().size(), recorded);  // nothing more recorded
    EXPECT_FALSE(race->run().started());
    EXPECT_EQ(control("skip"), nullptr);
}

// Stainless Diesel as bought runs on to the hard stop at full throttle.
TEST_F(RaceTest, AtTheHardStopTheTractorStopsAndTheReplayAgreesWithTheRecording) {
    own("Stainless Diesel");
    startQuickPull();
    platform.pointerDown(0, centreX(*control("scrollBg")), 140);  // full throttle
    runUntil(PullState::Racing);
    Car& car = race->tractor();
    for (int i = 0; i < 3000 && car.distance < HARD_STOP_DISTANCE; ++i) frame();
    // The update that got there ends on the stop exactly and says when.
    ASSERT_EQ(car.distance, HARD_STOP_DISTANCE);
    const double reached = car.maxDistance;
    EXPECT_EQ(reached, HARD_STOP_DISTANCE);
    // Holds the moment the stop was reached, which lies within the last update and not simply at
    // its end: later than the time before that update and no later than the time after it.
    ASSERT_TRUE(car.stopSeconds);
    EXPECT_GT(*car.stopSeconds, car.secondsRacing - TEST_FRAME);
    EXPECT_LE(*car.stopSeconds, car.secondsRacing);
    const double stopSeconds = *car.stopSeconds;
    // The dead stop comes with the stop itself.
    const int tireStops = countEvents("sound sound/TireStop.ogg");
    platform.clearEvents();

    // Standing at the hard stop, the engine back to idle and the wheels at rest.
    int standing = 0, moving = 0;
    double lastRpm = 0, lastWheelSpeed = 0;
    while (race->state() == PullState::Racing && standing < 1000) {
        frame();
        ++standing;
        // The update that starts the replay already puts replay values on the tractor, so the last
        // readings are taken only from updates that are still racing.
        if (race->state() != PullState::Racing) break;
        if (car.speed != 0 || car.distance != HARD_STOP_DISTANCE) ++moving;
        lastRpm = car.rpm;
        lastWheelSpeed = car.wheelSpeed;
    }
    ASSERT_EQ(race->state(), PullState::Replay);
    EXPECT_EQ(moving, 0);
    EXPECT_EQ(lastRpm, 700);
    EXPECT_EQ(lastWheelSpeed, 0);
    // The sound may have come before the events were cleared or after; the sum of both counts must
    // be one.
    EXPECT_EQ(tireStops + countEvents("sound sound/TireStop.ogg"), 1);
    EXPECT_EQ(countEvents("sound sound/car1_1500rpm.ogg"), 1);
    // With the tractor at rest, the pull ends only when the stall time of 3.5 seconds runs out,
    // and two frames are allowed for rounding to whole updates.
    EXPECT_NEAR(standing * TEST_FRAME, 3.5, 2 * TEST_FRAME);  // the stall timer, as anywhere
    EXPECT_EQ(car.maxDistance, reached);
    ASSERT_EQ(results.calls.size(), 1u);
    EXPECT_EQ(results.calls[0], std::make_pair(RACE_RESULT_WIN, reached));
    EXPECT_EQ(race->run().award, 35);

    // The time noted at the stop must not move on while the tractor stands there.
    EXPECT_EQ(car.stopSeconds, stopSeconds);

    // The replay shows each recorded sample exactly, the last ones standing,
    // and never a step back from past the stop.
    const std::vector<ReplaySample>& samples = race->run().replay.samples();
    EXPECT_EQ(samples.back().distance, HARD_STOP_DISTANCE);
    for (std::size_t i = 1; i < samples.size(); ++i)
        ASSERT_GE(samples[i].distance, samples[i - 1].distance) << "sample " << i;
    int shown = 0, differing = 0;
    while (race->run().replayPlaying() && shown < 2000) {
        frame();
        ++shown;
        if (!race->run().replayPlaying()) break;
        // keyIndex is one past the sample now shown, hence the step back by one. The tractor must
        // match that sample exactly, without any blending between two samples.
        const ReplaySample& s = samples[race->run().replay.keyIndex() - 1];
        if (car.distance != s.distance || car.wheelRotation != s.wheelRotation) ++differing;
    }
    EXPECT_EQ(race->state(), PullState::Postrace);
    // Makes sure that many samples were really compared, since a replay that ended at once would
    // also show no difference.
    EXPECT_GT(shown, 200);
    EXPECT_EQ(differing, 0);
    // The board says the distance the dial showed, and how long it took.
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_EQ(game->pullSnapshot()->boardDistance,
              "500 ft in " + formatNumber("%.2f", stopSeconds) + " s");
}

TEST_F(RaceTest, SkipOnTheFirstReplayUpdateGoesStraightToTheResultBoard) {
    startQuickPull();
    finishAt(90);
    // finishAt() stops right at the start of the replay, so this tap comes before any of it has
    // been played.
    tapControl("skip");
    frame();
    EXPECT_EQ(race->state(), PullState::Postrace);
    EXPECT_FALSE(race->run().replayPlaying());
    EXPECT_FALSE(race->run().started());
    // The replay's button is gone and the result board has not put up its own yet, so for this
    // moment nothing can be touched.
    EXPECT_TRUE(platform.screenControls().controls().empty());
    frame();
    EXPECT_NE(platform.findQuad("race/Scoreboard2.png"), nullptr);
    EXPECT_NE(platform.findText("Distance:"), nullptr);
    EXPECT_NE(platform.findText("90.0 ft"), nullptr);
}

// The result board's touch areas, grown for a finger, never overlap at any
// screen shape: a tap meant for "Post to Facebook" cannot leave the board.
TEST_F(RaceTest, NoTwoTouchAreasOfTheResultBoardOverlapAtAnyShape) {
    startQuickPull();
    finishAt(120);
    // Long enough for the board's own buttons to be there, since they come only after its first
    // second.
    onResultBoardFor(1.5);
    const int shapes[][2] = {{1280, 768},  {1688, 780}, {2532, 1170}, {1024, 768},
                             {2732, 2048}, {768, 1024}, {780, 1688}};
    for (const auto& shape : shapes) {
        platform.setViewport(shape[0], shape[1]);
        // Lets the game take in the new size; the frame after it brings the controls into their
        // places for that shape.
        game->checkViewport();
        frame();
        std::vector<ScreenControlValues> live;
        for (const ScreenControlValues& c : platform.screenControls().controls())
            if (c.interactive) live.push_back(c);
        // Without the button there would be few areas or none to compare, and the test would pass
        // without having checked anything.
        ASSERT_NE(control("facebook"), nullptr);
        for (std::size_t i = 0; i < live.size(); ++i) {
            // Starts after i, so each pair is compared once and no area is compared with itself.
            for (std::size_t j = i + 1; j < live.size(); ++j) {
                const ScreenControlValues &a = live[i], &b = live[j];
                // The smaller right edge less the larger left edge is the shared width. Spans of 0
                // to 100 and 80 to 150 share 100 - 80 = 20; spans that lie apart give a negative
                // number.
                const double w =
                    std::min(a.touchRight, b.touchRight) - std::max(a.touchLeft, b.touchLeft);
                const double h =
                    std::min(a.touchBottom, b.touchBottom) - std::max(a.touchTop, b.touchTop);
                // Areas overlap only when they share both width and height; two that merely touch
                // along an edge give 0 and are allowed.
                EXPECT_FALSE(w > 0 && h > 0)
                    << a.name << " and " << b.name << " overlap by " << w << "x" << h << " px at "
                    << shape[0] << "x" << shape[1];
            }
        }
    }
}

}  // namespace
}  // namespace tg
