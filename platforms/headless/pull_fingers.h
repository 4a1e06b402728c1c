#pragma once

// Fingers on the pull screen's controls, as a player's would be: pointer
// events on the headless platform at the places (pixels) the pull's snapshot
// names. The pull simulator, the tests and the benchmarks drive the real pull
// screen with them. After the viewport changes, take the snapshot's new
// places (moveTo).

#include "headless/headless_platform.h"
#include "pull/pull_layout.h"

namespace tg {

// One finger on a slider: a change of value is one pointer event, at the
// place the knob takes for that value; 0 lifts the finger.
class SliderFinger {
public:
    SliderFinger(HeadlessPlatform& platform, int pointer, Point bottom, Point top)
        : platform_(platform), pointer_(pointer), bottom_(bottom), top_(top) {}

    void set(double value);
    double value() const { return value_; }
    // The slider's travel is elsewhere now; the finger stays where it is
    // until its next value.
    void moveTo(Point bottom, Point top) {
        bottom_ = bottom;
        top_ = top;
    }

private:
    HeadlessPlatform& platform_;
    int pointer_;
    Point bottom_;  // pixels
    Point top_;
    double value_ = 0;
};

class PullFingers {
public:
    // Throttle, clutch and nitrous are held independently, as on a touch screen.
    static constexpr int THROTTLE_POINTER = 0;
    static constexpr int CLUTCH_POINTER = 1;
    static constexpr int NITROUS_POINTER = 2;

    PullFingers(HeadlessPlatform& platform, const PullControlPlaces& places);

    void throttle(double value) { throttle_.set(value); }
    void clutch(double value) { clutch_.set(value); }
    // A tap on the nitrous button.
    void pressNitrous();
    // The controls' places after the viewport has changed.
    void moveTo(const PullControlPlaces& places);

private:
    HeadlessPlatform& platform_;
    PullControlPlaces places_;
    SliderFinger throttle_;
    SliderFinger clutch_;
};

}  // namespace tg
