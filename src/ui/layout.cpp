#include "ui/layout.h"

namespace tg {

namespace {

double widthRatio(const Platform& p) {
    return p.viewportWidth() / LAYOUT_WIDTH;
}
double heightRatio(const Platform& p) {
    return p.viewportHeight() / LAYOUT_HEIGHT;
}

}  // namespace

Point fromLayout(const Platform& platform, double x, double y) {
    return {x * widthRatio(platform), y * heightRatio(platform)};
}

double fromLayoutX(const Platform& platform, double x) {
    return x * widthRatio(platform);
}

double fromLayoutY(const Platform& platform, double y) {
    return y * heightRatio(platform);
}

Point layoutXY(const Platform& platform, double x, double y) {
    // A zero-sized viewport (minimised window) maps everything to the origin
    // rather than to infinity.
    const double wr = widthRatio(platform);
    const double hr = heightRatio(platform);
    return {wr > 0 ? x / wr : 0, hr > 0 ? y / hr : 0};
}

double toLayoutY(const Platform& platform, double y) {
    const int h = platform.viewportHeight();
    return h > 0 ? y * LAYOUT_HEIGHT / h : 0;
}

double uiScale(const Platform& platform) {
    return heightRatio(platform);
}

Size scaleForUI(const Platform& platform, double w, double h) {
    const double s = heightRatio(platform);
    return {w * s, h * s};
}

Size resizePreserveAspectRatio(double w, double h, double maxW, double maxH) {
    Size out{w, h};
    if (out.width > maxW && out.width > 0) out = {maxW, maxW * out.height / out.width};
    if (out.height > maxH && out.height > 0) out = {maxH * out.width / out.height, maxH};
    return out;
}

}  // namespace tg
