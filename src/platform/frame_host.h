#pragma once

// What the host's frame loop and system offer the game: the viewport, the
// requests to reset or quit, message boxes, the log and the wall clock.

#include <string>

namespace tg {

class FrameHost {
public:
    virtual ~FrameHost() = default;

    virtual void requestReset() = 0;
    virtual void requestQuit() = 0;
    virtual int viewportWidth() const = 0;   // pixels
    virtual int viewportHeight() const = 0;  // pixels
    // Viewport pixels per point (a CSS pixel, a desktop's logical pixel): 2
    // on a phone drawing at twice its point size. Touch areas are sized in
    // points, since a finger's size does not change with the screen's pixels.
    virtual double pixelsPerPoint() const { return 1.0; }
    virtual void setFrameRateDisplay(bool shown) = 0;

    virtual void messageBox(const std::string& title, const std::string& text) = 0;
    virtual void log(const std::string& line) = 0;
    // For the gift and the seed only: game time comes from the frames' deltas.
    virtual double wallClockSeconds() const = 0;
};

}  // namespace tg
