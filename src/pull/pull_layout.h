#pragma once

// Where the pull's controls sit, in layout units, and the groups they move
// with. With swapped controls every element moves to the other side (x
// mirrored about the middle), its group with it.

#include "platform/platform.h"
#include "ui/layout.h"

namespace tg {

// Slider travel (y grows downwards): the knob at the bottom is 0, at the top 1.
inline constexpr double TOP_NUB_Y = 140;
inline constexpr double BOTTOM_NUB_Y = 668;
inline constexpr double SLIDER_TRAVEL = BOTTOM_NUB_Y - TOP_NUB_Y;
inline constexpr double SLIDER_BAR_Y = 384;  // the bars' centre

inline constexpr double THROTTLE_X = 100;  // the throttle slider's centre line
inline constexpr double CLUTCH_X = 1170;   // the clutch slider's centre line
inline constexpr double FEET_X = 1010;     // the distance dial
inline constexpr Point NITROUS_PLACE{1205, 435};
inline constexpr Point SKIP_PLACE{1000, 668};
inline constexpr Point FACEBOOK_PLACE{1000, 700};
inline constexpr Point CHALLENGE_PLACE{680, 700};
inline constexpr Point RETURN_PROMPT_PLACE{440, 700};
inline constexpr Point CHALLENGE_RETURN_PROMPT_PLACE{280, 700};
// Low in the throttle's corner, where nothing else stands: the reference
// place (1170, 740) reached under the screen's edge and over the clutch.
inline constexpr Point RESULT_WORD_PLACE{300, 738};

// The groups, before mirroring: the throttle against the left edge; the
// clutch, its caption, the distance dial and the nitrous button against the
// right edge; the exit button in the top left corner, the gauges in the top
// right one and the word "result" in the bottom left one; the result board
// with its captions and buttons about the middle.
inline constexpr Point THROTTLE_ANCHOR = ANCHOR_LEFT;
inline constexpr Point CLUTCH_ANCHOR = ANCHOR_RIGHT;
inline constexpr Point EXIT_ANCHOR = ANCHOR_TOP_LEFT;
inline constexpr Point GAUGE_ANCHOR = ANCHOR_TOP_RIGHT;
inline constexpr Point RESULT_WORD_ANCHOR = ANCHOR_BOTTOM_LEFT;
inline constexpr Point BOARD_ANCHOR = ANCHOR_CENTRE;

// Layout x of an element that moves to the other side with swapped controls.
inline double gaugeX(double layoutX, bool flippedGauges) {
    return flippedGauges ? LAYOUT_WIDTH - layoutX : layoutX;
}
inline Point gaugePoint(Point p, bool flippedGauges) {
    return {gaugeX(p.x, flippedGauges), p.y};
}
// A screen edge of the unmirrored layout, on the side it is on now.
inline unsigned gaugeEdge(unsigned edge, bool flippedGauges) {
    if (!flippedGauges) return edge;
    unsigned out = edge & (TOUCH_EDGE_TOP | TOUCH_EDGE_BOTTOM);
    if ((edge & TOUCH_EDGE_LEFT) != 0) out |= TOUCH_EDGE_RIGHT;
    if ((edge & TOUCH_EDGE_RIGHT) != 0) out |= TOUCH_EDGE_LEFT;
    return out;
}

// The layout y a pointer at pixel y means to a slider: both sliders move
// with groups anchored half way down an edge, so they read alike.
inline double sliderLayoutY(const Platform& platform, double pixelY) {
    return placeInLayout(platform, THROTTLE_ANCHOR, {0, pixelY}).y;
}

// The places a finger goes for each control, viewport pixels.
struct PullControlPlaces {
    Point throttleTop;     // the throttle knob at full throttle
    Point throttleBottom;  // and at rest
    Point clutchTop;
    Point clutchBottom;
    Point nitrous;
};

inline PullControlPlaces pullControlPlaces(const Platform& platform, bool flipped) {
    const Point throttle = gaugePoint(THROTTLE_ANCHOR, flipped);
    const Point clutch = gaugePoint(CLUTCH_ANCHOR, flipped);
    const double throttleX = gaugeX(THROTTLE_X, flipped);
    const double clutchX = gaugeX(CLUTCH_X, flipped);
    return {placeOnScreen(platform, throttle, {throttleX, TOP_NUB_Y}),
            placeOnScreen(platform, throttle, {throttleX, BOTTOM_NUB_Y}),
            placeOnScreen(platform, clutch, {clutchX, TOP_NUB_Y}),
            placeOnScreen(platform, clutch, {clutchX, BOTTOM_NUB_Y}),
            placeOnScreen(platform, clutch, gaugePoint(NITROUS_PLACE, flipped))};
}

}  // namespace tg
