#include "ui/layout.h"

#include <gtest/gtest.h>

#include "common/scratch_directory.h"
#include "headless/headless_platform.h"

namespace tg {
namespace {

TEST(Layout, ConversionsFollowTheViewport) {
    ScratchDirectory dir;
    HeadlessPlatform p(dir.path());
    struct Case {
        int w, h;
        double px, py;    // fromLayout(640, 384)
        double uiW, uiH;  // scaleForUI(100, 100)
        double flW, flH;  // fromLayout(100, 100)
    };
    const Case cases[] = {
        {1280, 768, 640, 384, 100, 100, 100, 100},
        {2560, 1536, 1280, 768, 200, 200, 200, 200},
        // Sizes at the UI scale: the smaller ratio, so the layout fits.
        {1024, 768, 512, 384, 80, 80, 80, 100},
        {2400, 1080, 1200, 540, 140.625, 140.625, 187.5, 140.625},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        p.setViewport(c.w, c.h);
        const Point px = fromLayout(p, 640, 384);
        EXPECT_DOUBLE_EQ(px.x, c.px);
        EXPECT_DOUBLE_EQ(px.y, c.py);
        EXPECT_DOUBLE_EQ(scaleXY(p, 640, 384).x, c.px);
        EXPECT_DOUBLE_EQ(fromLayoutX(p, 640), c.px);
        EXPECT_DOUBLE_EQ(scaleY(p, 384), c.py);
        const Point back = layoutXY(p, px.x, px.y);
        EXPECT_DOUBLE_EQ(back.x, 640);
        EXPECT_DOUBLE_EQ(back.y, 384);
        EXPECT_DOUBLE_EQ(toLayoutY(p, px.y), 384);
        const Size ui = scaleForUI(p, 100, 100);
        EXPECT_DOUBLE_EQ(ui.width, c.uiW);
        EXPECT_DOUBLE_EQ(ui.height, c.uiH);
        const Point fl = fromLayout(p, 100, 100);
        EXPECT_DOUBLE_EQ(fl.x, c.flW);
        EXPECT_DOUBLE_EQ(fl.y, c.flH);
    }
}

TEST(Layout, GroupsKeepTheirEdgeAndTheirShape) {
    ScratchDirectory dir;
    HeadlessPlatform p(dir.path());
    struct Case {
        int w, h;
        Point anchor;
        Point at;    // layout units
        Point want;  // pixels
    };
    const Case cases[] = {
        // At 1280x768 every group is the plain layout conversion.
        {1280, 768, ANCHOR_LEFT, {100, 140}, {100, 140}},
        {1280, 768, ANCHOR_TOP_RIGHT, {960, 145}, {960, 145}},
        // 20:9, the UI scale 1.40625: 100 units from the left edge, 320 from the right one.
        {2400, 1080, ANCHOR_LEFT, {100, 140}, {140.625, 540 - 244 * 1.40625}},
        {2400, 1080, ANCHOR_TOP_RIGHT, {960, 145}, {2400 - 320 * 1.40625, 145 * 1.40625}},
        // 4:3, the UI scale 0.8: the middle stays the middle.
        {1024, 768, ANCHOR_CENTRE, {440, 700}, {512 - 200 * 0.8, 384 + 316 * 0.8}},
        {1024, 768, ANCHOR_BOTTOM_RIGHT, {1170, 740}, {1024 - 110 * 0.8, 768 - 28 * 0.8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        p.setViewport(c.w, c.h);
        const Point px = placeOnScreen(p, c.anchor, c.at);
        EXPECT_NEAR(px.x, c.want.x, 1e-9);
        EXPECT_NEAR(px.y, c.want.y, 1e-9);
        const Point back = placeInLayout(p, c.anchor, px);
        EXPECT_NEAR(back.x, c.at.x, 1e-9);
        EXPECT_NEAR(back.y, c.at.y, 1e-9);
    }
    // On the reference viewport a pixel reads as exactly the layout unit the
    // plain conversion gives: the sliders' values do not move a bit.
    p.setViewport(1280, 768);
    for (double y : {140.0, 282.56, 404.0, 667.99999, 0.1, 1e-7}) {
        EXPECT_EQ(placeInLayout(p, ANCHOR_LEFT, {0, y}).y, toLayoutY(p, y)) << y;
        EXPECT_EQ(placeInLayout(p, ANCHOR_RIGHT, {y, 0}).x, y * 1280.0 / 1280) << y;
    }
}

TEST(Layout, HitAreasAndRowsMakeRoomForAFinger) {
    ScratchDirectory dir;
    HeadlessPlatform p(dir.path());
    p.setViewport(1688, 780);  // a phone: 844x390 points at 2x
    p.setPixelsPerPoint(2);
    EXPECT_DOUBLE_EQ(minTouchPixels(p), 88);
    EXPECT_NEAR(touchUnits(p), 88 / (780.0 / 768), 1e-9);
    // A small picture near the bottom edge: grown to 88, moved up inside.
    const Rect near = touchArea(p, {100, 740, 140, 770});
    EXPECT_DOUBLE_EQ(near.bottom, 780);
    EXPECT_DOUBLE_EQ(near.top, 780 - 88);
    EXPECT_DOUBLE_EQ(near.left, 76);
    EXPECT_DOUBLE_EQ(near.right, 164);
    const Rect edge = touchArea(p, {100, 300, 140, 400}, TOUCH_EDGE_LEFT | TOUCH_EDGE_TOP);
    EXPECT_DOUBLE_EQ(edge.left, 0);
    EXPECT_DOUBLE_EQ(edge.top, 0);
    EXPECT_DOUBLE_EQ(edge.bottom, 400);

    struct Case {
        std::vector<double> rows;
        double touch, top, bottom;
        std::vector<double> want;
    };
    const Case cases[] = {
        // Room enough and ending in time: as the layout has them.
        {{155, 235, 315}, 44, 0, 700, {155, 235, 315}},
        // Too close for a finger: spread to 90 apart from the first.
        {{155, 235, 315}, 90, 0, 700, {155, 245, 335}},
        // Spread past the bottom: lifted so the last hit area ends there.
        {{300, 380, 460, 540}, 90, 0, 600, {285, 375, 465, 555}},
        // No higher than the top allows, even if the last then ends late.
        {{100, 180, 260}, 120, 0, 300, {60, 180, 300}},
    };
    for (const Case& c : cases) {
        const std::vector<double> got = spreadRows(c.rows, 70, c.touch, c.top, c.bottom);
        ASSERT_EQ(got.size(), c.want.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-9) << i;
    }
}

TEST(Layout, ZeroViewportDoesNotDivideByZero) {
    ScratchDirectory dir;
    HeadlessPlatform p(dir.path());
    p.setViewport(0, 0);
    const Point back = layoutXY(p, 10, 10);
    EXPECT_DOUBLE_EQ(back.x, 0);
    EXPECT_DOUBLE_EQ(toLayoutY(p, 10), 0);
}

TEST(Layout, ResizeFitsIntoSquareBox) {
    struct Case {
        double w, h, s, wantW, wantH;
    };
    const Case cases[] = {
        {400, 200, 100, 100, 50},                                // too wide
        {200, 400, 100, 50, 100},                                // too tall
        {300, 250, 100, 100, 250.0 / 3}, {80, 60, 100, 80, 60},  // fits: unchanged
        {100, 100, 100, 100, 100},                               // exactly the box
    };
    for (const Case& c : cases) {
        const Size r = resizePreserveAspectRatio(c.w, c.h, c.s, c.s);
        EXPECT_DOUBLE_EQ(r.width, c.wantW) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(r.height, c.wantH) << c.w << "x" << c.h;
    }
}

}  // namespace
}  // namespace tg
