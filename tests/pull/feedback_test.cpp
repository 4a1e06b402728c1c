// The pull's feedback as plain data: what it shows and calls for from what
// the pull reads, with no game and no platform.

#include <gtest/gtest.h>

#include "base/number_text.h"
#include "pull/light_tree.h"
#include "pull/pull_feedback.h"

namespace tg {
namespace {

constexpr double DT = 1.0 / 60;  // seconds, the hosts' step

FeedbackReading racing() {
    FeedbackReading r;
    r.state = PullState::Racing;
    r.launchKnown = true;
    r.gear = 1;
    r.rpm = 4000;
    r.speed = 5;
    return r;
}

// The cue fades in while the tractor stages with the throttle down and out
// once it is held up or the pull is under way, at its rate either way.
TEST(Feedback, TheThrottleCueFadesTowardsWhatTheStagingAsks) {
    struct Step {
        PullState state;
        double throttle;
        double seconds;
        double opacity;
    };
    const Step steps[] = {{PullState::Prerace, 0, 0.125, 0.5},
                          {PullState::Counting, 0.5, 0.5, 1},
                          {PullState::Counting, 0.9, 0.125, 0.5},
                          {PullState::Counting, 0, 0.0625, 0.75},
                          {PullState::Racing, 0, 1, 0}};
    PullFeedback fb;
    for (const Step& s : steps) {
        FeedbackReading r;
        r.state = s.state;
        r.throttle = s.throttle;
        advanceFeedback(fb, r, s.seconds);
        EXPECT_DOUBLE_EQ(fb.throttleCueOpacity, s.opacity)
            << pullStateName(s.state) << " " << s.throttle;
    }
}

// The drive's engagement is taken once, from the first gear; the first
// racing update judges the launch from it, and only the first.
TEST(Feedback, TheLaunchBogsWhenTheDriveEngagedAtIdleAndTheTractorStood) {
    struct Case {
        double engagedRpm;
        double speedAtGreen;  // mph
        bool bogged;
    };
    const Case cases[] = {{700, 0, true}, {999, 0.4, true}, {700, 0.5, false}, {1000, 0, false}};
    for (const Case& c : cases) {
        PullFeedback fb;
        FeedbackReading r;
        r.state = PullState::Counting;
        r.gear = 1;
        r.rpm = c.engagedRpm;
        EXPECT_FALSE(advanceFeedback(fb, r, DT).launchRpm);
        r.rpm = 6000;  // later readings do not move the engagement
        advanceFeedback(fb, r, DT);
        r.state = PullState::Racing;
        r.speed = c.speedAtGreen;
        r.rpm = 2500;
        const FeedbackCues cues = advanceFeedback(fb, r, DT);
        EXPECT_EQ(cues.launchRpm, 2500) << c.engagedRpm;
        EXPECT_EQ(fb.engagedRpm, c.engagedRpm);
        EXPECT_EQ(fb.bogged, c.bogged) << c.engagedRpm << " " << c.speedAtGreen;
        r.launchKnown = true;
        EXPECT_FALSE(advanceFeedback(fb, r, DT).launchRpm);
    }
}

// Each lamp is called for once, as the countdown reaches it, and the green
// with the pull's start.
TEST(Feedback, EachLampOfTheTreeIsCalledForOnce) {
    PullFeedback fb;
    FeedbackReading r;
    r.state = PullState::Counting;
    int called = 0;
    for (double t = 0; t < GREEN_LIGHT_SECONDS; t += DT) {
        r.countdownSeconds = t;
        const FeedbackCues cues = advanceFeedback(fb, r, DT);
        EXPECT_EQ(cues.lampsLitBefore, called);
        called = fb.treeLampsLit;
    }
    EXPECT_EQ(called, TREE_GREEN_LAMP);
    r.state = PullState::Racing;
    EXPECT_EQ(advanceFeedback(fb, r, DT).lampsLitBefore, TREE_GREEN_LAMP);
    EXPECT_EQ(fb.treeLampsLit, TREE_LAMP_COUNT);
    EXPECT_EQ(advanceFeedback(fb, r, DT).lampsLitBefore, TREE_LAMP_COUNT);
}

// The full pull's banner runs its time; the dead stop's is held with the
// distance until the replay; each sound is called for once.
TEST(Feedback, TheFullPullAndTheStopAreMarkedOnceEach) {
    PullFeedback fb;
    FeedbackReading r = racing();
    r.distance = r.trackFeet - 1;
    EXPECT_FALSE(advanceFeedback(fb, r, DT).fullPull);
    r.distance = r.trackFeet;
    EXPECT_TRUE(advanceFeedback(fb, r, DT).fullPull);
    EXPECT_EQ(fb.bannerTitle, "FULL PULL");
    EXPECT_DOUBLE_EQ(fb.bannerTimeLeft, FULL_PULL_BANNER_SECONDS - DT);
    EXPECT_FALSE(advanceFeedback(fb, r, FULL_PULL_BANNER_SECONDS).fullPull);
    EXPECT_FALSE(bannerShown(fb));

    r.stopped = true;
    r.maxDistance = 312.5;
    EXPECT_TRUE(advanceFeedback(fb, r, DT).stopHorn);
    EXPECT_EQ(fb.bannerTitle, "FULL PULL");  // a full pull keeps its title at the stop
    EXPECT_EQ(fb.bannerText, formatFeet(312.5));
    EXPECT_FALSE(advanceFeedback(fb, r, 60).stopHorn);
    EXPECT_TRUE(bannerShown(fb));
    r.state = PullState::Replay;
    advanceFeedback(fb, r, DT);
    EXPECT_FALSE(bannerShown(fb));

    PullFeedback short_;
    FeedbackReading stop = racing();
    stop.stopped = true;
    stop.maxDistance = 80;
    EXPECT_TRUE(advanceFeedback(short_, stop, DT).stopHorn);
    EXPECT_EQ(short_.bannerTitle, "STOP");
}

// A lift from high to low bangs only with the engine up and the tractor
// running; the throttle held high again re-arms it.
TEST(Feedback, ALiftBackfiresOnlyWithTheEngineUpWhileRunning) {
    struct Case {
        const char* what;
        PullState state;
        double rpm;
        bool finished;
        bool bang;
    };
    const Case cases[] = {{"racing", PullState::Racing, BACKFIRE_RPM, false, true},
                          {"counting", PullState::Counting, 5000, false, true},
                          {"idling", PullState::Racing, BACKFIRE_RPM - 1, false, false},
                          {"finished", PullState::Racing, 5000, true, false},
                          {"staging", PullState::Prerace, 5000, false, false}};
    for (const Case& c : cases) {
        PullFeedback fb;
        FeedbackReading r = racing();
        r.state = c.state;
        r.rpm = c.rpm;
        r.finished = c.finished;
        r.throttle = BACKFIRE_FROM;
        EXPECT_FALSE(advanceFeedback(fb, r, DT).backfire) << c.what;
        r.throttle = (BACKFIRE_FROM + BACKFIRE_TO) / 2;  // between: still armed
        EXPECT_FALSE(advanceFeedback(fb, r, DT).backfire) << c.what;
        r.throttle = BACKFIRE_TO;
        EXPECT_EQ(advanceFeedback(fb, r, DT).backfire, c.bang) << c.what;
        r.throttle = 0;  // one lift, one bang
        EXPECT_FALSE(advanceFeedback(fb, r, DT).backfire) << c.what;
    }
}

TEST(Feedback, TheSlipIsShownOnlyWhileThePullRuns) {
    PullFeedback fb;
    FeedbackReading r = racing();
    r.slipping = true;
    EXPECT_TRUE(advanceFeedback(fb, r, DT).slipBegan);
    EXPECT_TRUE(fb.slipping);
    const FeedbackCues still = advanceFeedback(fb, r, DT);
    EXPECT_FALSE(still.slipBegan || still.slipEnded);
    r.finished = true;  // the wheels may spin on; the feedback stops
    EXPECT_TRUE(advanceFeedback(fb, r, DT).slipEnded);
    r.finished = false;
    r.state = PullState::Counting;
    EXPECT_FALSE(advanceFeedback(fb, r, DT).slipBegan);
    EXPECT_FALSE(fb.slipping);
}

}  // namespace
}  // namespace tg
