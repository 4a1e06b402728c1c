// The submission's text: what the game writes, the server reads back exactly,
// and anything else is refused with a reason.

#include "contract/submission.h"

#include <gtest/gtest.h>

#include <string>

#include "support/submission_text.h"

namespace tg {
namespace {

TEST(Submission, ASubmissionRoundTripsThroughItsText) {
    PullSubmission s;
    // The quote must be escaped in the JSON text, or the ticket string would end early.
    s.ticket = "t.1\"x";
    s.board = 3;
    // Needs all 17 significant digits; written with fewer it would read back as a neighbouring
    // double and the exact comparison below would fail.
    s.distance = 148.56000000000003;
    s.setup.tractor = "Big Yeller";
    s.setup.parts = {{"Engine", "Stage 1"}, {"Adj. Trans", "Adj. Trans"}};
    s.setup.service = {{"Gas", "Diesel", 2}, {"Engine Oil", "Regular Oil", 0.1}};
    s.setup.nitrous = 1.0 / 3;
    // 2.0000000000000004 is the next double after 2, so a writer that rounds would turn it into 2.
    s.setup.gears = {3.1, 2.0000000000000004, 1.5, 1.1, 0.9, 0.7};
    // As [value, count] runs this is three updates of 1/60 and one of 0.02, so both a repeated and
    // a single value are covered.
    s.inputs.frameSeconds = {1.0 / 60, 1.0 / 60, 1.0 / 60, 0.02};
    s.inputs.throttle = {0, 0.123456789012345678, 0.123456789012345678, 1};
    s.inputs.clutch = {0, 0, 0.5, 0.5};
    s.inputs.tiltX = {0, 0, -0.25, 0};
    s.inputs.tiltY = {9.8, 9.8, 9.8, 9.8};
    // Indexes of the updates where a control was set, in rising order: the throttle list changes
    // at 1 and 3, the clutch list at 2.
    s.inputs.throttleSet = {1, 3};
    s.inputs.clutchSet = {2};
    s.inputs.nitrousPressed = {3};
    s.stopSeconds = 9.4166666666666679;
    s.event = 7;
    s.against = "0123456789abcdef0123456789abcdef";
    // The doubles are compared exactly below, not within a tolerance, so a digit lost in the text
    // shows up.
    const PullSubmission back = decodedSubmission(encodeSubmission(s));
    EXPECT_EQ(back.stopSeconds, s.stopSeconds);
    EXPECT_EQ(back.event, 7);
    EXPECT_EQ(back.against, s.against);
    EXPECT_EQ(back.version, PULL_SUBMISSION_VERSION);
    EXPECT_EQ(back.ticket, s.ticket);
    EXPECT_EQ(back.board, s.board);
    EXPECT_EQ(back.distance, s.distance);
    EXPECT_EQ(back.setup.tractor, s.setup.tractor);
    EXPECT_EQ(back.setup.parts, s.setup.parts);
    // The size must hold before the next line indexes the second item.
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

TEST(Submission, MalformedSubmissionsAreRefusedWithAReason) {
    // A list is written as runs of [value, count] whose counts add up to updates: [[0.016,2]] is
    // two frames of 0.016 seconds. The Set lists hold plain update indexes instead.
    const std::string inputs =
        R"({"updates":2,"frameSeconds":[[0.016,2]],"throttle":[[1,2]],"clutch":[[0,2]],)"
        R"("tiltX":[[0,2]],"tiltY":[[9.8,2]],"throttleSet":[0],"clutchSet":[],"nitrous":[]})";
    // The setup names only the tractor, so this also shows that parts, service, nitrous and gears
    // may be left out.
    auto wrap = [](const std::string& in) {
        return R"({"ticket":"t","board":1,"distance":1.5,"setup":{"tractor":"Big Yeller"},"inputs":)" +
               in + R"(,"version":1})";
    };
    PullSubmission s;
    std::string error;
    // A pull an older game queued is a quick pull without a time at the stop.
    ASSERT_TRUE(decodeSubmission(wrap(inputs), s, error)) << error;
    // The old version number is kept as read, not raised to the current one.
    EXPECT_EQ(s.version, 1);
    EXPECT_EQ(s.event, QUICK_PULL_EVENT);
    EXPECT_FALSE(s.stopSeconds);
    EXPECT_EQ(s.against, "");

    struct Case {
        std::string text;
        std::string reason;  // a part of the reason
    };
    // Several texts break one field and also lack setup and inputs, so the expected reason fixes
    // which check comes first. Index 5 is past the last of 2 updates, and [1,0] runs backwards. In
    // the last case the counts -1 and 3 still add up to 2, so only a check on each count can catch
    // it.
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

TEST(Submission, TicketRepliesAreTicketAndSeedOrNothing) {
    struct Case {
        const char* reply;
        bool ranked;
        std::uint32_t seed;
    };
    // The seed must fit 32 unsigned bits: 4294967295 is the largest taken, and 4294967296 is
    // refused rather than wrapped to 0. Seed 0 is a real seed, so only the empty optional means no
    // ticket.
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

}  // namespace
}  // namespace tg
