/*
 * Plays ranked pulls without a display, decodes the submission text each one sends, and runs the
 * decoded setup and inputs again with the same seed, which must give exactly the same distance.
 * The replay therefore depends on the text losing nothing, so further tests hold the submission
 * codec and the JSON reader and writer under it to exact values and to refusing bad text. Others
 * change the seed or the inputs to show that the replay notices. The rest cover the reply that
 * hands out a ticket and seed, and a pull that got no ticket and must send nothing.
 */
#include "pull/pull_recording.h"

#include <gtest/gtest.h>

#include <string>

#include "data/json.h"
#include "headless/pull_replay.h"
#include "race_fixture.h"

namespace tg {
namespace {

// Decodes with EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a
// function that returns a value. After a failed decode the caller still gets the submission as
// decodeSubmission left it, so later checks may fail too.
PullSubmission decoded(const std::string& json) {
    PullSubmission s;
    std::string error;
    EXPECT_TRUE(decodeSubmission(json, s, error)) << error;
    return s;
}

TEST(PullRecording, ARankedPullRunAgainReachesTheSameDistanceExactly) {
    const std::string json = playRankedPull(RankedPullPlay{.ticket = "abc", .seed = 4242});
    ASSERT_FALSE(json.empty()) << "the ranked pull sent no submitPull";
    // A raw line break anywhere in the text fails here; one inside a string has to be written as
    // an escape.
    EXPECT_EQ(json.find('\n'), std::string::npos);
    const PullSubmission s = decoded(json);
    EXPECT_EQ(s.ticket, "abc");
    EXPECT_EQ(s.board, 0);  // Hot Farm
    EXPECT_EQ(s.setup.tractor, "Big Yeller");
    EXPECT_GT(s.distance, 10);
    // The recording holds the fingers' events: several throttle steps, the
    // clutch down and up, the tilt held for a while.
    EXPECT_GE(s.inputs.throttleSet.size(), 4u);
    EXPECT_GE(s.inputs.clutchSet.size(), 2u);
    // Index 540 is nine seconds in at 60 updates a second, so the recording must be longer than
    // that for this read to be valid.
    EXPECT_NE(s.inputs.tiltX.front(), s.inputs.tiltX[60 * 9]);

    // The seed is not taken from the submission: the caller passes the one the pull was played
    // with, here 4242.
    const PullReplayResult again = replayPull(s.setup, 4242, s.inputs);
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(again.distance, s.distance);  // exact: the same code, steps and draws
}

TEST(PullRecording, APullDrivenByKeysAndAPadRunsAgainToTheSameDistance) {
    const std::string json = playRankedPull(RankedPullPlay{.seed = 77, .keysAndPad = true});
    ASSERT_FALSE(json.empty());
    const PullSubmission s = decoded(json);
    // Rules out a pull that never moved, for which the comparison of distances below would hold as
    // 0 == 0.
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
    const PullSubmission s = decoded(json);
    // Keeps the size check above meaningful: a very short recording would fit the limit whatever
    // the noise did to the text.
    EXPECT_GT(s.inputs.size(), 600u);
    // The readings as recorded (to a hundredth), not as the sensor gave them.
    const PullReplayResult again = replayPull(s.setup, 5, s.inputs);
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(again.distance, s.distance);
}

TEST(PullRecording, TheSeedDecidesTheTrackAndChangedInputsChangeTheDistance) {
    const PullSubmission s = decoded(playRankedPull(RankedPullPlay{.seed = 99}));
    // Another seed draws another track randomness factor: the pull ends
    // elsewhere, or at another time than the inputs do.
    const PullReplayResult otherSeed = replayPull(s.setup, 100, s.inputs);
    // Either outcome counts as noticed. A replay that fails, for example because the pull no
    // longer ends where the inputs do, has no distance worth comparing, so ok is looked at first.
    EXPECT_TRUE(!otherSeed.ok || otherSeed.distance != s.distance);

    // One throttle sample changed, where the pull is at full throttle.
    PullInputs changed = s.inputs;
    // throttleSet holds the indexes of the updates at which the throttle was set, while throttle
    // holds a value for each update. The middle entry, such as the fifth of eight, leads to an
    // update well inside the pull.
    const int at = changed.throttleSet[changed.throttleSet.size() / 2];
    // Lowered rather than raised, since full throttle is the top of the range: 1 becomes 0.75 for
    // this one update.
    changed.throttle[static_cast<std::size_t>(at)] -= 0.25;
    const PullReplayResult tampered = replayPull(s.setup, 99, changed);
    EXPECT_TRUE(!tampered.ok || tampered.distance != s.distance);

    // The five lists with a value per update are cut to the same length, so the replay stops for
    // want of inputs and not over lists that disagree.
    PullInputs cut = s.inputs;
    for (std::vector<double>* v :
         {&cut.frameSeconds, &cut.throttle, &cut.clutch, &cut.tiltX, &cut.tiltY}) {
        v->resize(v->size() / 2);
    }
    EXPECT_EQ(replayPull(s.setup, 99, cut).error, "the inputs end before the pull does");

    // A single update too many is enough to be refused: the inputs must end on the very update
    // that ends the pull.
    PullInputs longer = s.inputs;
    for (std::vector<double>* v :
         {&longer.frameSeconds, &longer.throttle, &longer.clutch, &longer.tiltX, &longer.tiltY}) {
        v->push_back(v->back());
    }
    EXPECT_EQ(replayPull(s.setup, 99, longer).error, "the inputs go on after the pull ended");
}

// The values are picked to be hard to write as text: a quote that needs escaping, fractions
// without an exact decimal form, and 2.0000000000000004, the next double above 2. The lists mix
// repeated and single values.
TEST(PullRecording, ASubmissionRoundTripsThroughItsText) {
    PullSubmission s;
    s.ticket = "t.1\"x";
    s.board = 3;
    s.distance = 148.56000000000003;
    s.setup.tractor = "Big Yeller";
    s.setup.parts = {{"Engine", "Stage 1"}, {"Adj. Trans", "Adj. Trans"}};
    s.setup.service = {{"Gas", "Diesel", 2}, {"Engine Oil", "Regular Oil", 0.1}};
    s.setup.nitrous = 1.0 / 3;
    s.setup.gears = {3.1, 2.0000000000000004, 1.5, 1.1, 0.9, 0.7};
    s.inputs.frameSeconds = {1.0 / 60, 1.0 / 60, 1.0 / 60, 0.02};
    s.inputs.throttle = {0, 0.123456789012345678, 0.123456789012345678, 1};
    s.inputs.clutch = {0, 0, 0.5, 0.5};
    s.inputs.tiltX = {0, 0, -0.25, 0};
    s.inputs.tiltY = {9.8, 9.8, 9.8, 9.8};
    // The indexes match the lists above: the throttle changes at updates 1 and 3 and the clutch at
    // 2. With four updates, 3 is the highest index that exists.
    s.inputs.throttleSet = {1, 3};
    s.inputs.clutchSet = {2};
    s.inputs.nitrousPressed = {3};
    s.stopSeconds = 9.4166666666666679;
    s.event = 7;
    s.against = "0123456789abcdef0123456789abcdef";
    const PullSubmission back = decoded(encodeSubmission(s));
    EXPECT_EQ(back.stopSeconds, s.stopSeconds);
    EXPECT_EQ(back.event, 7);
    EXPECT_EQ(back.against, s.against);
    // The version was never set above, yet the text must carry the current one.
    EXPECT_EQ(back.version, PULL_SUBMISSION_VERSION);
    EXPECT_EQ(back.ticket, s.ticket);
    EXPECT_EQ(back.board, s.board);
    // EXPECT_EQ on doubles is exact, where EXPECT_DOUBLE_EQ would let a few last bits go. The
    // replay compares distances exactly, so no bit may be lost here.
    EXPECT_EQ(back.distance, s.distance);
    EXPECT_EQ(back.setup.tractor, s.setup.tractor);
    EXPECT_EQ(back.setup.parts, s.setup.parts);
    ASSERT_EQ(back.setup.service.size(), 2u);
    EXPECT_EQ(back.setup.service[1].level, 0.1);
    EXPECT_EQ(back.setup.nitrous, s.setup.nitrous);
    EXPECT_EQ(back.setup.gears, s.setup.gears);
    EXPECT_EQ(back.inputs.frameSeconds, s.inputs.frameSeconds);
    EXPECT_EQ(back.inputs.throttle, s.inputs.throttle);
    EXPECT_EQ(back.inputs.clutch, s.inputs.clutch);
    EXPECT_EQ(back.inputs.tiltX, s.inputs.tiltX);
    EXPECT_EQ(back.inputs.tiltY, s.inputs.tiltY);
    EXPECT_EQ(back.inputs.throttleSet, s.inputs.throttleSet);
    EXPECT_EQ(back.inputs.clutchSet, s.inputs.clutchSet);
    EXPECT_EQ(back.inputs.nitrousPressed, s.inputs.nitrousPressed);
}

TEST(PullRecording, MalformedSubmissionsAreRefusedWithAReason) {
    // The smallest inputs that decode. Each list is written as pairs of a value and how many
    // updates it lasts, and the counts must add up to "updates", here 2.
    const std::string inputs =
        R"({"updates":2,"frameSeconds":[[0.016,2]],"throttle":[[1,2]],"clutch":[[0,2]],)"
        R"("tiltX":[[0,2]],"tiltY":[[9.8,2]],"throttleSet":[0],"clutchSet":[],"nitrous":[]})";
    auto wrap = [](const std::string& in) {
        return R"({"ticket":"t","board":1,"distance":1.5,"setup":{"tractor":"Big Yeller"},"inputs":)" +
               in + R"(,"version":1})";
    };
    PullSubmission s;
    std::string error;
    // A pull an older game queued is a quick pull without a time at the stop.
    ASSERT_TRUE(decodeSubmission(wrap(inputs), s, error)) << error;
    // The version is kept as it was read, not raised to the current one.
    EXPECT_EQ(s.version, 1);
    EXPECT_EQ(s.event, QUICK_PULL_EVENT);
    EXPECT_FALSE(s.stopSeconds);
    EXPECT_EQ(s.against, "");

    struct Case {
        std::string text;
        std::string reason;  // a part of the reason
    };
    // The short texts have no setup or inputs, so the field named in the reason must be checked
    // before those are missed. Among the wrapped ones, [1,0] is out of order and [5] lies past the
    // two updates. The runs [[1,-1],[1,3]] do add up to 2, so the negative count itself has to be
    // refused.
    const Case cases[] = {
        {"", "malformed JSON"},
        {"{", "malformed JSON"},
        {"[1,2]", "not an object"},
        {wrap(inputs) + "x", "malformed JSON"},
        {R"({"ticket":"t","ticket":"u"})", "malformed JSON"},
        {R"({"ticket":"t","board":1,"distance":NaN})", "malformed JSON"},
        {std::string(40, '[') + std::string(40, ']'), "nested too deeply"},
        {R"({"board":1,"distance":1,"version":1})", "no ticket"},
        {R"({"ticket":"t","board":1,"distance":1,"version":3})", "unknown submission version"},
        {R"({"ticket":"t","board":1,"distance":1,"version":0})", "unknown submission version"},
        {R"({"ticket":"t","board":1,"distance":1,"stopSeconds":-1,"version":2})", "the stop"},
        {R"({"ticket":"t","board":1,"distance":1,"stopSeconds":"9","version":2})", "the stop"},
        {R"({"ticket":"t","board":1,"distance":1,"event":10,"version":2})", "the event"},
        {R"({"ticket":"t","board":1,"distance":1,"event":1.5,"version":2})", "the event"},
        {R"({"ticket":"t","board":1,"distance":1,"against":"","version":2})", "raced against"},
        {R"({"ticket":"t","board":1,"distance":1,"against":7,"version":2})", "raced against"},
        {R"({"ticket":"t","board":1.5,"distance":1,"version":1})", "no board"},
        {R"({"ticket":"t","board":1,"distance":"far","version":1})", "no distance"},
        {wrap(R"({"updates":3,"frameSeconds":[[0.016,2]]})"), "frameSeconds"},
        {wrap(R"({"updates":0})"), "update count"},
        {wrap(R"({"updates":99999999})"), "update count"},
        {wrap(std::string(inputs).replace(inputs.find("[0]"), 3, "[1,0]")), "throttleSet"},
        {wrap(std::string(inputs).replace(inputs.find("[0]"), 3, "[5]")), "throttleSet"},
        {wrap(std::string(inputs).replace(inputs.find("[[1,2]]"), 7, "[[1,-1],[1,3]]")),
         "throttle"},
    };
    for (const Case& c : cases) {
        PullSubmission out;
        std::string why;
        EXPECT_FALSE(decodeSubmission(c.text, out, why)) << c.text;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.text << " -> " << why;
    }
}

// A reply is a ticket, one space and a decimal seed that fits 32 bits. 4294967295 is the largest;
// 4294967296 must be refused, not wrapped round to 0.
TEST(PullRecording, TicketRepliesAreTicketAndSeedOrNothing) {
    struct Case {
        const char* reply;
        bool ranked;
        std::uint32_t seed;
    };
    const Case cases[] = {
        {"T 0", true, 0},   {"a.b.c 4294967295", true, 4294967295u},
        {"", false, 0},     {"T", false, 0},
        {" 5", false, 0},   {"T 4294967296", false, 0},
        {"T -1", false, 0}, {"T 12 3", false, 0},
        {"T 1x", false, 0},
    };
    for (const Case& c : cases) {
        const std::optional<PullTicket> t = parseTicketReply(c.reply);
        EXPECT_EQ(t.has_value(), c.ranked) << c.reply;
        if (t) {
            EXPECT_EQ(t->seed, c.seed) << c.reply;
        }
    }
}

TEST_F(RaceTest, APullWithoutATicketIsNotSentAndDrawsAsBefore) {
    startQuickPull();
    const std::vector<std::string> commands = platform.hostCommands();
    // Guards the index below: size() is unsigned, so size() - 2 on a shorter list would wrap to a
    // huge number.
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[commands.size() - 2], "pullTicket 0");
    // Its start is a step of the career all the same, without a ticket.
    EXPECT_EQ(commands.back(), "careerAction {\"kind\":\"pullStart\",\"event\":false}");
    for (int i = 0; i < 60 * 60 && race->state() != Race::State::Postrace; ++i) frame();
    // Two more seconds of frames after the judging, so that a submission sent late would be seen
    // as well.
    for (int i = 0; i < 120; ++i) frame();
    for (const std::string& command : platform.hostCommands())
        EXPECT_NE(command.rfind("submitPull", 0), 0u) << command;
}

TEST(Json, NumbersAndStringsReadBackExactly) {
    std::string error;
    const std::optional<Value> v = parseJson(
        R"({"a":[0.1,-2e-3,1e300],"s":"\u00e9\ud83d\ude00\n\"","b":true,"n":null})", error);
    ASSERT_TRUE(v) << error;
    EXPECT_EQ(v->get("a").get(1).asNumber(), 0.1);
    EXPECT_EQ(v->get("a").get(2).asNumber(), -2e-3);
    EXPECT_EQ(v->get("s").asString(), "\xc3\xa9\xf0\x9f\x98\x80\n\"");
    EXPECT_TRUE(v->get("b").asBool());
    for (double x : {0.1, 1.0 / 3, 148.56000000000003, 5e-324, -0.0}) {
        const std::optional<Value> back = parseJson(jsonNumber(x), error);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->asNumber(), x);
    }
    // Things a lenient reader might let through: a leading zero, a bare decimal point, trailing
    // commas, half a surrogate pair, a number too large for a double, single quotes and a raw
    // control character in a string.
    for (const char* bad :
         {"01", "1.", ".5", "[1,]", "{\"a\":1,}", "\"\\ud800\"", "1e999", "'a'", "\"a\x01\""}) {
        EXPECT_FALSE(parseJson(bad, error)) << bad;
    }
}

}  // namespace
}  // namespace tg
