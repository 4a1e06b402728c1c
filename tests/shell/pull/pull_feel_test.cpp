// What a player sees and hears around the physics of a pull: the light tree
// and its sound at the countdown's own times, the cue to hold the throttle
// up, the slip sound and the heavier dirt, the stop horn, the full pull, the
// backfire on a lift, and the result board with its words and its chart.
// None of it may move the pull: the reference pulls are checked in
// reference_pull_test.cpp with all of it running.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/number_text.h"
#include "pull/light_tree.h"
#include "pull/pull_chart.h"
#include "pull/pull_feedback.h"
#include "pull/result_board.h"
#include "race_fixture.h"
#include "support/real_pull.h"

namespace tg {
namespace {

constexpr double DT60 = 1.0 / 60;

// The sound lines the platform printed since the last call.
class SoundLines {
public:
    explicit SoundLines(const HeadlessPlatform& platform) : platform_(platform) {}
    std::vector<std::string> fresh() {
        std::vector<std::string> out;
        const auto& events = platform_.events();
        for (; seen_ < events.size(); ++seen_)
            if (events[seen_].rfind("sound ", 0) == 0) out.push_back(events[seen_].substr(6));
        return out;
    }

private:
    const HeadlessPlatform& platform_;
    std::size_t seen_ = 0;
};

int count(const std::vector<std::string>& v, const std::string& s) {
    return static_cast<int>(std::count(v.begin(), v.end(), s));
}

int quadsOf(const HeadlessPlatform& platform, const std::string& texture) {
    int n = 0;
    for (const auto& q : platform.quads()) n += q.texture == texture;
    return n;
}

// --- distances as text ------------------------------------------------------------------

TEST(DistanceText, FeetToOneDecimalCutNotRounded) {
    struct Case {
        double feet;
        const char* text;
    };
    const Case cases[] = {
        {148.555, "148.5 ft"}, {149.96, "149.9 ft"}, {150.0, "150.0 ft"}, {148.6, "148.6 ft"},
        {151.951, "151.9 ft"}, {0, "0.0 ft"},        {500, "500.0 ft"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatFeet(c.feet), c.text) << c.feet;
}

// --- the light tree and the throttle cue --------------------------------------------------

// Each lamp lights, with its sound, on the first update at or past its time
// on the countdown clock, and the green on the update of the green light.
TEST(LightTree, LampsAndTheirSoundAtTheCountdownsOwnTimes) {
    for (double dt : {DT60, 1.0 / 30}) {
        SCOPED_TRACE(dt);
        RealPull pull;
        SoundLines sounds(pull.platform);
        pull.start(dt);
        std::vector<double> litAt;  // countdown clock at each lamp sound, -1 for the green
        double previousClock = -1;
        int previousLamps = 0;
        pull.run(dt, [&](RealPull& p) {
            p.fingers->throttle(1);
            const Race::Run& run = p.race().run();
            const int tree = count(sounds.fresh(), TREE_LAMP_SOUND);
            EXPECT_EQ(p.snapshot().treeLamps, previousLamps + tree);
            for (int i = 0; i < tree; ++i)
                litAt.push_back(run.state == PullState::Counting ? run.countdown.seconds : -1);
            if (tree > 0 && run.state == PullState::Counting) {
                // The first update at or past the lamp's time lit it.
                const double due = TREE_LAMP_SECONDS[previousLamps];
                EXPECT_GE(run.countdown.seconds, due);
                EXPECT_LT(previousClock, due);
            }
            previousLamps = p.snapshot().treeLamps;
            previousClock = run.state == PullState::Counting ? run.countdown.seconds : -1;
        });
        ASSERT_EQ(litAt.size(), static_cast<std::size_t>(TREE_LAMP_COUNT));
        EXPECT_EQ(litAt.front(), 0);  // the stage lamp with the countdown's start
        EXPECT_EQ(litAt.back(), -1);  // the green with the green light
        EXPECT_EQ(pull.snapshot().treeLamps, TREE_LAMP_COUNT);
    }
}

TEST(LightTree, DrawnLitAsTheCountdownGoesAndGoneAfterTheGreen) {
    RealPull pull;
    pull.start(DT60);
    auto frameTo = [&](auto done) {
        for (int i = 0; i < 2000 && !done(); ++i) {
            pull.fingers->throttle(1);
            pull.frame(DT60);
        }
    };
    frameTo([&] { return pull.race().run().countdown.seconds >= 3.6; });
    EXPECT_TRUE(pull.snapshot().treeShown);
    EXPECT_EQ(quadsOf(pull.platform, "race/TreeStage.png"), 1);
    EXPECT_EQ(quadsOf(pull.platform, "race/TreeAmber.png"), 2);
    EXPECT_EQ(quadsOf(pull.platform, "race/TreeLampOff.png"), 2);
    EXPECT_EQ(quadsOf(pull.platform, "ui/controls/GreenLight.png"), 0);
    frameTo([&] { return pull.race().state() == PullState::Racing; });
    pull.frame(DT60);
    EXPECT_EQ(quadsOf(pull.platform, "ui/controls/GreenLight.png"), 1);
    frameTo([&] { return !pull.snapshot().treeShown; });
    EXPECT_EQ(pull.race().state(), PullState::Racing);
    pull.frame(DT60);
    EXPECT_EQ(quadsOf(pull.platform, "race/TreeBody.png"), 0);
}

TEST_F(RaceTest, AJumpedStartShowsRedForGreen) {
    startQuickPull();
    runUntil(PullState::Counting);
    race->tractor().distance = BAD_START_DISTANCE + 1;  // crept over the line
    runUntil(PullState::Racing);
    frame();
    EXPECT_EQ(race->run().result, RACE_RESULT_BAD_START);
    EXPECT_NE(platform.findQuad("ui/controls/RedLight.png"), nullptr);
    EXPECT_EQ(platform.findQuad("ui/controls/GreenLight.png"), nullptr);
}

TEST(ThrottleCue, ShownWhileTheThrottleIsDownInTheCountdownGoneOnceItIsUp) {
    RealPull pull;
    pull.start(DT60);
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) pull.frame(DT60);
    };
    frames(30);
    ASSERT_EQ(pull.race().state(), PullState::Counting);
    EXPECT_EQ(pull.snapshot().throttleCue, 1);
    EXPECT_NE(pull.platform.findQuad(THROTTLE_CUE), nullptr);

    // Half way is not up: the cue stays.
    pull.fingers->throttle(0.5);
    frames(30);
    EXPECT_EQ(pull.snapshot().throttleCue, 1);

    // Held up: it fades within a quarter of a second and is gone.
    pull.fingers->throttle(1);
    frames(2);
    EXPECT_GT(pull.snapshot().throttleCue, 0);
    EXPECT_LT(pull.snapshot().throttleCue, 1);
    frames(15);
    EXPECT_EQ(pull.snapshot().throttleCue, 0);
    EXPECT_EQ(pull.platform.findQuad(THROTTLE_CUE), nullptr);

    // Let go again before the green: it comes back.
    pull.fingers->throttle(0);
    frames(20);
    EXPECT_EQ(pull.snapshot().throttleCue, 1);

    // After the green it is gone whatever the throttle.
    for (int i = 0; i < 1000 && pull.race().state() != PullState::Racing; ++i) pull.frame(DT60);
    frames(20);
    EXPECT_EQ(pull.snapshot().throttleCue, 0);
    EXPECT_EQ(pull.platform.findQuad(THROTTLE_CUE), nullptr);
}

// Beside the slider, on the side of the track, clear of its knob's path.
TEST(ThrottleCue, StandsBesideTheThrottleOnEitherSide) {
    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped);
        RealPull pull;
        pull.game->settings().flippedGauges = swapped;
        pull.start(DT60);
        pull.frame(DT60);
        const HeadlessPlatform::DrawnQuad* cue = pull.platform.findQuad(THROTTLE_CUE);
        ASSERT_NE(cue, nullptr);
        const double throttleX = pull.snapshot().places.throttleTop.x;
        const double gap = std::abs(cue->cx - throttleX) - cue->width / 2;
        EXPECT_GT(gap, 50);  // the knob is 100 wide
        EXPECT_LT(gap, 90);
        EXPECT_EQ(cue->cx > throttleX, !swapped);
    }
}

// --- while the pull runs ------------------------------------------------------------------

// The reference pull loses grip at 106 ft: from that update on the spin
// sound loops and the heavier dirt flies, until the pull is judged.
TEST(PullFeedback, SlipSoundAndHeavierDirtFromTheUpdateGripIsLost) {
    RealPull pull;
    SoundLines sounds(pull.platform);
    pull.start(DT60);
    std::optional<double> slipSoundAt;
    bool sprayBeforeSlip = false;
    bool gripLostBefore = false;
    pull.run(DT60, [&](RealPull& p) {
        p.fingers->throttle(1);
        const std::vector<std::string> fresh = sounds.fresh();
        if (count(fresh, TIRE_SPIN_SOUND) > 0) {
            EXPECT_FALSE(slipSoundAt.has_value()) << "the spin sound started twice";
            EXPECT_FALSE(gripLostBefore) << "the sound came an update late";
            ASSERT_TRUE(p.car().slipDistance.has_value());
            slipSoundAt = *p.car().slipDistance;
        }
        gripLostBefore = p.car().slipDistance.has_value();
        const bool slipping = p.car().isSlipping && p.race().state() == PullState::Racing;
        EXPECT_EQ(p.snapshot().slipping, slipping && !p.car().isFinished);
        for (const auto& [id, e] : p.platform.emitters()) {
            if (e.settings.texture != "race/DirtParticle1.png") continue;  // the heavier dirt
            if (e.removed) continue;
            if (!slipping && e.settings.rate > 0) sprayBeforeSlip = true;
            if (slipping) {
                EXPECT_EQ(e.settings.rate, SLIP_SPRAY_RATE);
            }
        }
    });
    ASSERT_TRUE(slipSoundAt.has_value());
    EXPECT_NEAR(*slipSoundAt, REFERENCE_SLIP_FEET, REFERENCE_FEET_TOLERANCE);
    EXPECT_FALSE(sprayBeforeSlip);
    // Judged: the loop is stopped.
    for (const auto& s : pull.platform.playingSounds()) EXPECT_NE(s.name, TIRE_SPIN_SOUND);
    EXPECT_FALSE(pull.snapshot().slipping);
}

TEST(PullFeedback, TheStopIsMarkedByTheHornAndTheDistanceUntilTheJudging) {
    RealPull pull;
    SoundLines sounds(pull.platform);
    pull.start(DT60);
    int horns = 0;
    bool bannerWhileStill = true;
    pull.run(DT60, [&](RealPull& p) {
        p.fingers->throttle(1);
        const std::vector<std::string> fresh = sounds.fresh();
        horns += count(fresh, STOP_HORN_SOUND);
        if (count(fresh, "sound/TireStop.ogg") > 0) {
            EXPECT_EQ(count(fresh, STOP_HORN_SOUND), 1);
        }
        if (horns > 0 && p.snapshot().banner != "STOP") bannerWhileStill = false;
    });
    EXPECT_EQ(horns, 1);
    EXPECT_TRUE(bannerWhileStill);
    // The judged pull's replay shows no banner.
    pull.frame(DT60);
    EXPECT_EQ(pull.snapshot().banner, "");
    EXPECT_EQ(count(sounds.fresh(), STOP_HORN_SOUND), 0);
}

TEST_F(RaceTest, PassingTheTrackLengthIsAFullPull) {
    startQuickPull();
    runUntil(PullState::Racing);
    SoundLines sounds(platform);
    sounds.fresh();
    race->tractor().distance = race->trackDistance - 0.5;
    frame();
    EXPECT_FALSE(race->snapshot().fullPull);
    race->tractor().distance = race->trackDistance;
    frame();
    EXPECT_TRUE(race->snapshot().fullPull);
    EXPECT_EQ(race->snapshot().banner, "FULL PULL");
    frame();
    EXPECT_NE(platform.findText("FULL PULL"), nullptr);
    EXPECT_EQ(count(sounds.fresh(), FULL_PULL_SOUND), 1);
    frames(static_cast<int>(FULL_PULL_BANNER_SECONDS * 60) + 2);
    EXPECT_EQ(race->snapshot().banner, "");
    EXPECT_EQ(count(sounds.fresh(), FULL_PULL_SOUND), 0);  // once a pull
}

TEST(PullFeedback, ALiftWithTheEngineUpBackfiresAndOneAtIdleDoesNot) {
    RealPull pull;
    SoundLines sounds(pull.platform);
    pull.start(DT60);
    auto until = [&](auto done) {
        for (int i = 0; i < 2000 && !done(); ++i) pull.frame(DT60);
    };
    until([&] { return pull.race().state() == PullState::Counting; });
    // Up and straight down again, the engine still at idle: no bang.
    pull.fingers->throttle(1);
    pull.frame(DT60);
    ASSERT_LT(pull.car().rpm, BACKFIRE_RPM);
    pull.fingers->throttle(0);
    pull.frame(DT60);
    EXPECT_EQ(count(sounds.fresh(), BACKFIRE_SOUND), 0);
    // Revved in neutral, then lifted: one bang.
    pull.fingers->throttle(1);
    until([&] { return pull.car().rpm >= 5000; });
    pull.fingers->throttle(0);
    pull.frame(DT60);
    pull.frame(DT60);
    EXPECT_EQ(count(sounds.fresh(), BACKFIRE_SOUND), 1);
}

// Every sound of the pull goes through the sound effects switch the options
// set: switched off, a whole pull prints not one sound line.
TEST(PullFeedback, SoundsSwitchedOffPlayNothing) {
    RealPull pull;
    pull.platform.setSoundEffectsEnabled(false);  // what the options' sound switch does
    SoundLines sounds(pull.platform);
    pull.start(DT60);
    pull.run(DT60, [](RealPull& p) { p.fingers->throttle(1); });
    EXPECT_TRUE(sounds.fresh().empty());
    EXPECT_NEAR(pull.car().maxDistance, REFERENCE_PULL_FEET, REFERENCE_FEET_TOLERANCE);
}

// --- the result board ---------------------------------------------------------------------

TEST(ResultBoardText, GoalDistanceVerdictAndAward) {
    struct Case {
        int result;
        double feet;
        std::optional<double> goal;
        double award;
        ResultBoardText want;
    };
    const Case cases[] = {
        {RACE_RESULT_WIN, 150.04, 150.0, 50, {"Goal 150 ft", "150.0 ft", "WON", true, "+50"}},
        {RACE_RESULT_LOSE, 149.96, 150.0, 5, {"Goal 150 ft", "149.9 ft", "LOST", false, "+5"}},
        {RACE_RESULT_WIN,
         101.3,
         std::nullopt,
         30,
         {"Quick: 50 / 100 / 150 ft", "101.3 ft", "WON", true, "+30"}},
        {RACE_RESULT_LOSE,
         12,
         std::nullopt,
         0,
         {"Quick: 50 / 100 / 150 ft", "12.0 ft", "LOST", false, "+0"}},
        {RACE_RESULT_BAD_START, 88, 200.0, 0, {"Goal 200 ft", "88.0 ft", "BAD START", false, "+0"}},
    };
    for (const Case& c : cases) {
        const ResultBoardText t = resultBoardText(c.result, c.feet, c.goal, c.award);
        EXPECT_EQ(t.goal, c.want.goal);
        EXPECT_EQ(t.distance, c.want.distance);
        EXPECT_EQ(t.verdict, c.want.verdict);
        EXPECT_EQ(t.won, c.want.won);
        EXPECT_EQ(t.award, c.want.award);
    }
}

// An event pull just over and just under its goal, judged by the real pull
// screen: the board says so, with the distance and the pay.
TEST_F(RaceTest, TheBoardSaysWonOrLostAgainstTheEventsGoal) {
    struct Case {
        double feet;
        const char* verdict;
        const char* distance;
        const char* award;
    };
    const Case cases[] = {{150.04, "WON", "150.0 ft", "+50"}, {149.96, "LOST", "149.9 ft", "+5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feet);
        startEventPull(150, 50);
        finishAt(c.feet);
        onResultBoardFor(2.2);  // every row counted in
        frame();
        const PullSnapshot s = race->snapshot();
        EXPECT_EQ(s.boardVerdict, c.verdict);
        EXPECT_EQ(s.boardGoal, "Goal 150 ft");
        EXPECT_EQ(s.boardDistance, c.distance);
        EXPECT_EQ(s.boardAward, c.award);
        for (const char* text : {c.verdict, "Goal 150 ft", c.distance, c.award})
            EXPECT_NE(platform.findText(text), nullptr) << text;
        race->cleanUp();
        game->setMode(MODE_RACESELECTION);
    }
}

TEST_F(RaceTest, TheVerdictAndThePayAreCountedInAfterTheDistance) {
    startEventPull(150, 50);
    finishAt(160);
    onResultBoardFor(0);
    frame();
    EXPECT_NE(platform.findText("Goal 150 ft"), nullptr);
    EXPECT_NE(platform.findText("160.0 ft"), nullptr);
    EXPECT_EQ(platform.findText("WON"), nullptr);
    onResultBoardFor(1.5);
    frame();
    EXPECT_NE(platform.findText("WON"), nullptr);
    EXPECT_EQ(platform.findText("+50"), nullptr);
    onResultBoardFor(0.8);
    frame();
    EXPECT_NE(platform.findText("+50"), nullptr);
}

// --- the chart ----------------------------------------------------------------------------

// The chart's trace is taken through the countdown, and then with every
// replay sample, from the same updates: the same count and the same
// distances, and the rest of the values the tractor and the sliders had then.
TEST(PullChart, BuiltFromTheCountdownAndThePullsOwnRecording) {
    RealPull pull;
    pull.start(DT60);
    pull.run(DT60, [](RealPull& p) { p.fingers->throttle(1); });
    const Race::Run& run = pull.race().run();
    const std::vector<ReplaySample>& samples = run.replay.samples();
    ASSERT_EQ(samples.size(), 367u);  // the reference pull's recording, unchanged
    std::vector<TracePoint> countdown, pulling;
    for (const TracePoint& p : run.trace.points)
        (p.countdownSeconds ? countdown : pulling).push_back(p);
    // The countdown first, from the stage lamp to just before the green.
    ASSERT_FALSE(countdown.empty());
    EXPECT_TRUE(run.trace.points.front().countdownSeconds.has_value());
    EXPECT_LT(*countdown.front().countdownSeconds, DT60 * 1.5);
    EXPECT_LE(*countdown.back().countdownSeconds, GREEN_LIGHT_SECONDS);
    EXPECT_GT(*countdown.back().countdownSeconds, GREEN_LIGHT_SECONDS - DT60 * 1.5);
    EXPECT_TRUE(std::is_sorted(countdown.begin(), countdown.end(), [](auto& a, auto& b) {
        return *a.countdownSeconds < *b.countdownSeconds;
    }));
    ASSERT_EQ(pulling.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        ASSERT_EQ(pulling[i].distance, samples[i].distance) << i;
        EXPECT_EQ(pulling[i].throttle, 1);
        EXPECT_EQ(pulling[i].clutch, 0);
    }
    EXPECT_EQ(run.trace.slipDistance, pull.car().slipDistance);
    EXPECT_EQ(run.trace.maxDistance, pull.car().maxDistance);
    ASSERT_TRUE(run.trace.launchRpm.has_value());
    EXPECT_DOUBLE_EQ(*run.trace.launchRpm, 6000);  // revved out in neutral
    EXPECT_EQ(pull.snapshot().launchRpm, run.trace.launchRpm);

    const PullChart chart = buildPullChart(run.trace, nullptr, std::nullopt);
    EXPECT_EQ(chart.feetMax, 150);
    EXPECT_EQ(chart.rpmMax, 6000);
    ASSERT_FALSE(chart.rpm.empty());
    EXPECT_LE(chart.rpm.size(), static_cast<std::size_t>(CHART_POINTS) + 1);
    EXPECT_TRUE(std::is_sorted(chart.rpm.begin(), chart.rpm.end(),
                               [](ChartPoint a, ChartPoint b) { return a.x < b.x; }));
    // From the stage lamp at the left edge to the pull's end.
    EXPECT_LT(chart.rpm.front().x, 0.01);
    EXPECT_DOUBLE_EQ(chart.rpm.back().x, chartDistanceX(pull.car().maxDistance, 150));
    // Throttle up from the set-up on: the engine at idle at the stage lamp,
    // revved out long before the green.
    EXPECT_LT(chart.rpm.front().y,
              CHART_ENGINE_FOOT + 0.2 * (CHART_ENGINE_TOP - CHART_ENGINE_FOOT));
    ASSERT_TRUE(chart.launch.has_value());
    EXPECT_DOUBLE_EQ(chart.launch->x, CHART_LAUNCH_SHARE);
    EXPECT_DOUBLE_EQ(chart.launch->y, CHART_ENGINE_TOP);
    EXPECT_EQ(launchLabel("launch", *chart.launchRpm), "launch 6000 rpm");
    EXPECT_DOUBLE_EQ(chart.throttle.front().y, CHART_PEDALS_TOP);
    EXPECT_DOUBLE_EQ(chart.clutch.front().y, CHART_PEDALS_FOOT);
    ASSERT_TRUE(chart.slipX.has_value());
    EXPECT_NEAR(*chart.slipX, chartDistanceX(REFERENCE_SLIP_FEET, 150), 1e-3);
    EXPECT_TRUE(chart.bestSpeed.empty());
    EXPECT_FALSE(chart.bestLaunchAt.has_value());
}

TEST(PullChart, TheCountdownByTimeThenTheDistanceLinesInTheirBands) {
    PullTrace trace;
    // The countdown: the throttle opened half way through, the engine rising.
    for (int i = 0; i <= 55; ++i) {
        const double t = i * 0.1;
        trace.points.push_back({0, t < 2.75 ? 700.0 : 3000.0, 0, t < 2.75 ? 0.0 : 1.0, 0, t});
    }
    trace.launchRpm = 3000;
    for (int i = 0; i <= 100; ++i)
        trace.points.push_back({i * 1.0, 3000.0 + i * 30, i * 0.4, i < 50 ? 1.0 : 0.0, 0.7, {}});
    for (int i = 0; i < 200; ++i)  // standing still at 100 ft, the engine bogged
        trace.points.push_back({100, 800, 0, 1, 0.7, {}});
    trace.maxDistance = 100;
    const PullChart chart = buildPullChart(trace, nullptr, 120.0);
    EXPECT_EQ(chart.feetMax, 150);  // the goal is on the chart
    EXPECT_EQ(chart.mphMax, 40);
    ASSERT_TRUE(chart.goalX.has_value());
    EXPECT_DOUBLE_EQ(*chart.goalX, CHART_LAUNCH_SHARE + 0.8 * (1 - CHART_LAUNCH_SHARE));
    for (const ChartLine* line : {&chart.rpm, &chart.speed}) {
        for (ChartPoint p : *line) {
            EXPECT_GE(p.y, CHART_ENGINE_FOOT);
            EXPECT_LE(p.y, CHART_ENGINE_TOP);
        }
    }
    for (const ChartLine* line : {&chart.throttle, &chart.clutch}) {
        for (ChartPoint p : *line) {
            EXPECT_GE(p.y, CHART_PEDALS_FOOT);
            EXPECT_LE(p.y, CHART_PEDALS_TOP);
        }
    }
    // The marks' names have a strip of their own between the bands.
    EXPECT_GT(CHART_LABELS_FOOT, CHART_PEDALS_TOP);
    EXPECT_LT(CHART_LABELS_TOP, CHART_ENGINE_FOOT);
    // Where the throttle opened, by time: half way across the countdown.
    const auto opened = std::find_if(chart.throttle.begin(), chart.throttle.end(),
                                     [](ChartPoint p) { return p.y == CHART_PEDALS_TOP; });
    ASSERT_NE(opened, chart.throttle.end());
    EXPECT_NEAR(opened->x, chartCountdownX(2.75), 0.6 / CHART_POINTS + 1e-9);
    ASSERT_TRUE(chart.launch.has_value());
    EXPECT_DOUBLE_EQ(chart.launch->y,
                     CHART_ENGINE_FOOT + 0.5 * (CHART_ENGINE_TOP - CHART_ENGINE_FOOT));
    // The 200 updates at 100 ft make one point: the last, the bogged engine.
    const double end = chartDistanceX(100, 150);
    const std::size_t atTheEnd = static_cast<std::size_t>(std::count_if(
        chart.rpm.begin(), chart.rpm.end(), [&](ChartPoint p) { return p.x == end; }));
    EXPECT_EQ(atTheEnd, 1u);
    EXPECT_DOUBLE_EQ(chart.rpm.back().y,
                     CHART_ENGINE_FOOT + 800.0 / 6000 * (CHART_ENGINE_TOP - CHART_ENGINE_FOOT));
    EXPECT_FALSE(chart.slipX.has_value());
}

TEST(PullChart, LaunchFiguresToTheNearestTenRpm) {
    EXPECT_EQ(launchLabel("launch", 851.2), "launch 850 rpm");
    EXPECT_EQ(launchLabel("launch", 6000), "launch 6000 rpm");
    EXPECT_EQ(launchLabel("best", 4215), "best 4220 rpm");
    EXPECT_EQ(launchLabel("launch", 700), "launch 700 rpm");
}

// --- the launch -----------------------------------------------------------------------------

// Where the throttle goes up, counted from the green light (negative:
// before it), and what the player is told. An engine that meets the drive
// at idle bogs down: the notice comes at the green, stays over the track and
// is on the result board, with the chart's launch at idle; opened in time,
// nothing is said.
TEST(Launch, AThrottleOpenedAtTheGreenBogsDownAndTheGameSaysSo) {
    struct Case {
        double openedAt;  // seconds from the green
        bool bogged;
    };
    // The first gear goes in a tenth of a second before the green.
    const Case cases[] = {{-5.0, false}, {-1.0, false}, {-0.3, false}, {-0.15, true},
                          {-0.05, true}, {0, true},     {0.5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.openedAt);
        RealPull pull;
        pull.start(DT60);
        std::optional<std::string> noticeAtGreen;
        bool noticeBeforeGreen = false, noticeDrawn = false;
        pull.run(DT60, [&](RealPull& p) {
            const Race::Run& run = p.race().run();
            const bool counting = run.state == PullState::Counting;
            const bool racing = run.state == PullState::Racing;
            const double fromGreen = racing ? run.feedback.secondsSinceGreen
                                            : run.countdown.seconds - GREEN_LIGHT_SECONDS;
            p.fingers->throttle((counting || racing) && fromGreen >= c.openedAt ? 1 : 0);
            const PullSnapshot s = p.snapshot();
            if (!racing && !s.notice.empty()) noticeBeforeGreen = true;
            if (racing && !noticeAtGreen) noticeAtGreen = s.notice;
            if (racing && p.platform.findText("Hold the throttle up before the green") != nullptr)
                noticeDrawn = true;
        });
        EXPECT_FALSE(noticeBeforeGreen);
        ASSERT_TRUE(noticeAtGreen.has_value());
        EXPECT_EQ(*noticeAtGreen, c.bogged ? BOGGED_NOTICE : "");
        EXPECT_EQ(noticeDrawn, c.bogged);
        const Race::Run& run = pull.race().run();
        ASSERT_TRUE(run.trace.launchRpm.has_value());
        if (c.bogged) {
            EXPECT_EQ(pull.car().maxDistance, 0);
            EXPECT_LT(*run.trace.launchRpm, BOGGED_RPM);
        } else {
            EXPECT_GT(pull.car().maxDistance, 50);
        }

        // The result board says it too, over the boards, with the launch
        // named on the chart.
        for (int i = 0; i < 2000 && pull.race().state() != PullState::Postrace; ++i)
            pull.frame(DT60);
        pull.frame(DT60);
        EXPECT_EQ(pull.snapshot().notice, c.bogged ? BOGGED_NOTICE : "");
        EXPECT_EQ(pull.platform.findQuad(NOTICE_PLATE) != nullptr, c.bogged);
        EXPECT_NE(pull.platform.findText(launchLabel("launch", *run.trace.launchRpm)), nullptr);
        if (c.bogged) {
            EXPECT_NE(pull.platform.findText("Hold the throttle up before the green"), nullptr);
        }
    }
}

// The best pull's launch stands beside this one's on the chart.
TEST(Launch, TheBestPullsLaunchIsNamedBesideThisOnes) {
    RealPull pull;
    pull.start(DT60);
    pull.run(DT60, [](RealPull& p) { p.fingers->throttle(1); });
    pull.race().cleanUp();
    pull.game->setMode(MODE_RACESELECTION);
    // The second: the throttle opened at the green.
    pull.start(DT60);
    pull.run(DT60, [](RealPull& p) {
        p.fingers->throttle(p.race().state() == PullState::Racing ? 1 : 0);
    });
    for (int i = 0; i < 2000 && pull.race().state() != PullState::Postrace; ++i) pull.frame(DT60);
    pull.frame(DT60);
    EXPECT_NE(pull.platform.findText("launch 700 rpm"), nullptr);
    EXPECT_NE(pull.platform.findText("best 6000 rpm"), nullptr);
    const Race::Run& run = pull.race().run();
    ASSERT_TRUE(run.bestTrace.has_value());
    const PullChart chart = buildPullChart(run.trace, &*run.bestTrace, std::nullopt);
    ASSERT_TRUE(chart.bestLaunchAt.has_value());
    EXPECT_FALSE(chart.bestLaunch.empty());
    for (ChartPoint p : chart.bestLaunch) EXPECT_LE(p.x, CHART_LAUNCH_SHARE);
}

TEST(ThrottleCue, SaysWhatToDoAndWhenBesideItsArrow) {
    RealPull pull;
    pull.start(DT60);
    for (int i = 0; i < 30; ++i) pull.frame(DT60);
    std::string said;
    for (const char* line : THROTTLE_CUE_LINES) {
        EXPECT_NE(pull.platform.findText(line), nullptr) << line;
        said += (said.empty() ? "" : " ") + std::string(line);
    }
    EXPECT_EQ(said, "HOLD THE THROTTLE UP BEFORE THE GREEN");
}

TEST(SlipSign, FlashesAndIsNeverQuiteGone) {
    struct Case {
        double seconds;
        double opacity;
    };
    const double beat = 1 / SLIP_FLASHES_PER_SECOND;
    const Case cases[] = {{0, 1},
                          {beat * (SLIP_LIT_SHARE - 0.05), 1},
                          {beat * (SLIP_LIT_SHARE + 0.05), SLIP_DIM_OPACITY},
                          {beat * 1.01, 1},
                          {beat * 10.9, SLIP_DIM_OPACITY}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(slipSignOpacity(c.seconds), c.opacity) << c.seconds;
    EXPECT_GT(SLIP_DIM_OPACITY, 0);
}

// The second pull of an event is charted beside the best before it, and a
// better pull becomes the best for the next one; a quick pull is an event
// of its own.
TEST_F(RaceTest, TheBestPullOfTheEventIsTheChartsSecondLine) {
    auto pullTo = [&](double feet, bool quick) {
        if (quick)
            startQuickPull();
        else
            startEventPull(150, 50);
        finishAt(feet);
        onResultBoardFor(0.1);
        const PullSnapshot s = race->snapshot();
        const std::optional<double> best =
            race->run().bestTrace ? std::optional<double>(race->run().bestTrace->maxDistance)
                                  : std::nullopt;
        race->cleanUp();
        game->setMode(MODE_RACESELECTION);
        return std::make_pair(s.chartHasBest, best);
    };
    game->record().root.set("currentRaceClass", "Hot Farm");
    game->record().root.set("currentRaceLevel", 2);
    EXPECT_EQ(pullTo(120, false), std::make_pair(false, std::optional<double>()));
    EXPECT_EQ(pullTo(100, false), std::make_pair(true, std::optional<double>(120)));
    EXPECT_EQ(pullTo(130, false), std::make_pair(true, std::optional<double>(120)));
    EXPECT_EQ(pullTo(90, false), std::make_pair(true, std::optional<double>(130)));
    EXPECT_EQ(pullTo(60, true), std::make_pair(false, std::optional<double>()));

    // Each tractor has its own best, quick pulls too: a Super Stock's is
    // not drawn beside a Hot Farm's.
    own("Stainless Diesel");
    EXPECT_EQ(pullTo(480, true), std::make_pair(false, std::optional<double>()));
    EXPECT_EQ(pullTo(470, true), std::make_pair(true, std::optional<double>(480)));
    EXPECT_EQ(pullTo(110, false), std::make_pair(false, std::optional<double>()));
    own("Big Yeller");
    EXPECT_EQ(pullTo(70, true), std::make_pair(true, std::optional<double>(60)));
}

// The chart's axis fits the longer of the two pulls it draws.
TEST(PullChart, TheAxisFitsTheLongerOfTheTwoPulls) {
    auto trace = [](double feet) {
        PullTrace t;
        t.maxDistance = feet;
        for (double d = 0; d < feet; d += 10) t.points.push_back({d, 3000, 10, 1, 0, std::nullopt});
        t.points.push_back({feet, 700, 0, 1, 0, std::nullopt});
        return t;
    };
    struct Case {
        double pull, other, feetMax;
    };
    for (const Case& c : {Case{148.6, 0, 150}, Case{148.6, 151.9, 200}, Case{500, 148.6, 500},
                          Case{90, 500, 500}}) {
        const PullTrace mine = trace(c.pull), theirs = trace(c.other);
        const PullChart chart = buildPullChart(mine, c.other > 0 ? &theirs : nullptr, std::nullopt);
        EXPECT_EQ(chart.feetMax, c.feetMax) << c.pull << " beside " << c.other;
        if (c.other > 0) {
            EXPECT_EQ(chart.bestSpeed.back().x, chartDistanceX(c.other, c.feetMax));
        }
    }
}

}  // namespace
}  // namespace tg
