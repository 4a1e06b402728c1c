#pragma once

#include <string>
#include <vector>

namespace tg {

// A control the game draws and hit-tests itself, as it stands on the screen
// now (pixels): the picture, and the area where a finger counts for it.
struct DrawnControl {
    std::string name;
    double left = 0, top = 0, right = 0, bottom = 0;
    double hitLeft = 0, hitTop = 0, hitRight = 0, hitBottom = 0;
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
};

}  // namespace tg
