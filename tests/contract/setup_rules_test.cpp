// Which submitted pulls a player could have made in the game.

#include "contract/setup_rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "base/fixed_step.h"
#include "data/career.h"
#include "data/catalogue.h"

namespace tg {
namespace {

// A short pull of a new Big Yeller on its board, as the game sends it.
PullSubmission legalPull() {
    PullSubmission s;
    s.ticket = "t";
    // Board 0 has to match the tractor's own board; the case that moves this pull to board 2 is
    // refused for that alone.
    s.board = 0;
    s.distance = 150;
    s.setup.tractor = "Big Yeller";
    s.setup.service = {{"Gas", "Diesel", 9}, {"Engine Oil", "Regular Oil", 14}};
    // Two entries here mean two updates, and the four lists below hold one value for each, so
    // index 1 is the last update.
    s.inputs.frameSeconds = {UPDATE_STEP_SECONDS, UPDATE_STEP_SECONDS};
    s.inputs.throttle = {0, 1};
    s.inputs.clutch = {0, 0};
    s.inputs.tiltX = {0, 0.5};
    s.inputs.tiltY = {9.8, 9.8};
    // Holds update indexes, not slider values: the throttle goes from 0 to 1 at update 1.
    s.inputs.throttleSet = {1};
    return s;
}

TEST(SetupRules, APullThePlayerCouldHaveMadeIsTaken) {
    EXPECT_EQ(submissionProblem(legalPull()), std::nullopt);
    PullSubmission tuned = legalPull();
    tuned.setup.parts = {{"Single", "Single Cast Turbo"},
                         {ADJUSTABLE_TRANSMISSION, ADJUSTABLE_TRANSMISSION}};
    // Each ratio sits exactly on the lower bound of its gear, so this also pins that the bound
    // itself is allowed.
    for (const GearRange& range : GEAR_RANGES) tuned.setup.gears.push_back(range.lower);
    EXPECT_EQ(submissionProblem(tuned), std::nullopt);
    // A list saved before the tractor lost a gear plays one ratio a gear.
    tuned.setup.gears.push_back(0.5);
    EXPECT_EQ(submissionProblem(tuned), std::nullopt);
}

TEST(SetupRules, EveryOtherIsRefusedWithItsReason) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* reason;  // a part of it
        std::function<void(PullSubmission&)> edit;
    };
    // Each edit is meant to break one rule of an otherwise legal pull, so the refusal comes from
    // that rule. An edit that broke two would make the expected reason depend on the order of the
    // checks.
    const Case cases[] = {
        {"no tractor", [](PullSubmission& s) { s.setup.tractor = "Tin Lizzie"; }},
        {"not the board", [](PullSubmission& s) { s.board = 2; }},
        {"does not fit",
         [](PullSubmission& s) {
             s.setup.parts = {{"Cam", "Single Cast Turbo"}};
         }},
        // The kit is in the catalogue, but no screen sells it.
        {"does not fit",
         [](PullSubmission& s) {
             s.setup.parts = {{"Nitrous", "Nitrous Kit"}};
         }},
        {"two parts",
         [](PullSubmission& s) {
             // Both parts belong to Single (career_test finds BatMoWheel installed there), so it
             // is the doubled category that is refused.
             s.setup.parts = {{"Single", "Single Cast Turbo"}, {"Single", "BatMoWheel"}};
         }},
        {"without the adjustable",
         [](PullSubmission& s) { s.setup.gears = {3, 2, 1.5, 1.1, 0.9, 0.7}; }},
        {"and only 3 ratios",
         [](PullSubmission& s) {
             // With the transmission fitted the ratios are allowed at all, so the check gets as
             // far as counting them.
             s.setup.parts = {{ADJUSTABLE_TRANSMISSION, ADJUSTABLE_TRANSMISSION}};
             s.setup.gears = {3, 2, 1.5};
         }},
        {"outside the gear panel",
         [](PullSubmission& s) {
             s.setup.parts = {{ADJUSTABLE_TRANSMISSION, ADJUSTABLE_TRANSMISSION}};
             // Only the first ratio differs from the list in the case without the transmission;
             // 3.9 lies outside first gear's range.
             s.setup.gears = {3.9, 2, 1.5, 1.1, 0.9, 0.7};
         }},
        {"no service item", [](PullSubmission& s) { s.setup.service[0].item = "Moonshine"; }},
        {"two service items",
         [](PullSubmission& s) {
             s.setup.service.push_back({"Gas", "Diesel", 1});
         }},
        {"more than a fill", [](PullSubmission& s) { s.setup.service[0].level = 1e6; }},
        {"nitrous tank", [](PullSubmission& s) { s.setup.nitrous = 140; }},
        {"frame time", [](PullSubmission& s) { s.inputs.frameSeconds[1] = 1.0 / 30; }},
        {"slider value", [](PullSubmission& s) { s.inputs.throttle[1] = 1.5; }},
        {"slider value", [inf](PullSubmission& s) { s.inputs.clutch[0] = -inf; }},
        {"tilt", [](PullSubmission& s) { s.inputs.tiltY[0] = 2000; }},
        {"no distance", [inf](PullSubmission& s) { s.distance = inf; }},
    };
    for (const Case& c : cases) {
        PullSubmission s = legalPull();
        c.edit(s);
        const std::optional<std::string> problem = submissionProblem(s);
        // Must stop here when a pull is taken, since the next line dereferences the reason.
        ASSERT_TRUE(problem) << c.reason;
        EXPECT_NE(problem->find(c.reason), std::string::npos) << *problem;
    }
}

}  // namespace
}  // namespace tg
