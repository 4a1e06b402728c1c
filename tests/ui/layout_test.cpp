#include "ui/layout.h"

#include <gtest/gtest.h>

#include "headless/headless_platform.h"
#include "support/temp_dir.h"

namespace tg {
namespace {

TEST(Layout, ConversionsFollowTheViewport) {
    TempDir dir;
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

TEST(Layout, ZeroViewportDoesNotDivideByZero) {
    TempDir dir;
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
