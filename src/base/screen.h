#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tg {

// A control the game draws and hit-tests itself, as it stands on the screen
// now (pixels): the picture, and the area where a finger counts for it. With
// the name of one of the platform's controls it tells the keyboard and pad
// more of that one (its rectangles are then the platform's, but a knob's:
// its whole travel, where the focus's ring goes).
struct DrawnControl {
    DrawnControl() = default;
    DrawnControl(std::string name_, double left_, double top_, double right_, double bottom_,
                 double hitLeft_ = 0, double hitTop_ = 0, double hitRight_ = 0,
                 double hitBottom_ = 0)
        : name(std::move(name_)),
          left(left_),
          top(top_),
          right(right_),
          bottom(bottom_),
          hitLeft(hitLeft_),
          hitTop(hitTop_),
          hitRight(hitRight_),
          hitBottom(hitBottom_) {}

    std::string name;
    double left = 0, top = 0, right = 0, bottom = 0;
    double hitLeft = 0, hitTop = 0, hitRight = 0, hitBottom = 0;
    // What the focus knows it by (its name when empty): it stays while the
    // label the name comes from changes ("Sound: On" to "Sound: Off").
    std::string focusName;
    // On a dialog that holds the focus: while any control does, the focus
    // visits those alone.
    bool holdsFocus = false;
    // A knob: left and right move it (Screen::adjust) rather than the focus;
    // Enter and A do nothing to it.
    bool adjustable = false;
    // Never visited by the focus: a tap-anywhere area that has a button of
    // its own for keys and pads.
    bool noFocus = false;
};

// What every screen module offers the game controller. Pointer positions are
// viewport pixels; delta is seconds since the previous frame.
class Screen {
public:
    virtual ~Screen() = default;
    virtual void show() = 0;
    virtual void update(double delta) = 0;
    virtual void render() = 0;
    virtual void cleanUp() = 0;
    virtual void screenControlPointerDown(const std::string& /*name*/, double /*x*/, double /*y*/) {
    }
    virtual void screenControlPointerMove(const std::string& /*name*/, double /*x*/, double /*y*/) {
    }
    virtual void screenControlPointerUp(const std::string& /*name*/, double /*x*/, double /*y*/) {}
    // The viewport changed size or density while the screen is shown: its
    // platform controls are pushed again from their layout places (keeping
    // what they show and whether they are held), and anything kept in pixels
    // is worked out afresh. What the screen draws itself follows by itself.
    virtual void viewportChanged() {}
    // The game-drawn controls that take a touch now, topmost first.
    virtual std::vector<DrawnControl> drawnControls() const { return {}; }
    // The keyboard or pad moves the adjustable control `name` by `steps`
    // (negative: down or left), in its fine steps when `fine`.
    virtual void adjust(const std::string& /*name*/, int /*steps*/, bool /*fine*/) {}
};

}  // namespace tg
