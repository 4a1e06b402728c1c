#pragma once

// The game updates at a fixed 1/60 s so a pull goes the same on any screen:
// real time is gathered here and paid out in whole steps, several on a slow
// frame and none on a fast one. After a long stall (a dragged window, a
// debugger) at most MAX_STEPS are run and the rest is dropped, so the game
// does not race to catch up.

#include "base/fixed_step.h"

namespace tg {

class FrameStep {
public:
    static constexpr int MAX_STEPS = 8;

    explicit FrameStep(double stepSeconds = UPDATE_STEP_SECONDS) : step_(stepSeconds) {}

    // Adds the real time since the last frame; returns how many updates of
    // step() seconds to run now.
    int advance(double elapsedSeconds) {
        if (elapsedSeconds > 0) carried_ += elapsedSeconds;
        int steps = 0;
        // A hair of tolerance so 1/60 s frames do not alternate 0 and 2
        // updates through rounding.
        while (carried_ + step_ * 1e-6 >= step_ && steps < MAX_STEPS) {
            carried_ -= step_;
            ++steps;
        }
        if (steps == MAX_STEPS && carried_ >= step_) carried_ = 0;
        if (carried_ < 0) carried_ = 0;
        return steps;
    }

    double step() const { return step_; }
    double carried() const { return carried_; }  // seconds not yet paid out

private:
    double step_;
    double carried_ = 0;
};

}  // namespace tg
