#pragma once

// The reference layout: every screen position and size is given in a frame
// 1280 units wide and 768 high (origin top left, y down) and converted to the
// viewport's pixels when drawn or hit-tested. Each conversion reads the
// viewport size at the moment it is made, so a resize takes effect at once.

#include "platform/platform.h"

namespace tg {

inline constexpr double LAYOUT_WIDTH = 1280;  // layout units
inline constexpr double LAYOUT_HEIGHT = 768;  // layout units

struct Point {
    double x = 0;
    double y = 0;
};
using ScreenPoint = Point;

// Layout units to pixels.
Point fromLayout(const Platform& platform, double x, double y);
inline Point scaleXY(const Platform& platform, double x, double y) {
    return fromLayout(platform, x, y);
}
double fromLayoutX(const Platform& platform, double x);
double fromLayoutY(const Platform& platform, double y);
inline double scaleX(const Platform& platform, double x) {
    return fromLayoutX(platform, x);
}
inline double scaleY(const Platform& platform, double y) {
    return fromLayoutY(platform, y);
}

// Pixels to layout units.
Point layoutXY(const Platform& platform, double x, double y);
double toLayoutY(const Platform& platform, double y);

// Pixels per layout unit by the height alone: art scaled by it keeps its
// proportions on any aspect ratio.
double uiScale(const Platform& platform);
// A size (layout units) scaled by the height ratio alone, in pixels.
Size scaleForUI(const Platform& platform, double w, double h);

// Fits a size into a maxW by maxH box, keeping its proportions; a size that
// fits is returned unchanged. Callers pass a square box.
Size resizePreserveAspectRatio(double w, double h, double maxW, double maxH);

}  // namespace tg
