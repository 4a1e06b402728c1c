// Whole pulls of the real pull screen through tillgrove-sim's core, and the
// command line itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "data/catalogue.h"
#include "pull/scoring.h"
#include "pull_simulation.h"
#include "sim/car.h"
#include "support/reference_pull.h"

namespace tg {
namespace {

// The pull the REFERENCE_ constants describe: randomness 1 is the even track. Tests change one or
// two fields of the returned copy, so a different outcome comes from those fields.
PullSimulationOptions bigYeller(double frameSeconds = 1.0 / 60) {
    PullSimulationOptions options;
    options.tractor = REFERENCE_TRACTOR;
    options.randomness = 1;
    options.frameSeconds = {frameSeconds};
    return options;
}

TEST(PullSimulation, ReferencePullsOnThePullScreen) {
    const PullSimulationResult at60 = runPullSimulation(bigYeller());
    ASSERT_TRUE(at60.ok) << at60.error;
    EXPECT_NEAR(at60.maxDistance, REFERENCE_PULL_FEET, REFERENCE_FEET_TOLERANCE);
    // The distances at the green and at the first slip are optional, empty when the moment never
    // came, so each is asserted before it is dereferenced.
    ASSERT_TRUE(at60.distanceAtGreen);
    EXPECT_NEAR(*at60.distanceAtGreen, REFERENCE_GREEN_FEET, REFERENCE_FEET_TOLERANCE);
    ASSERT_TRUE(at60.slipDistance);
    EXPECT_NEAR(*at60.slipDistance, REFERENCE_SLIP_FEET, REFERENCE_FEET_TOLERANCE);
    EXPECT_NEAR(at60.clock, REFERENCE_CLOCK_SECONDS, CLOCK_TOLERANCE_SECONDS);
    EXPECT_EQ(at60.result, RACE_RESULT_WIN);
    EXPECT_EQ(at60.award, 30);  // a quick pull past 100 ft

    // The frame step is part of the result: the same pull at 30 frames a second ends at a slightly
    // different distance and has its own reference figure.
    const PullSimulationResult at30 = runPullSimulation(bigYeller(1.0 / 30));
    ASSERT_TRUE(at30.ok) << at30.error;
    EXPECT_NEAR(at30.maxDistance, REFERENCE_PULL_FEET_30HZ, REFERENCE_FEET_TOLERANCE);
}

// More "Horse Power" in the shop pulls further, tractor as bought against
// tractor as bought of the same class, on the even track and the worst one;
// only two tractors that both run out to the hard stop pull the same.
TEST(PullSimulation, HorsePowerOrdersTheTractorsOfAClassAsTheyPull) {
    for (double randomness : {1.0, 1.05}) {
        for (const auto& [carClass, hp] : CAR_ACTUAL_HP) {
            std::vector<std::pair<const TractorItem*, double>> pulls;  // feet
            for (const std::string& name : catalogue().itemNames(std::string(carClass))) {
                PullSimulationOptions options;
                options.tractor = name;
                options.randomness = randomness;
                // A fixed seed keeps the run repeatable, so a wrong order shows up on each run and
                // not now and then.
                options.seed = 1;
                const PullSimulationResult r = runPullSimulation(options);
                ASSERT_TRUE(r.ok) << name << ": " << r.error;
                pulls.push_back({catalogue().tractor(name), r.maxDistance});
            }
            // Once sorted by horse power, comparing neighbours is enough: if each pulls less than
            // the next, the whole class is in order. A class with a single tractor gives no pair
            // and passes.
            std::sort(pulls.begin(), pulls.end(), [](const auto& a, const auto& b) {
                return a.first->baseHP < b.first->baseHP;
            });
            for (std::size_t i = 1; i < pulls.size(); ++i) {
                const auto& [lower, lowerFeet] = pulls[i - 1];
                const auto& [higher, higherFeet] = pulls[i];
                SCOPED_TRACE(lower->name + " against " + higher->name + " at " +
                             std::to_string(randomness));
                // Sorting alone allows equal figures; the strict comparison also refuses two
                // tractors of one class with the same horse power.
                EXPECT_LT(lower->baseHP, higher->baseHP);
                // The distances are left uncompared only when both tractors reached the hard stop.
                // If just one did, the order is still checked, and the one that fell short must be
                // the weaker.
                if (lowerFeet < HARD_STOP_DISTANCE || higherFeet < HARD_STOP_DISTANCE) {
                    EXPECT_LT(lowerFeet, higherFeet);
                }
            }
        }
    }
}

TEST(PullSimulation, ThrottleOnlyAfterTheGreenLeavesTheTractorAtTheLine) {
    PullSimulationOptions options = bigYeller();
    // The lambda, called on the spot, gives parseSchedule its error string without leaving one in
    // the test's scope. The schedule reads as throttle 0 from the start and 1 from 5.6 seconds.
    ASSERT_TRUE([&] {
        std::string error;
        return parseSchedule("0,1@5.6", options.throttle, error);
    }());
    const PullSimulationResult r = runPullSimulation(options);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.maxDistance, 0);
    EXPECT_FALSE(r.slipDistance);
    EXPECT_NEAR(r.clock, 3.5, 1e-9);  // finished after 3.5 s standing still
    EXPECT_EQ(r.result, RACE_RESULT_LOSE);
    EXPECT_EQ(r.award, 0);
}

TEST(PullSimulation, EventPullPaysItsPayoutAndNitrousPullsFurther) {
    PullSimulationOptions event = bigYeller();
    // The reference pull is about 148.6 feet, so a goal of 140 is met and pays the payout, while
    // 149 below is just missed and pays 5 points.
    event.goal = 140;
    event.payout = 77;
    const PullSimulationResult won = runPullSimulation(event);
    ASSERT_TRUE(won.ok) << won.error;
    EXPECT_EQ(won.result, RACE_RESULT_WIN);
    EXPECT_EQ(won.award, 77);
    event.goal = 149;
    const PullSimulationResult lost = runPullSimulation(event);
    EXPECT_EQ(lost.result, RACE_RESULT_LOSE);
    EXPECT_EQ(lost.award, 5);

    PullSimulationOptions nitrous = bigYeller();
    // The kit stays fitted in both runs, so the second one, with too little nitrous to fire, also
    // shows that the part alone does not change the distance.
    nitrous.parts = {{"Nitrous", "Nitrous Kit"}};
    nitrous.nitrous = 100;
    nitrous.nitrousAt = 7;  // well after the green light, above 10 mph
    const PullSimulationResult boosted = runPullSimulation(nitrous);
    ASSERT_TRUE(boosted.ok) << boosted.error;
    EXPECT_GT(boosted.maxDistance, REFERENCE_PULL_FEET + 0.05);
    nitrous.nitrous = 35;  // one shot only: no button to press
    const PullSimulationResult empty = runPullSimulation(nitrous);
    EXPECT_NEAR(empty.maxDistance, REFERENCE_PULL_FEET, REFERENCE_FEET_TOLERANCE);
}

TEST(PullSimulation, ClutchHeldThroughTheCountdownHoldsTheTractorAtTheLine) {
    PullSimulationOptions options = bigYeller();
    std::string error;
    // Clutch fully in from time 0 and let go at 5.6 seconds. The distance at the green must be
    // exactly 0, and the pull afterwards must still pass 100 feet, so the release is seen to work.
    ASSERT_TRUE(parseSchedule("1@0,0@5.6", options.clutch, error)) << error;
    const PullSimulationResult r = runPullSimulation(options);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_TRUE(r.distanceAtGreen);
    EXPECT_EQ(*r.distanceAtGreen, 0);
    EXPECT_GT(r.maxDistance, 100);
}

// Each case spoils one field of a setup that otherwise runs, so the refusal can come only from
// that field. A bad setup is reported through ok and not by an exception.
TEST(PullSimulation, RefusesWhatItCannotRun) {
    PullSimulationOptions unknown = bigYeller();
    unknown.tractor = "No Such Tractor";
    EXPECT_FALSE(runPullSimulation(unknown).ok);
    PullSimulationOptions badPart = bigYeller();
    badPart.parts = {{"Nitrous", "Rocket"}};
    EXPECT_FALSE(runPullSimulation(badPart).ok);
    PullSimulationOptions badStep = bigYeller(0);
    EXPECT_FALSE(runPullSimulation(badStep).ok);
}

TEST(Schedule, ParsesValuesFromTimesOn) {
    Schedule s;
    std::string error;
    ASSERT_TRUE(parseSchedule("0.5", s, error));
    EXPECT_EQ(scheduleValueAt(s, 0), 0.5);
    // The entries are out of time order on purpose and must be applied by time. The value is 0
    // before the first entry, and an entry holds from its own time on: 0.25 at 1.9, 1 at exactly
    // 2. Parsing into the same schedule replaces the old one, or time 0 would still give 0.5.
    ASSERT_TRUE(parseSchedule("1@2,0.25@0.5,0@3", s, error));
    struct Case {
        double t, value;
    } cases[] = {{0, 0}, {0.5, 0.25}, {1.9, 0.25}, {2, 1}, {2.9, 1}, {3, 0}, {99, 0}};
    for (const Case& c : cases) EXPECT_EQ(scheduleValueAt(s, c.t), c.value) << c.t;
    // Values must lie from 0 to 1, times may not be negative, and an empty entry or a missing time
    // is an error, not a zero.
    for (const char* bad : {"", "x", "1.5", "-0.1", "1@", "1@-2", "0.5,,1"}) {
        EXPECT_FALSE(parseSchedule(bad, s, error)) << bad;
    }
}

#ifdef TG_SIM_BINARY
// Runs the tool through the shell and returns its standard output; error output is dropped. The
// arguments are pasted in as they are, so names with spaces need their own quotes. The status is
// the exit code, or -1 if the tool did not exit normally; when the pipe cannot be opened it is
// left as it was.
std::string run(const std::string& arguments, int* status) {
    const std::string command = std::string(TG_SIM_BINARY) + " " + arguments + " 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    if (pipe == nullptr) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    // Closing waits for the tool to end and yields its status, so it comes after the output has
    // been read to its end.
    const int raw = ::pclose(pipe);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

// A plain text search, not a JSON parser: it needs one space after the colon and takes the first
// match. A missing field gives -1, and a value that is not a number gives 0.
double jsonField(const std::string& json, const std::string& field) {
    const std::size_t at = json.find("\"" + field + "\": ");
    if (at == std::string::npos) return -1;
    // The 4 skips the two quotes, the colon and the space: for clock, 5 + 4 = 9 characters lie
    // before the number.
    return std::strtod(json.c_str() + at + field.size() + 4, nullptr);
}

TEST(SimCommandLine, JsonForProgramsAndErrorsForBadInput) {
    int status = -1;
    const std::string json = run("--tractor \"Big Yeller\" --randomness 1 --json", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(jsonField(json, "maxDistance"), REFERENCE_PULL_FEET, REFERENCE_FEET_TOLERANCE);
    EXPECT_NEAR(jsonField(json, "distanceAtGreen"), REFERENCE_GREEN_FEET, REFERENCE_FEET_TOLERANCE);
    EXPECT_NEAR(jsonField(json, "slipDistance"), REFERENCE_SLIP_FEET, REFERENCE_FEET_TOLERANCE);
    EXPECT_NEAR(jsonField(json, "clock"), REFERENCE_CLOCK_SECONDS, CLOCK_TOLERANCE_SECONDS);
    EXPECT_EQ(jsonField(json, "result"), RACE_RESULT_WIN);
    EXPECT_GT(jsonField(json, "frames"), 0);

    const std::string slow =
        run("--tractor \"Big Yeller\" --randomness 1 --dt 0.0333333333333333 --json", &status);
    EXPECT_NEAR(jsonField(slow, "maxDistance"), REFERENCE_PULL_FEET_30HZ, REFERENCE_FEET_TOLERANCE);
    // The step may also be written as a fraction, and must give the same pull as the decimal
    // above.
    const std::string fraction =
        run("--tractor \"Big Yeller\" --randomness 1 --dt 1/30 --json", &status);
    EXPECT_NEAR(jsonField(fraction, "maxDistance"), REFERENCE_PULL_FEET_30HZ,
                REFERENCE_FEET_TOLERANCE);

    const std::string text = run("--tractor \"Big Yeller\" --randomness 1", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(text.find("148.555 ft"), std::string::npos) << text;

    // An unknown tractor, no tractor at all and a throttle beyond 1 each end with status 2, so a
    // calling program can tell bad input from a finished pull.
    run("--tractor Nobody --json", &status);
    EXPECT_EQ(status, 2);
    run("--randomness 1", &status);
    EXPECT_EQ(status, 2);
    run("--tractor \"Big Yeller\" --throttle 3", &status);
    EXPECT_EQ(status, 2);

    const std::string catalogue = run("--catalogue", &status);
    EXPECT_EQ(status, 0);
    // Searching backwards from position 0 can match only at the very start, so this asks that the
    // output begins with the brace.
    EXPECT_EQ(catalogue.rfind("{", 0), 0u);
    EXPECT_NE(catalogue.find("Big Yeller"), std::string::npos);
}
#endif

}  // namespace
}  // namespace tg
