/*
 * Checks the interpolation helpers, clamp and max against values worked out by hand, including the
 * ends of their ranges and degenerate input.
 */
#include "base/math.h"

#include <gtest/gtest.h>

#include <vector>

namespace tg {
namespace {

TEST(PolylineLerp, WorkedValuesIncludingSegmentJump) {
    // The segments are 5 and 6 long, so their shares of the whole are 5/11 and 6/11. Within the
    // first segment t itself is the fraction: 0.4 gives (0.4 * 3, 0.4 * 4).
    const std::vector<Point2> pts = {{0, 0}, {3, 4}, {3, 10}};
    struct Case {
        double t, x, y;
    };
    const Case cases[] = {
        {0.0, 0, 0},
        {0.4, 1.2, 1.6},
        // 0.5 is past the first share (5/11): the walk starts again at (3, 4).
        {0.5, 3, 4 + (0.5 - 5.0 / 11) * 6},
        {0.9, 3, 4 + (0.9 - 5.0 / 11) * 6},
        // Above 1 the walk passes both shares and keeps t - 1 on the last segment.
        {1.2, 3, 4 + 0.2 * 6},
        // Exactly a segment's share stays on that segment.
        {5.0 / 11, 3 * 5.0 / 11, 4 * 5.0 / 11},
    };
    for (const Case& c : cases) {
        const Point2 p = polylineLerp(pts, c.t);
        EXPECT_NEAR(p.first, c.x, 1e-9) << "t=" << c.t;
        EXPECT_NEAR(p.second, c.y, 1e-9) << "t=" << c.t;
    }
    // Plain numbers repeat the check without the formula used in the table.
    EXPECT_NEAR(polylineLerp(pts, 0.5).second, 4.2727272727, 1e-9);
    EXPECT_NEAR(polylineLerp(pts, 0.9).second, 6.6727272727, 1e-9);
    EXPECT_NEAR(polylineLerp(pts, 1.2).second, 5.2, 1e-9);
}

TEST(PolylineLerp, DegeneratePolylinesStayFinite) {
    // Coinciding points give a total length of zero, which cannot be divided into shares.
    const Point2 same = polylineLerp(std::vector<Point2>{{2, 3}, {2, 3}}, 0.5);
    EXPECT_DOUBLE_EQ(same.first, 2);
    EXPECT_DOUBLE_EQ(same.second, 3);
    EXPECT_DOUBLE_EQ(polylineLerp(std::vector<Point2>{{7, 8}}, 0.5).first, 7);
}

TEST(Lerp, DestinationComesFirst) {
    // Going from 2 towards 10 by a quarter gives 2 + 0.25 * 8 = 4.
    EXPECT_DOUBLE_EQ(lerp1(10, 2, 0.25), 4);
    const Point2 p = lerp2(10, 20, 0, 4, 0.5);
    EXPECT_DOUBLE_EQ(p.first, 5);
    EXPECT_DOUBLE_EQ(p.second, 12);
}

TEST(Clamp, BoundsBothSides) {
    EXPECT_DOUBLE_EQ(clamp(-1, 0, 5), 0);
    EXPECT_DOUBLE_EQ(clamp(9, 0, 5), 5);
    EXPECT_DOUBLE_EQ(clamp(2.5, 0, 5), 2.5);
}

TEST(Max, LargestOrNone) {
    EXPECT_FALSE(max({}).has_value());
    EXPECT_DOUBLE_EQ(*max({-3, 7.5, 2}), 7.5);
}

}  // namespace
}  // namespace tg
