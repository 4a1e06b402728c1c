// Pictures of the pull's feedback and result board: the light tree, the
// throttle cue, the banner, the two boards with transparent rounded corners
// and the chart's inks.

#include <algorithm>
#include <string>

#include "painters.h"
#include "style.h"

namespace assetgen {

using namespace style;

Canvas treeBody(int w, int h) {
    Canvas c(w, h);
    // A post with a dark housing; the lamps are drawn over it by the game.
    c.rect(w * 0.44, h * 0.6, w * 0.56, h, steelDark);
    c.roundedRectGradient(w * 0.06, h * 0.02, w * 0.94, h * 0.94, w * 0.2, rgb(46, 48, 56),
                          rgb(16, 16, 20));
    c.roundedRectOutline(w * 0.06, h * 0.02, w * 0.94, h * 0.94, w * 0.2, w * 0.05, steel);
    return c;
}

Canvas treeLampPicture(int w, int h, Rgba colour, bool lit) {
    Canvas c(w, h);
    Point ctr{w / 2.0, h / 2.0};
    double r = std::min(w, h) * 0.47;
    if (lit) c.circle(ctr, r, Rgba{colour.r, colour.g, colour.b, 0.3});
    c.circle(ctr, r * 0.8, rgb(12, 12, 14));
    c.circle(ctr, r * 0.66, lit ? colour : rgb(58, 52, 44));
    if (lit) c.circle(Point{ctr.x - r * 0.22, ctr.y - r * 0.22}, r * 0.2, Rgba{1, 1, 1, 0.6});
    return c;
}

Canvas throttleCue(int w, int h) {
    Canvas c(w, h);
    c.roundedRectGradient(4, 4, w - 4, h - 4, h * 0.14, rgb(40, 26, 8, 0.92), rgb(20, 12, 4, 0.92));
    c.roundedRectOutline(4, 4, w - 4, h - 4, h * 0.14, 5, amber);
    // An arrow up: the way the thumb must go. The game writes the words
    // beside it.
    const double ax = w * 0.14, top = h * 0.14, bottom = h * 0.86;
    c.polygon({{ax, top}, {ax + w * 0.09, top + h * 0.26}, {ax - w * 0.09, top + h * 0.26}}, amber);
    c.rect(ax - w * 0.03, top + h * 0.24, ax + w * 0.03, bottom, amber);
    return c;
}

// The plate under a notice; stretched to its lines, so its edge is thin.
Canvas noticePlate(int w, int h) {
    Canvas c(w, h);
    c.roundedRectGradient(3, 3, w - 3, h - 3, h * 0.2, rgb(52, 22, 14, 0.94), rgb(26, 10, 6, 0.94));
    c.roundedRectOutline(3, 3, w - 3, h - 3, h * 0.2, 4, amber);
    return c;
}

Canvas bannerPlate(int w, int h) {
    Canvas c(w, h);
    c.roundedRectGradient(6, 6, w - 6, h - 6, h * 0.22, rgb(30, 20, 26, 0.9), rgb(10, 8, 12, 0.9));
    c.roundedRectOutline(6, 6, w - 6, h - 6, h * 0.22, 8, gold);
    return c;
}

// A result board: rounded, its corners transparent (no black squares over
// the track), dark enough under light text.
Canvas resultBoard(const Fonts& f, int w, int h, bool chart) {
    Canvas c(w, h);
    c.roundedRectGradient(6, 6, w - 6, h - 6, 28, rgb(40, 30, 38, 0.96), rgb(14, 10, 16, 0.96));
    c.roundedRectOutline(6, 6, w - 6, h - 6, 28, 6, gold);
    for (int i = 0; i < 14; ++i)
        c.circle(Point{40 + i * (w - 80) / 13.0, 18.0}, 4.5, rgb(255, 210, 120, 0.85));
    if (chart) {
        // The chart's field; the game draws the grid, the lines and the legend.
        c.roundedRect(36, 80, w - 16, 340, 8, rgb(6, 6, 10, 0.85));
    } else {
        c.roundedRectGradient(40, h - 80, w - 40, h - 30, 14, shade(ember, 0.9), shade(ember, 0.5));
        c.textCentred(f.caption, 32, w / 2.0, h - 55, "RESULT", cream, w - 100, 2, ink);
    }
    return c;
}

}  // namespace assetgen
