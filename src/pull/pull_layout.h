#pragma once

// Where the pull's controls sit, in layout units. With swapped controls every
// element moves to the other side (x mirrored about the middle).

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

// Layout x of an element that moves to the other side with swapped controls.
inline double gaugeX(double layoutX, bool flippedGauges) {
    return flippedGauges ? LAYOUT_WIDTH - layoutX : layoutX;
}

// The places a finger goes for each control.
struct PullControlPlaces {
    Point throttleTop;     // the throttle knob at full throttle
    Point throttleBottom;  // and at rest
    Point clutchTop;
    Point clutchBottom;
    Point nitrous;
};

inline PullControlPlaces pullControlPlaces(bool flipped) {
    const double throttle = gaugeX(THROTTLE_X, flipped);
    const double clutch = gaugeX(CLUTCH_X, flipped);
    return {{throttle, TOP_NUB_Y},
            {throttle, BOTTOM_NUB_Y},
            {clutch, TOP_NUB_Y},
            {clutch, BOTTOM_NUB_Y},
            {gaugeX(NITROUS_PLACE.x, flipped), NITROUS_PLACE.y}};
}

}  // namespace tg
