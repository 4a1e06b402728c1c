#pragma once

// A finger that was down when the screen turned (or was resized) stands at a
// new place over a layout that moved under it: its first move would throw its
// slider to wherever the new layout puts that place. Such a finger keeps what
// it held until it is lifted or moves more than a slop from where it stood
// after the turn.

#include <map>

namespace tg {

class TurnHold {
public:
    // Fingers within this many CSS pixels of their place after the turn hold.
    static constexpr double SLOP_POINTS = 6;

    // The screen turned: every finger down now holds. `downPointers` lists them.
    template <typename Pointers>
    void turned(const Pointers& downPointers) {
        for (int p : downPointers) held_[p] = Anchor{};
    }
    // Whether a move of `pointer` to (x, y) pixels reaches the game;
    // `pixelsPerPoint` turns the slop into pixels.
    bool passes(int pointer, double x, double y, double pixelsPerPoint);
    // A finger lifted is free again.
    void released(int pointer) { held_.erase(pointer); }
    bool holding(int pointer) const { return held_.count(pointer) != 0; }

private:
    struct Anchor {
        bool placed = false;  // its first place after the turn is known
        double x = 0, y = 0;  // pixels
    };
    std::map<int, Anchor> held_;
};

}  // namespace tg
