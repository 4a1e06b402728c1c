/*
 * Checks the item carousel on its own: its 1-based position in a list, the slide that swaps the
 * old item for the new one, the spin, and the helpers for the action caption and the control
 * names. next() and previous() change the position at once and start a slide, which update() then
 * carries on by the seconds it is given. Each test builds its own Carousel, so no state carries
 * over.
 */
#include "screens/carousel.h"

#include <gtest/gtest.h>

namespace tg {
namespace {

// The caption is balance minus price while the player is short: 100 - 250 gives "-150". An exact
// match, 40 against 40, is already enough to buy.
TEST(Carousel, ActionCaptionForAPurchase) {
    struct Case {
        double balance, price;
        ActionButtonState expected;
    } cases[] = {
        {100, 250, {"-150", false, false}}, {30, 40, {"-10", false, false}},
        {40, 40, {"Buy", true, true}},      {1000, 250, {"Buy", true, true}},
        {0.5, 1, {"-0.5", false, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(buyOrShortfall(c.balance, c.price), c.expected)
            << c.balance << " points, price " << c.price;
    }
}

TEST(Carousel, PositionAndMovesThroughAList) {
    Carousel c;
    EXPECT_FALSE(c.index());
    EXPECT_EQ(c.currentName(), nullptr);
    EXPECT_FALSE(c.hasNext());

    c.setItems({"a"});
    ASSERT_EQ(c.index(), 1);
    EXPECT_FALSE(c.hasNext());
    EXPECT_FALSE(c.hasPrevious());
    EXPECT_FALSE(c.next("x.png", false));
    EXPECT_EQ(c.index(), 1);
    EXPECT_EQ(c.itemT, 1);  // no slide started

    c.setItems({"a", "b", "c"});
    EXPECT_TRUE(c.hasNext());
    EXPECT_FALSE(c.hasNext(/*locked=*/true));
    EXPECT_FALSE(c.next("a.png", false, /*locked=*/true));
    // Two moves in a row succeed with no update() between them, so a running slide does not block
    // the next move.
    EXPECT_TRUE(c.next("a.png", false));
    EXPECT_TRUE(c.next("b.png", false));
    EXPECT_EQ(*c.currentName(), "c");
    EXPECT_FALSE(c.hasNext());
    EXPECT_TRUE(c.previous("c.png", false));
    EXPECT_EQ(*c.currentName(), "b");

    c.setItems({});
    EXPECT_FALSE(c.index());
    c.setItemsAtFirst({});
    EXPECT_EQ(c.index(), 1);  // a position, but no item there
    EXPECT_EQ(c.currentName(), nullptr);
    EXPECT_FALSE(c.hasNext());
    EXPECT_FALSE(c.hasPrevious());
}

TEST(Carousel, SlideBlendsInAndEndsAtRest) {
    Carousel c;
    c.rest();
    c.setItems({"a", "b"});
    ASSERT_TRUE(c.next("Menu System/Parts/Rods.png", false));
    EXPECT_EQ(c.itemT, 0);
    EXPECT_EQ(c.oldItem, "Menu System/Parts/Rods.png");
    EXPECT_EQ(c.itemStart.x, NEXT_ARROW_X - 60);
    EXPECT_EQ(c.oldEnd.x, PREVIOUS_ARROW_X + 60);

    // itemT goes from 0 to 0.5 in 0.125 s, so a whole slide lasts a quarter of a second.
    c.update(0.125);  // half way
    EXPECT_DOUBLE_EQ(c.itemT, 0.5);
    EXPECT_DOUBLE_EQ(c.itemPos.x, (800 + 640) / 2.0);
    EXPECT_DOUBLE_EQ(c.itemPos.y, (350 + 290) / 2.0);
    EXPECT_DOUBLE_EQ(c.oldItemPos.x, (640 + 480) / 2.0);

    c.update(0.3);  // a long frame ends the slide at once
    EXPECT_EQ(c.itemT, 1);
    EXPECT_EQ(c.itemPos.x, CAROUSEL_REST_X);
    EXPECT_EQ(c.itemPos.y, CAROUSEL_REST_Y);

    ASSERT_TRUE(c.previous("Tractors/RedEye.bai", true));
    EXPECT_TRUE(c.oldItemIsModel);
    EXPECT_EQ(c.itemStart.x, PREVIOUS_ARROW_X + 60);
    EXPECT_EQ(c.oldEnd.x, NEXT_ARROW_X - 60);
}

TEST(Carousel, SpinWrapsOnlyOncePast360) {
    struct Case {
        double start, delta, expected;
    } cases[] = {
        {359, 0.1, 0.5},
        {360, 0, 360},
        {345, 1, 360},
        {210, 2, 240},
    };
    for (const Case& c : cases) {
        Carousel car;
        car.itemSpin = c.start;
        car.update(c.delta);
        EXPECT_NEAR(car.itemSpin, c.expected, 1e-9) << c.start << " + " << c.delta;
    }
}

TEST(Carousel, ControlNames) {
    EXPECT_EQ(carouselControlNamed("previous"), CarouselControl::Previous);
    EXPECT_EQ(carouselControlNamed("next"), CarouselControl::Next);
    EXPECT_EQ(carouselControlNamed("action"), CarouselControl::Action);
    EXPECT_EQ(carouselControlNamed("Rods"), CarouselControl::None);
}

}  // namespace
}  // namespace tg
