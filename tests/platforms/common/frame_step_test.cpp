/*
 * Checks how FrameStep turns uneven frame times into whole updates of a sixtieth of a second.
 * advance() takes the seconds of one frame, returns how many updates to run and carries the rest
 * into the next call, so each case needs a fresh FrameStep.
 */
#include "common/frame_step.h"

#include <gtest/gtest.h>

#include <vector>

namespace tg {
namespace {

// Whatever the screen's rate, one second of frames runs sixty updates.
TEST(FrameStep, OneSecondIsSixtyUpdatesAtAnyDisplayRate) {
    for (double hz : {30.0, 60.0, 75.0, 144.0, 24.0, 59.94}) {
        FrameStep step;
        int updates = 0;
        // Ten seconds of frames, rounded: 59.94 Hz gives 599 frames, or about 599.6 updates, hence
        // the tolerance of one.
        const int frames = static_cast<int>(hz * 10 + 0.5);
        for (int i = 0; i < frames; ++i) updates += step.advance(1.0 / hz);
        EXPECT_NEAR(updates, 600, 1) << hz << " Hz";
    }
}

TEST(FrameStep, UpdatesPerFrame) {
    struct Case {
        std::vector<double> frames;  // seconds each
        std::vector<int> updates;
    };
    // 0.025 s is one and a half updates: the first frame runs one and carries a half, the second
    // runs two. Zero and negative times add nothing.
    const Case cases[] = {
        {{1 / 60.0, 1 / 60.0, 1 / 60.0}, {1, 1, 1}},
        {{1 / 30.0, 1 / 30.0}, {2, 2}},
        {{1 / 120.0, 1 / 120.0, 1 / 120.0, 1 / 120.0}, {0, 1, 0, 1}},
        {{0.0, -1.0, 1 / 60.0}, {0, 0, 1}},
        {{0.025, 0.025}, {1, 2}},
    };
    for (const Case& c : cases) {
        FrameStep step;
        std::vector<int> got;
        for (double s : c.frames) got.push_back(step.advance(s));
        EXPECT_EQ(got, c.updates);
    }
}

TEST(FrameStep, ALongStallRunsAFewUpdatesAndDropsTheRest) {
    FrameStep step;
    EXPECT_EQ(step.advance(5.0), FrameStep::MAX_STEPS);
    // Five seconds would be 300 updates; less than one may remain, or the next frames would still
    // be catching up.
    EXPECT_LT(step.carried(), step.step());
    EXPECT_EQ(step.advance(1 / 60.0), 1);
}

}  // namespace
}  // namespace tg
