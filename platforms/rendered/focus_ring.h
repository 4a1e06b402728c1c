#pragma once

// The ring round the button that the keyboard or pad has focused, drawn on
// top of the game. Its own piece, so that the dialogs' look can change
// without touching it.

#include "common/focus.h"
#include "gl/gl_renderer.h"

namespace tg {

class FocusRing {
public:
    // Moves the ring's pulse on by dt seconds.
    void advance(double dt) { time_ += dt; }
    // `scale`: the UI scale, so the ring is as thick on every screen.
    void draw(GlRenderer& renderer, const FocusTarget& target, double scale) const;

private:
    double time_ = 0;  // seconds
};

}  // namespace tg
