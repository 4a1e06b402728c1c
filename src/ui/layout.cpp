#include "ui/layout.h"

#include <algorithm>

namespace tg {

namespace {

// The viewport's ratios to the reference layout and the UI scale, read once
// for a whole conversion: every call of the host costs a virtual call.
struct View {
    double widthRatio;
    double heightRatio;
    double scale;
};

View viewOf(const Platform& p) {
    View v;
    v.widthRatio = p.host().viewportWidth() / LAYOUT_WIDTH;
    v.heightRatio = p.host().viewportHeight() / LAYOUT_HEIGHT;
    v.scale = std::max(0.0, std::min(v.widthRatio, v.heightRatio));
    return v;
}

// The pixel where layout (0, 0) of the group anchored at `anchor` lands.
Point groupOrigin(const View& v, Point anchor) {
    const Point a{anchor.x * v.widthRatio, anchor.y * v.heightRatio};
    return {a.x - anchor.x * v.scale, a.y - anchor.y * v.scale};
}

Point placeIn(const View& v, Point anchor, Point p) {
    const Point origin = groupOrigin(v, anchor);
    return {origin.x + p.x * v.scale, origin.y + p.y * v.scale};
}

}  // namespace

Point fromLayout(const Platform& platform, double x, double y) {
    const View v = viewOf(platform);
    return {x * v.widthRatio, y * v.heightRatio};
}

double fromLayoutX(const Platform& platform, double x) {
    return x * (platform.host().viewportWidth() / LAYOUT_WIDTH);
}

double fromLayoutY(const Platform& platform, double y) {
    return y * (platform.host().viewportHeight() / LAYOUT_HEIGHT);
}

Point layoutXY(const Platform& platform, double x, double y) {
    // A zero-sized viewport (minimised window) maps everything to the origin
    // rather than to infinity.
    const View v = viewOf(platform);
    return {v.widthRatio > 0 ? x / v.widthRatio : 0, v.heightRatio > 0 ? y / v.heightRatio : 0};
}

double toLayoutY(const Platform& platform, double y) {
    const int h = platform.host().viewportHeight();
    return h > 0 ? y * LAYOUT_HEIGHT / h : 0;
}

double uiScale(const Platform& platform) {
    return viewOf(platform).scale;
}

Size scaleForUI(const Platform& platform, double w, double h) {
    const double s = uiScale(platform);
    return {w * s, h * s};
}

Point placeOnScreen(const Platform& platform, Point anchor, Point p) {
    return placeIn(viewOf(platform), anchor, p);
}

Rect placeRect(const Platform& platform, Point anchor, Point centre, Size size) {
    const View v = viewOf(platform);
    const Point c = placeIn(v, anchor, centre);
    const double w = size.width * v.scale, h = size.height * v.scale;
    return {c.x - w / 2, c.y - h / 2, c.x + w / 2, c.y + h / 2};
}

Point placeInLayout(const Platform& platform, Point anchor, Point pixels) {
    const View v = viewOf(platform);
    const double s = v.scale;
    if (s <= 0) return {0, 0};
    const Point origin = groupOrigin(v, anchor);
    // Written as the plain layout conversion is (pixels times 768 over the
    // height): on a 1280x768 viewport the origin is 0 and the scale 1, and a
    // slider reads exactly what it always read.
    return {(pixels.x - origin.x) * LAYOUT_WIDTH / (LAYOUT_WIDTH * s),
            (pixels.y - origin.y) * LAYOUT_HEIGHT / (LAYOUT_HEIGHT * s)};
}

double minTouchPixels(const Platform& platform) {
    const double density = platform.host().pixelsPerPoint();
    return TOUCH_POINTS * (density > 0 ? density : 1.0);
}

double touchUnits(const Platform& platform) {
    const double s = uiScale(platform);
    return s > 0 ? minTouchPixels(platform) / s : TOUCH_POINTS;
}

namespace {

// One axis of touchArea: [lo, hi] grown to `least` about its middle, then
// moved back inside [0, extent] if it poked out (and fits).
void growAxis(double& lo, double& hi, double least, double extent) {
    if (hi - lo < least) {
        const double mid = (lo + hi) / 2;
        lo = mid - least / 2;
        hi = mid + least / 2;
    }
    if (hi - lo <= extent) {
        if (lo < 0 && hi > 0) {
            hi -= lo;
            lo = 0;
        } else if (hi > extent && lo < extent) {
            lo -= hi - extent;
            hi = extent;
        }
    }
}

}  // namespace

Rect touchArea(const Platform& platform, Rect drawn, unsigned edges) {
    const double least = minTouchPixels(platform);
    const double w = platform.host().viewportWidth();
    const double h = platform.host().viewportHeight();
    Rect r = drawn;
    growAxis(r.left, r.right, least, w);
    growAxis(r.top, r.bottom, least, h);
    if ((edges & TOUCH_EDGE_LEFT) != 0) r.left = std::min(r.left, 0.0);
    if ((edges & TOUCH_EDGE_RIGHT) != 0) r.right = std::max(r.right, w);
    if ((edges & TOUCH_EDGE_TOP) != 0) r.top = std::min(r.top, 0.0);
    if ((edges & TOUCH_EDGE_BOTTOM) != 0) r.bottom = std::max(r.bottom, h);
    return r;
}

std::vector<double> spreadRows(const std::vector<double>& rows, double rowHeight, double touch,
                               double top, double bottom) {
    std::vector<double> out = rows;
    if (out.empty()) return out;
    const double half = std::max(rowHeight, touch) / 2;
    for (std::size_t i = 1; i < out.size(); ++i) {
        if (out[i] - out[i - 1] < touch) out[i] = out[i - 1] + touch;
    }
    // Rows that already give a finger room, and end in time, stay where the
    // layout has them.
    const double excess = out.back() + half - bottom;
    const double room = out.front() - half - top;
    const double lift = std::min(excess, room);
    if (lift > 0) {
        for (double& y : out) y -= lift;
    }
    return out;
}

Size resizePreserveAspectRatio(double w, double h, double maxW, double maxH) {
    Size out{w, h};
    if (out.width > maxW && out.width > 0) out = {maxW, maxW * out.height / out.width};
    if (out.height > maxH && out.height > 0) out = {maxH * out.width / out.height, maxH};
    return out;
}

}  // namespace tg
