#pragma once

// Controls the host draws and hit-tests for the game (sliders, buttons),
// kept by name; pointer events on them come back by name.

#include <string>

namespace tg {

// The sixteen values that describe a platform screen control.
struct ScreenControlValues {
    std::string name;
    std::string label;
    std::string texture;  // empty: no texture (an invisible control)
    double texLeft = 0, texTop = 0, texRight = 1, texBottom = 1;
    double drawLeft = 0, drawTop = 0, drawRight = 0, drawBottom = 0;      // pixels
    double touchLeft = 0, touchTop = 0, touchRight = 0, touchBottom = 0;  // pixels
    bool interactive = false;
};

// Pointer events on interactive screen controls come back through this. A
// pointer that went down on a control keeps reporting to it until released.
class ScreenControlListener {
public:
    virtual ~ScreenControlListener() = default;
    virtual void screenControlPointerDown(const std::string& name, double x, double y) = 0;
    virtual void screenControlPointerMove(const std::string& name, double x, double y) = 0;
    virtual void screenControlPointerUp(const std::string& name, double x, double y) = 0;
};

class ScreenControls {
public:
    virtual ~ScreenControls() = default;
    virtual void setScreenControlListener(ScreenControlListener* listener) = 0;
    virtual void addScreenControl(const ScreenControlValues& values) = 0;
    virtual void updateScreenControl(const ScreenControlValues& values) = 0;
    virtual void removeScreenControl(const std::string& name) = 0;
    virtual void removeAllScreenControls() = 0;
};

}  // namespace tg
