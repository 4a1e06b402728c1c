// The tractor as a whole pull of the game moves it.

#include <gtest/gtest.h>

#include <algorithm>

#include "support/real_pull.h"

namespace tg {
namespace {

constexpr double DT = 1.0 / 60;

TEST(TractorInAPull, BodyBobsLowWithoutTheClutch) {
    RealPull pull;
    double highest = 0, lowest = 1;
    pull.start(DT);
    pull.run(DT, [&](RealPull& p) {
        p.fingers->throttle(1);
        EXPECT_EQ(p.car().xRot, 0);
        highest = std::max(highest, p.car().bounceZ);
        lowest = std::min(lowest, p.car().bounceZ);
    });
    EXPECT_LT(highest, 0.5);
    EXPECT_GT(highest, 0.0);  // it does bob
    EXPECT_GE(lowest, 0.0);
}

}  // namespace
}  // namespace tg
