#pragma once

#include <string>

namespace tg {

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
};

}  // namespace tg
