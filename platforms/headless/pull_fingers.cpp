/*
 * Turns slider values and nitrous taps into pointer events on the platform; each slider keeps its
 * last value, and comparing it with the new one decides between down, move, up and no event at
 * all.
 */
#include "headless/pull_fingers.h"

namespace tg {

void SliderFinger::set(double value) {
    if (value == value_) return;
    // Linear between the two ends: with bottom y 300 and top y 100, a value of 0.25 gives 300 +
    // 0.25 * (100 - 300) = 250.
    const Point at{bottom_.x + value * (top_.x - bottom_.x),
                   bottom_.y + value * (top_.y - bottom_.y)};
    if (value <= 0) {
        platform_.pointerUp(pointer_, at.x, at.y);
    } else if (value_ <= 0) {
        platform_.pointerDown(pointer_, at.x, at.y);
    } else {
        platform_.pointerMove(pointer_, at.x, at.y);
    }
    value_ = value;
}

PullFingers::PullFingers(HeadlessPlatform& platform, const PullControlPlaces& places)
    : platform_(platform),
      places_(places),
      throttle_(platform, THROTTLE_POINTER, places.throttleBottom, places.throttleTop),
      clutch_(platform, CLUTCH_POINTER, places.clutchBottom, places.clutchTop) {}

void PullFingers::pressNitrous() {
    const Point at = places_.nitrous;
    platform_.pointerDown(NITROUS_POINTER, at.x, at.y);
    platform_.pointerUp(NITROUS_POINTER, at.x, at.y);
}

void PullFingers::moveTo(const PullControlPlaces& places) {
    places_ = places;
    throttle_.moveTo(places.throttleBottom, places.throttleTop);
    clutch_.moveTo(places.clutchBottom, places.clutchTop);
}

}  // namespace tg
