#pragma once

// A finger that was down when the screen turned (or was resized) stands over
// a layout that moved under it: a tremble of it at its place would throw its
// slider to wherever the new layout puts that place. Such a finger keeps what
// it held until it is lifted or moves more than a slop from where it stood.

#include <map>

namespace tg {

class TurnHold {
public:
    // Fingers within this many CSS pixels of where they stood hold.
    static constexpr double SLOP_POINTS = 6;

    // The screen turned while `pointer` was down at (x, y) pixels.
    void turned(int pointer, double x, double y) { held_[pointer] = Place{x, y}; }
    // Whether a move of `pointer` to (x, y) pixels reaches the game;
    // `pixelsPerPoint` turns the slop into pixels.
    bool passes(int pointer, double x, double y, double pixelsPerPoint);
    // A finger lifted is free again.
    void released(int pointer) { held_.erase(pointer); }
    bool holding(int pointer) const { return held_.count(pointer) != 0; }

private:
    struct Place {
        double x = 0, y = 0;  // pixels
    };
    std::map<int, Place> held_;
};

}  // namespace tg
