#include "pull/pull_recording.h"

#include <gtest/gtest.h>

#include <string>

#include "headless/pull_replay.h"
#include "race_fixture.h"
#include "support/ranked_pull.h"
#include "support/submission_text.h"

namespace tg {
namespace {

TEST(PullRecording, ARankedPullRunAgainReachesTheSameDistanceExactly) {
    const std::string json = playRankedPull(RankedPullPlay{.ticket = "abc", .seed = 4242});
    ASSERT_FALSE(json.empty()) << "the ranked pull sent no submitPull";
    EXPECT_EQ(json.find('\n'), std::string::npos);
    const PullSubmission s = decodedSubmission(json);
    EXPECT_EQ(s.ticket, "abc");
    EXPECT_EQ(s.board, 0);  // Hot Farm
    EXPECT_EQ(s.setup.tractor, "Big Yeller");
    EXPECT_GT(s.distance, 10);
    // The recording holds the fingers' events: several throttle steps, the
    // clutch down and up, the tilt held for a while.
    EXPECT_GE(s.inputs.throttleSet.size(), 4u);
    EXPECT_GE(s.inputs.clutchSet.size(), 2u);
    EXPECT_NE(s.inputs.tiltX.front(), s.inputs.tiltX[60 * 9]);

    const PullReplayResult again = replayPull(s.setup, 4242, s.inputs);
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(again.distance, s.distance);  // exact: the same code, steps and draws
}

TEST(PullRecording, APullDrivenByKeysAndAPadRunsAgainToTheSameDistance) {
    const std::string json = playRankedPull(RankedPullPlay{.seed = 77, .keysAndPad = true});
    ASSERT_FALSE(json.empty());
    const PullSubmission s = decodedSubmission(json);
    ASSERT_GT(s.distance, 0);
    // The ramp of the held key and the pedal arrive as slider settings.
    EXPECT_GE(s.inputs.throttleSet.size(), 10u);
    EXPECT_GE(s.inputs.clutchSet.size(), 2u);
    const PullReplayResult again = replayPull(s.setup, 77, s.inputs);
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(again.distance, s.distance);
}

TEST(PullRecording, APhonesNoisyTiltFitsTheSubmissionAndNeverMovesTheDistance) {
    const std::string json = playRankedPull(RankedPullPlay{.seed = 5, .noisyTilt = true});
    ASSERT_FALSE(json.empty());
    // The server's limit on a body.
    EXPECT_LT(json.size(), 64u * 1024);
    const PullSubmission s = decodedSubmission(json);
    EXPECT_GT(s.inputs.size(), 600u);
    // The readings as recorded (to a hundredth), not as the sensor gave them.
    const PullReplayResult again = replayPull(s.setup, 5, s.inputs);
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(again.distance, s.distance);
}

TEST(PullRecording, TheSeedDecidesTheTrackAndChangedInputsChangeTheDistance) {
    const PullSubmission s = decodedSubmission(playRankedPull(RankedPullPlay{.seed = 99}));
    // Another seed draws another track randomness factor: the pull ends
    // elsewhere, or at another time than the inputs do.
    const PullReplayResult otherSeed = replayPull(s.setup, 100, s.inputs);
    EXPECT_TRUE(!otherSeed.ok || otherSeed.distance != s.distance);

    // One throttle sample changed, where the pull is at full throttle.
    PullInputs changed = s.inputs;
    const int at = changed.throttleSet[changed.throttleSet.size() / 2];
    changed.throttle[static_cast<std::size_t>(at)] -= 0.25;
    const PullReplayResult tampered = replayPull(s.setup, 99, changed);
    EXPECT_TRUE(!tampered.ok || tampered.distance != s.distance);

    PullInputs cut = s.inputs;
    for (std::vector<double>* v :
         {&cut.frameSeconds, &cut.throttle, &cut.clutch, &cut.tiltX, &cut.tiltY}) {
        v->resize(v->size() / 2);
    }
    EXPECT_EQ(replayPull(s.setup, 99, cut).error, "the inputs end before the pull does");

    PullInputs longer = s.inputs;
    for (std::vector<double>* v :
         {&longer.frameSeconds, &longer.throttle, &longer.clutch, &longer.tiltX, &longer.tiltY}) {
        v->push_back(v->back());
    }
    EXPECT_EQ(replayPull(s.setup, 99, longer).error, "the inputs go on after the pull ended");
}

TEST_F(RaceTest, APullWithoutATicketIsNotSentAndDrawsAsBefore) {
    startQuickPull();
    const std::vector<std::string> commands = platform.hostCommands();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[commands.size() - 2], "pullTicket 0");
    // Its start is a step of the career all the same, without a ticket.
    EXPECT_EQ(commands.back(), "careerAction {\"kind\":\"pullStart\",\"event\":false}");
    for (int i = 0; i < 60 * 60 && race->state() != Race::State::Postrace; ++i) frame();
    for (int i = 0; i < 120; ++i) frame();
    for (const std::string& command : platform.hostCommands())
        EXPECT_NE(command.rfind("submitPull", 0), 0u) << command;
}

}  // namespace
}  // namespace tg
