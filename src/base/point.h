#pragma once

// A point and a rectangle of the screen, in pixels or layout units as their
// users say.

namespace tg {

struct Point {
    double x = 0;
    double y = 0;
};
using ScreenPoint = Point;

struct Rect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    double width() const { return right - left; }
    double height() const { return bottom - top; }
    bool contains(double x, double y) const {
        return x >= left && x <= right && y >= top && y <= bottom;
    }
};

}  // namespace tg
