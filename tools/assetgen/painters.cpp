/*
 * Paints the flat pictures of the pack: buttons, panels, gauges, icons, sprites and the menu
 * background. Each public painter makes its own canvas of the requested size, lays shapes on it
 * from back to front and returns it, so the order of the calls decides what covers what. Sizes are
 * mostly fractions of the width, the height or the shorter side, with a few strokes and offsets
 * fixed in pixels. The buttons share one body painter, and the gauges share a face, a mark painter
 * and a value-to-angle function apiece. Nothing is kept between calls, and noise starts from a
 * seed set inside the painter that uses it.
 */
#include "painters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "style.h"

namespace assetgen {

namespace {
constexpr double kPi = 3.14159265358979323846;
using namespace style;

// Scaling round shapes by the shorter side keeps them round and inside a canvas that isn't square:
// 256 by 64 gives 64. The result is a double, so the fractions taken of it aren't cut to whole
// pixels.
double minSide(int w, int h) {
    return std::min(w, h);
}

// The renderer turns 2D quads clockwise for a positive angle (y grows
// downwards) and the needle picture points left at angle 0, so a dial mark
// for angle a sits at direction (-cos a, -sin a) from the centre.
Point dialPoint(Point c, double radius, double angle) {
    // Angle 0 lands at the left of the centre, pi/2 straight above it and pi at the right, so a
    // growing angle runs clockwise on the screen. Negative angles fall below the left horizontal.
    return Point{c.x - std::cos(angle) * radius, c.y - std::sin(angle) * radius};
}

// Builds the rim from discs of shrinking radius, each covering the middle of the last, so what
// stays visible is a dark edge, a steel ring, a shaded groove and the face out to 0.86 r.
// dialMarks ends its marks at 0.84 r to stay on that face. Call this first, since it paints over
// the whole dial.
void dialFace(Canvas& c, Point centre, double r, Rgba face) {
    c.circle(centre, r, shade(steelDark, 0.6));
    c.circle(centre, r * 0.96, steel);
    c.circle(centre, r * 0.9, shade(face, 0.55));
    c.circle(centre, r * 0.86, face);
    // A soft light from the top.
    for (int i = 0; i < 12; ++i)
        c.circle(Point{centre.x, centre.y - r * 0.25}, r * (0.8 - i * 0.05), Rgba{1, 1, 1, 0.012});
}

// Walks the scale in minor steps and lets angleOf place each value, so marks agree with a needle
// only if both use the same mapping. The major step should be a multiple of the minor one, or some
// major marks are stepped over. labelScale changes the printed number and not the position; fmt
// must take one double, and a null fmt draws the marks without numbers.
void dialMarks(Canvas& c, const Fonts& f, Point centre, double r, double fromValue, double toValue,
               double major, double minor, double (*angleOf)(double), double labelScale, Rgba ink,
               const char* fmt) {
    // The small allowance keeps the last mark when repeated additions leave v a hair above
    // toValue.
    for (double v = fromValue; v <= toValue + 1e-9; v += minor) {
        double a = angleOf(v);
        // Majors are counted from fromValue, not from zero: a scale from 12 with a major step of 2
        // has them at 12, 14 and 16. Adding 1e-6 lifts a sum that rounded just below a multiple
        // over it, so the remainder comes out near 0 rather than near major. Minor steps must stay
        // well above the 1e-3 tolerance.
        bool isMajor = std::fmod(std::abs(v - fromValue) + 1e-6, major) < 1e-3;
        double inner = r * (isMajor ? 0.70 : 0.76);
        c.line(dialPoint(centre, inner, a), dialPoint(centre, r * 0.84, a),
               r * (isMajor ? 0.035 : 0.015), ink);
        if (isMajor && fmt != nullptr) {
            // Room for 15 characters; snprintf cuts a longer number instead of writing past the
            // end.
            char text[16];
            std::snprintf(text, sizeof text, fmt, v * labelScale);
            Point p = dialPoint(centre, r * 0.55, a);
            c.textCentred(f.caption, r * 0.16, p.x, p.y, text, ink);
        }
    }
}

// Gives radians for dialPoint. 0 rpm is at about -31 degrees, just below the left horizontal, 3000
// is nearly straight up at 91, and 6000 is at about 213, just below the right horizontal.
double rpmAngle(double rpm) {
    return rpm / 1412.0 - 0.17 * kPi;
}
// 65 would point straight up and each unit turns 2.16 degrees. The drawn scale of 0 to 60
// therefore runs from -50.4 to 79.2 degrees and stays in the left half of the dial.
double boostAngle(double boost) {
    return (boost - 65) * 0.012 * kPi + 0.5 * kPi;
}
// 13 points straight up and each unit turns 10.8 degrees, so 12 stands at 79.2 degrees, 14 at
// 100.8 and 16 at 122.4. The whole scale is a narrow fan at the top of the dial.
double egtAngle(double egt) {
    return (egt - 13) * 0.06 * kPi + 0.5 * kPi;
}

// Paints shadow, face, light and outline in that order within the given rectangle. The look picks
// the two face colours, and Pressed also swaps the light for a shade; moving a caption down is
// left to the caller.
void buttonBody(Canvas& c, double x0, double y0, double x1, double y1, double radius, Look look) {
    // Deep enough that white and cream writing stands out from every part
    // of the face by 4.5:1.
    Rgba top = rgb(170, 74, 12), bottom = rgb(112, 40, 8);
    switch (look) {
        // Idle keeps the colours set above.
        case Look::Idle:
            break;
        case Look::Pressed:
            top = rgb(120, 50, 8), bottom = rgb(80, 28, 4);
            break;
        case Look::Selected:
            top = rgb(140, 96, 0), bottom = rgb(96, 62, 0);
            break;
        case Look::Gold:
            top = rgb(132, 92, 0), bottom = rgb(92, 60, 0);
            break;
        case Look::Disabled:
            top = rgb(120, 112, 104), bottom = rgb(70, 64, 60);
            break;
    }
    // Five percent of the height, but at least 2 pixels so that small buttons keep a visible rim:
    // 100 high gives 5, while 30 high gives 2 instead of 1.5.
    double border = std::max(2.0, (y1 - y0) * 0.05);
    // The shadow starts 0.6 of a border lower than the face, and the face stops the same amount
    // short of y1. At 100 high that leaves 3 pixels of shadow showing below the button without
    // reaching outside the rectangle.
    c.roundedRect(x0, y0 + border * 0.6, x1, y1, radius, Rgba{0, 0, 0, 0.45});  // drop shadow
    c.roundedRectGradient(x0, y0, x1, y1 - border * 0.6, radius, top, bottom);
    if (look == Look::Pressed) {
        // Inset shadow along the top edge reads as pushed in.
        c.roundedRectGradient(x0 + border, y0 + border, x1 - border, y0 + (y1 - y0) * 0.35,
                              radius * 0.7, Rgba{0, 0, 0, 0.35}, Rgba{0, 0, 0, 0});
    } else {
        // A faint white sheen over the upper 45 percent, fading from 16 to 2 percent, makes the
        // face look raised.
        c.roundedRectGradient(x0 + border * 1.5, y0 + border, x1 - border * 1.5,
                              y0 + (y1 - y0) * 0.45, radius * 0.7, Rgba{1, 1, 1, 0.16},
                              Rgba{1, 1, 1, 0.02});
    }
    // Drawn last and on the same rectangle as the face, so it covers the edge where the fill and
    // the light meet the rim.
    c.roundedRectOutline(x0, y0, x1, y1 - border * 0.6, radius, border, ink);
}
}  // namespace

// The face comes from buttonBody, inset by 4 percent of the shorter side, and the caption goes on
// top of it. A pressed button has a dimmer caption set 3 percent of the height lower, so the text
// moves with the face.
Canvas captionButton(const Fonts& f, int w, int h, const std::string& caption, Look look) {
    Canvas c(w, h);
    double inset = minSide(w, h) * 0.04;
    buttonBody(c, inset, inset, w - inset, h - inset, minSide(w, h) * 0.18, look);
    double shift = look == Look::Pressed ? h * 0.03 : 0;
    // Height sets the caption size on wide buttons and width on narrow ones: 200 by 100 gives 42,
    // 100 by 100 gives 30. The text outline below grows with this size, plus a fixed 1.5 pixels.
    double size = std::min(h * 0.42, w * 0.3);
    // Narrow buttons shrink the caption: it stays clear of the rim.
    c.textCentred(f.caption, size, w / 2.0, h / 2.0 + shift, caption,
                  look == Look::Pressed ? shade(cream, 0.85) : cream, w * 0.76, size * 0.05 + 1.5,
                  ink);
    return c;
}

// Same body as captionButton with rounder corners and a slightly wider margin. Pressed shows only
// in the colours and shading, as there is no caption to move.
Canvas blankButton(int w, int h, Look look) {
    Canvas c(w, h);
    double inset = minSide(w, h) * 0.05;
    buttonBody(c, inset, inset, w - inset, h - inset, minSide(w, h) * 0.22, look);
    return c;
}

// Dark base, gradient fill, thick edge, fine gold line, then the optional title bar, which lies
// between 5 and 16 percent of the height. The bar carries no text.
Canvas panel(int w, int h, bool withTitleBar) {
    Canvas c(w, h);
    double r = minSide(w, h) * 0.08;
    c.roundedRect(0, 0, w, h, r, rgb(14, 10, 12));
    // Opaque to the edge: whatever the panel covers must not show through.
    c.roundedRectGradient(2, 2, w - 2, h - 2, r, rgb(58, 44, 52), rgb(26, 20, 30));
    Noise n(1234);
    // The edge is 2 percent of the width with a floor of 3 pixels: a panel 512 wide gets about 10,
    // one 100 wide gets 3.
    c.roundedRectOutline(2, 2, w - 2, h - 2, r, std::max(3.0, w * 0.02), panelEdge);
    c.roundedRectOutline(w * 0.035, h * 0.035, w * 0.965, h * 0.965, r * 0.7, 1.5,
                         shade(gold, 0.8));
    if (withTitleBar)
        c.roundedRectGradient(w * 0.08, h * 0.05, w * 0.92, h * 0.16, r * 0.5, shade(ember, 0.8),
                              shade(ember, 0.45));
    return c;
}

Canvas coin(int w, int h) {
    Canvas c(w, h);
    Point centre{w / 2.0, h / 2.0};
    // 46 percent rather than half leaves a margin for the shadow, which is shifted 2 pixels down:
    // on a 64 pixel coin it ends at 32 + 2 + 29.4 = 63.4.
    double r = minSide(w, h) * 0.46;
    c.circle(Point{centre.x + 1.5, centre.y + 2}, r, Rgba{0, 0, 0, 0.4});
    c.circle(centre, r, shade(gold, 0.6));
    c.circle(centre, r * 0.88, gold);
    c.circle(Point{centre.x - r * 0.15, centre.y - r * 0.2}, r * 0.55, Rgba{1, 1, 1, 0.18});
    c.ring(centre, r * 0.7, r * 0.08, shade(gold, 0.7));
    // A five-pointed star stamped in the middle.
    std::vector<Point> star;
    // Ten points, 36 degrees apart, alternate between the outer and the inner radius and so make
    // five tips. Starting at -pi/2 puts the first tip at the top, because y grows downwards.
    for (int i = 0; i < 10; ++i) {
        double a = -kPi / 2 + i * kPi / 5;
        double rr = (i % 2 ? 0.24 : 0.56) * r;
        star.push_back(Point{centre.x + std::cos(a) * rr, centre.y + std::sin(a) * rr});
    }
    c.polygon(star, shade(gold, 0.62));
    return c;
}

// Positions across are measured from the middle and positions down from the top edge, both in
// units of the shorter side. On a canvas taller than wide the cup therefore stays near the top.
Canvas trophy(int w, int h) {
    Canvas c(w, h);
    double s = minSide(w, h);
    double cx = w / 2.0;
    Rgba g = gold, gd = shade(gold, 0.6);
    c.rect(cx - s * 0.25, s * 0.80, cx + s * 0.25, s * 0.92, gd);
    c.rect(cx - s * 0.16, s * 0.72, cx + s * 0.16, s * 0.80, g);
    c.rect(cx - s * 0.05, s * 0.55, cx + s * 0.05, s * 0.72, g);
    c.polygon({{cx - s * 0.32, s * 0.10},
               {cx + s * 0.32, s * 0.10},
               {cx + s * 0.22, s * 0.48},
               {cx, s * 0.58},
               {cx - s * 0.22, s * 0.48}},
              g);
    // The handles are centred near the bowl's slanted sides and drawn after it, so the inner part
    // of each ring lies over the bowl.
    c.ring(Point{cx - s * 0.32, s * 0.25}, s * 0.11, s * 0.05, gd);
    c.ring(Point{cx + s * 0.32, s * 0.25}, s * 0.11, s * 0.05, gd);
    c.polygon({{cx - s * 0.2, s * 0.14}, {cx - s * 0.08, s * 0.14}, {cx - s * 0.12, s * 0.42}},
              Rgba{1, 1, 1, 0.35});
    return c;
}

// Pressed darkens the disc and moves the arrowhead 2 percent right and down, leaving the disc in
// place. Disabled greys disc and arrow; the other looks share the plain gold one.
Canvas arrow(int w, int h, Look look) {
    Canvas c(w, h);
    double s = minSide(w, h);
    Point ctr{w / 2.0, h / 2.0};
    Rgba body = look == Look::Disabled  ? rgb(90, 86, 84, 0.7)
                : look == Look::Pressed ? shade(gold, 0.6)
                                        : gold;
    c.circle(Point{ctr.x + 2, ctr.y + 3}, s * 0.44, Rgba{0, 0, 0, 0.35});
    c.circle(ctr, s * 0.44, look == Look::Disabled ? rgb(50, 46, 46, 0.7) : ink);
    c.circle(ctr, s * 0.39, body);
    double d = look == Look::Pressed ? s * 0.02 : 0;
    // Points right; the previous arrow is the same picture mirrored.
    c.polygon({{ctr.x - s * 0.14 + d, ctr.y - s * 0.22 + d},
               {ctr.x + s * 0.22 + d, ctr.y + d},
               {ctr.x - s * 0.14 + d, ctr.y + s * 0.22 + d}},
              look == Look::Disabled ? rgb(130, 126, 120) : cream);
    return c;
}

// The sign's margins and corners follow the height, while the text limits follow the width.
Canvas logo(const Fonts& f, int w, int h) {
    Canvas c(w, h);
    double pad = h * 0.06;
    c.roundedRect(pad, pad * 1.4, w - pad, h - pad, h * 0.2, Rgba{0, 0, 0, 0.5});
    c.roundedRectGradient(pad, pad, w - pad, h - pad * 1.6, h * 0.2, rgb(70, 28, 12),
                          rgb(30, 12, 6));
    c.roundedRectOutline(pad, pad, w - pad, h - pad * 1.6, h * 0.2, h * 0.035, gold);
    // Stars either side of the name, like a county fair sign.
    for (int side = -1; side <= 1; side += 2) {
        // Stars sit 41 percent of the width from the middle and the name is held to 36 percent
        // either side. With a star radius of a tenth of the height they stay apart while the sign
        // is more than twice as wide as high: at 800 by 200 the left star ends at 92 and the name
        // begins at 112 or later.
        Point p{w / 2.0 + side * w * 0.41, h * 0.45};
        std::vector<Point> star;
        for (int i = 0; i < 10; ++i) {
            double a = -kPi / 2 + i * kPi / 5;
            double r = (i % 2 ? 0.4 : 1.0) * h * 0.1;
            star.push_back(Point{p.x + std::cos(a) * r, p.y + std::sin(a) * r});
        }
        c.polygon(star, goldLight);
    }
    c.textCentred(f.caption, h * 0.46, w / 2.0, h * 0.42, "BRENWICK", goldLight, w * 0.72,
                  h * 0.02 + 2, ink);
    c.textCentred(f.caption, h * 0.15, w / 2.0, h * 0.72, "TRACTOR PULLING", cream, w * 0.6);
    return c;
}

// Paints from far to near: sky, sun, hills and stand, light poles, then the ground from 68 percent
// of the height down. The far shapes may reach a little below that horizon, because the grass
// covers their feet.
Canvas menuBackground(int w, int h) {
    Canvas c(w, h);
    c.verticalGradient(skyTop, skyMid, 0, h * 0.45);
    Canvas glow(w, h);
    c.verticalGradient(Rgba{0, 0, 0, 0}, Rgba{skyGlow.r, skyGlow.g, skyGlow.b, 0.9}, h * 0.3,
                       h * 0.62);
    // Setting sun behind the far grandstand.
    c.circle(Point{w * 0.7, h * 0.6}, h * 0.12, rgb(255, 190, 100, 0.9));
    // A wider, fainter disc over the sun serves as its halo.
    c.circle(Point{w * 0.7, h * 0.6}, h * 0.2, rgb(255, 160, 80, 0.18));
    // Far hills and the grandstand.
    std::vector<Point> hills{{0, h * 0.62}};
    // Two sine waves of different pace keep the ridge from looking regular. Its height stays
    // between 0.53 and 0.63 of the picture, since the two add at most 0.05 either way to 0.58.
    for (int i = 0; i <= 40; ++i) {
        double x = w * i / 40.0;
        hills.push_back(Point{x, h * (0.58 + 0.03 * std::sin(i * 0.7) + 0.02 * std::sin(i * 1.9))});
    }
    // The outline closes at 0.70, below the horizon at 0.68, so no strip of sky shows between
    // hills and grass.
    hills.push_back(Point{static_cast<double>(w), h * 0.7});
    hills.push_back(Point{0, h * 0.7});
    c.polygon(hills, rgb(44, 30, 58));
    c.rect(w * 0.05, h * 0.55, w * 0.45, h * 0.66, rgb(36, 26, 44));
    for (int i = 0; i < 8; ++i)
        c.rect(w * 0.05, h * (0.56 + i * 0.0125), w * 0.45, h * (0.562 + i * 0.0125),
               rgb(60, 44, 70));
    // Light poles with warm lamps.
    for (int i = 0; i < 6; ++i) {
        // Six poles from 8 to 93 percent of the width. Their heights scale with the picture, but
        // the pole, lamp bar and lamps have fixed pixel widths, so they look thinner on a larger
        // canvas.
        double x = w * (0.08 + i * 0.17);
        // One soft glow behind the lamp bank: separate hard-edged halos read
        // as bubbles.
        c.radialGradient(Point{x, h * 0.345}, 52, rgb(255, 220, 140, 0.3), rgb(255, 220, 140, 0));
        c.rect(x - 2, h * 0.36, x + 2, h * 0.68, rgb(30, 22, 34));
        c.rect(x - 22, h * 0.35, x + 22, h * 0.37, rgb(30, 22, 34));
        for (int k = -1; k <= 1; ++k) c.circle(Point{x + k * 14, h * 0.345}, 5, rgb(255, 238, 190));
    }
    // The track: dirt in perspective, with the chalk lane lines.
    c.polygon({{0, h * 0.68},
               {static_cast<double>(w), h * 0.68},
               {static_cast<double>(w), static_cast<double>(h)},
               {0, static_cast<double>(h)}},
              grass);
    // The lane widens from 24 percent of the width at the horizon to 120 percent at the bottom.
    // Its lower corners lie outside the canvas on purpose of the perspective, so the foot of the
    // picture is dirt from side to side.
    c.polygon({{w * 0.38, h * 0.68},
               {w * 0.62, h * 0.68},
               {w * 1.1, static_cast<double>(h)},
               {-w * 0.1, static_cast<double>(h)}},
              dirt);
    Noise n(77);
    Canvas dirtNoise(w, h);
    for (int y = static_cast<int>(h * 0.68); y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Half smooth noise, half a fresh random number per pixel, so the specks gather in
            // loose patches. next() is drawn for each pixel whether or not it is used, so changing
            // the loop's order or range changes the whole pattern.
            double v = n.valueAt(x, y, 6) * 0.5 + n.next() * 0.5;
            // The loop spans the full width, so specks fall on the grass as well as the lane.
            if (v > 0.78) c.blend(x, y, dirtDark, 0.5);
        }
    c.line({w * 0.5, h * 0.68}, {w * 0.5, static_cast<double>(h)}, 3, rgb(230, 220, 200, 0.4));
    // Darkens the foreground, from nothing at 75 percent of the height to 45 percent black at the
    // bottom. Coming last, it dims the chalk line too.
    c.verticalGradient(Rgba{0, 0, 0, 0}, Rgba{0, 0, 0, 0.45}, h * 0.75, h);
    return c;
}

// The caller gives one colour, and the gradient is made from a lighter and a darker shade of it.
// Title and subtitle are each held to 90 percent of the width, so long wording shrinks instead of
// running over the rim.
Canvas promoBanner(const Fonts& f, int w, int h, const std::string& title,
                   const std::string& subtitle, Rgba base) {
    Canvas c(w, h);
    double r = h * 0.2;
    c.roundedRect(3, 5, w - 3, h - 1, r, Rgba{0, 0, 0, 0.4});
    c.roundedRectGradient(3, 3, w - 3, h - 5, r, shade(base, 1.25), shade(base, 0.7));
    c.roundedRectOutline(3, 3, w - 3, h - 5, r, 4, cream);
    c.textCentred(f.caption, h * 0.36, w / 2.0, h * 0.38, title, cream, w * 0.9, 2, ink);
    c.textCentred(f.plain, h * 0.2, w / 2.0, h * 0.72, subtitle, goldLight, w * 0.9);
    return c;
}

// Unlike panel, the fill is 90 percent opaque, so a little of what lies behind shows through.
Canvas infoFrame(int w, int h) {
    Canvas c(w, h);
    c.roundedRectGradient(1, 1, w - 1, h - 1, h * 0.3, rgb(40, 30, 40, 0.9), rgb(20, 14, 22, 0.9));
    c.roundedRectOutline(1, 1, w - 1, h - 1, h * 0.3, 2.5, gold);
    return c;
}

Canvas topBorder(int w, int h) {
    Canvas c(w, h);
    c.roundedRectGradient(0, 0, w, h, h * 0.3, rgb(70, 40, 20), rgb(30, 16, 8));
    c.roundedRectOutline(2, 2, w - 2, h - 2, h * 0.3, 3, gold);
    return c;
}

// Coordinates count from the top left corner in units of the shorter side, so the barn is centred
// across only on a square canvas. Roof, wall, door and slats go on in that order.
Canvas garageIcon(int w, int h) {
    Canvas c(w, h);
    double s = minSide(w, h);
    c.polygon({{s * 0.1, s * 0.45}, {s * 0.5, s * 0.15}, {s * 0.9, s * 0.45}}, ember);
    c.rect(s * 0.16, s * 0.45, s * 0.84, s * 0.88, rgb(150, 40, 30));
    c.rect(s * 0.3, s * 0.55, s * 0.7, s * 0.88, rgb(60, 50, 50));
    for (int i = 0; i < 5; ++i)
        c.rect(s * 0.3, s * (0.58 + i * 0.06), s * 0.7, s * (0.585 + i * 0.06), rgb(90, 80, 80));
    return c;
}

// The bar fills the middle 60 percent of the height and leaves a fifth empty above and below.
Canvas sliderBarHorizontal(int w, int h) {
    Canvas c(w, h);
    c.roundedRectGradient(0, h * 0.2, w, h * 0.8, h * 0.3, shade(steelDark, 0.7), steelDark);
    c.roundedRectOutline(0, h * 0.2, w, h * 0.8, h * 0.3, 1.2, gold);
    return c;
}

Canvas gearKnob(int w, int h) {
    Canvas c(w, h);
    double s = minSide(w, h);
    Point ctr{w / 2.0, h / 2.0};
    c.circle(Point{ctr.x + 1, ctr.y + 2}, s * 0.42, Rgba{0, 0, 0, 0.4});
    c.circle(ctr, s * 0.42, ink);
    c.circle(ctr, s * 0.36, gold);
    c.circle(Point{ctr.x - s * 0.1, ctr.y - s * 0.1}, s * 0.14, Rgba{1, 1, 1, 0.4});
    return c;
}

Canvas hpChart(const Fonts& f, int w, int h) {
    // A thin rim: the low band's bar stands only 11 of 256 columns from the
    // left edge, and must stand inside the frame.
    Canvas c(w, h);
    // Corners scale with the picture, but the rims are fixed in pixels: at 256 wide the inner gold
    // line starts 5 in, before the low band's bar at column 11.
    double r = minSide(w, h) * 0.05;
    c.roundedRect(0, 0, w, h, r, Rgba{0, 0, 0, 0.5});
    c.roundedRectGradient(1, 1, w - 1, h - 1, r, rgb(58, 44, 52), rgb(26, 20, 30));
    c.roundedRectOutline(1, 1, w - 1, h - 1, r, 3, panelEdge);
    c.roundedRectOutline(5, 5, w - 5, h - 5, r * 0.7, 1.2, shade(gold, 0.8));
    double mid = h / 2.0;
    c.line({w * 0.04, mid}, {w * 0.96, mid}, 2, cream);
    const char* bands[] = {"LOW", "MID", "HIGH"};
    for (int i = 0; i < 3; ++i) {
        // Labels stand 85 columns apart on a 256 column chart, 4 columns left of centre: at 39,
        // 124 and 209. The fractions keep that spacing at other widths, so they must change
        // together with the place of the bars.
        double x = w / 2.0 + (i - 1) * w * (85.0 / 256.0) - w * (4.0 / 256.0);
        c.textCentred(f.caption, h * 0.07, x, h * 0.92, bands[i], goldLight);
    }
    c.textCentred(f.caption, h * 0.08, w / 2.0, h * 0.09, "POWER", cream);
    // Faint guide lines at 10, 20 and 30 percent of the height on both sides of the middle line.
    for (int k = 1; k <= 3; ++k) {
        c.line({w * 0.04, mid - k * h * 0.1}, {w * 0.96, mid - k * h * 0.1}, 1,
               Rgba{1, 1, 1, 0.12});
        c.line({w * 0.04, mid + k * h * 0.1}, {w * 0.96, mid + k * h * 0.1}, 1,
               Rgba{1, 1, 1, 0.12});
    }
    return c;
}

Canvas solidSwatch(int w, int h, Rgba col) {
    Canvas c(w, h, col);
    return c;
}

// The fade ends at half the shorter side, where it reaches zero opacity, so the glow has no
// visible cut at the nearest canvas edge.
Canvas softGlow(int w, int h) {
    Canvas c(w, h);
    c.radialGradient(Point{w / 2.0, h / 2.0}, minSide(w, h) / 2.0, Rgba{1, 1, 1, 0.8},
                     Rgba{1, 1, 1, 0});
    return c;
}

// Face first, then the red band, then the marks over the band, and the hub last to cover the
// centre.
Canvas rpmGauge(const Fonts& f, int w, int h, Rgba face, const std::string& title) {
    Canvas c(w, h);
    Point ctr{w / 2.0, h / 2.0};
    double r = minSide(w, h) * 0.48;
    dialFace(c, ctr, r, face);
    // Picks dark writing on a light face and cream on a dark one by the plain average of the
    // channels, which are on a 0 to 1 scale.
    Rgba inkOn = (face.r + face.g + face.b) / 3 > 0.5 ? ink : cream;
    // Red band from 5000 rpm up.
    for (double v = 5000; v <= 6000; v += 10) {
        // Dots 10 rpm apart are about 0.006 r from each other along the arc and 0.035 r in radius,
        // so they merge into one solid band. Using rpmAngle keeps the band aligned with the marks.
        Point a = dialPoint(ctr, r * 0.80, rpmAngle(v));
        c.circle(a, r * 0.035, red);
    }
    // Marks every 250 rpm and numbers every 1000; the scale of 0.001 prints 3000 as 3, to match
    // the x1000 legend.
    dialMarks(c, f, ctr, r, 0, 6000, 1000, 250, rpmAngle, 0.001, inkOn, "%.0f");
    c.textCentred(f.caption, r * 0.11, ctr.x, ctr.y + r * 0.38, "RPM x1000", inkOn);
    c.textCentred(f.caption, r * 0.12, ctr.x, ctr.y + r * 0.56, title, inkOn, r * 1.0);
    c.circle(ctr, r * 0.1, steelDark);
    return c;
}

// Marks every 5 and numbers every 20. The scale fills only the left half of the dial, and the two
// captions are set slightly right of centre and below it.
Canvas boostGauge(const Fonts& f, int w, int h) {
    Canvas c(w, h);
    Point ctr{w / 2.0, h / 2.0};
    double r = minSide(w, h) * 0.48;
    dialFace(c, ctr, r, rgb(24, 24, 30));
    dialMarks(c, f, ctr, r, 0, 60, 20, 5, boostAngle, 1, cream, "%.0f");
    c.textCentred(f.caption, r * 0.16, ctr.x + r * 0.1, ctr.y + r * 0.45, "BOOST", goldLight);
    c.textCentred(f.caption, r * 0.12, ctr.x + r * 0.1, ctr.y + r * 0.66, "PSI", cream);
    c.circle(ctr, r * 0.12, steelDark);
    return c;
}

Canvas egtGauge(const Fonts& f, int w, int h) {
    Canvas c(w, h);
    Point ctr{w / 2.0, h / 2.0};
    double r = minSide(w, h) * 0.48;
    dialFace(c, ctr, r, rgb(24, 24, 30));
    // Steps of 0.05 overlap heavily, so it doesn't matter if rounding drops the very last dot.
    for (double v = 15; v <= 16; v += 0.05)
        c.circle(dialPoint(ctr, r * 0.8, egtAngle(v)), r * 0.035, red);
    // Passing no format turns off the built-in numbers, which would sit too close together; the
    // loop below places them by hand.
    dialMarks(c, f, ctr, r, 12, 16, 2, 0.5, egtAngle, 1, cream, nullptr);
    // The marks stand only 22 degrees apart: the middle label sits further in
    // and the outer two lean outwards, so the numbers never run together.
    const struct {
        double value, radius, shift;
    } labels[] = {{12, 0.56, -0.09}, {14, 0.50, 0.0}, {16, 0.56, 0.09}};
    // Counted from the centre in units of r, the shifts put 12 at -0.20, 14 at 0.09 and 16 at 0.39
    // across, so the gaps are almost even at about 0.29. Changing egtAngle means choosing these
    // offsets anew.
    for (const auto& l : labels) {
        Point p = dialPoint(ctr, r * l.radius, egtAngle(l.value));
        char text[8];
        std::snprintf(text, sizeof text, "%.0f", l.value);
        c.textCentred(f.caption, r * 0.14, p.x + r * l.shift, p.y + (l.value == 14 ? r * 0.04 : 0),
                      text, cream);
    }
    c.textCentred(f.caption, r * 0.16, ctr.x, ctr.y + r * 0.42, "EGT", goldLight);
    c.textCentred(f.caption, r * 0.1, ctr.x, ctr.y + r * 0.62, "x100 F", cream);
    c.circle(ctr, r * 0.12, steelDark);
    return c;
}

// Uses the same 0.48 radius as the gauges, so on a canvas of equal size the tip at 0.78 r ends
// among the marks, which span 0.70 to 0.84 r. The pivot must stay at the centre and the tip at the
// left, as dialPoint assumes.
Canvas needle(int w, int h) {
    Canvas c(w, h);
    Point ctr{w / 2.0, h / 2.0};
    double r = minSide(w, h) * 0.48;
    // Points left at rotation 0, pivoting on the picture's centre.
    c.polygon({{ctr.x - r * 0.78, ctr.y},
               {ctr.x + r * 0.12, ctr.y - r * 0.04},
               {ctr.x + r * 0.16, ctr.y},
               {ctr.x + r * 0.12, ctr.y + r * 0.04}},
              rgb(255, 60, 30));
    c.circle(ctr, r * 0.08, steelDark);
    c.circle(ctr, r * 0.04, steel);
    return c;
}

Canvas slipIcon(const Fonts& f, int w, int h) {
    Canvas c(w, h);
    Point ctr{w / 2.0, h / 2.0};
    double r = minSide(w, h) * 0.46;
    // A warning: white on signal red inside a white rim, legible at a glance.
    c.circle(ctr, r, rgb(255, 255, 255));
    c.circle(ctr, r * 0.88, rgb(214, 28, 22));
    c.circle(ctr, r * 0.8, rgb(236, 40, 30));
    c.textCentred(f.caption, r * 0.52, ctr.x, ctr.y, "SLIP", rgb(255, 255, 255), r * 1.5, 3,
                  rgb(90, 0, 0));
    return c;
}

Canvas stagingLight(int w, int h) {
    Canvas c(w, h);
    c.roundedRectGradient(w * 0.05, h * 0.1, w * 0.95, h * 0.9, h * 0.15, rgb(40, 40, 46),
                          rgb(14, 14, 18));
    for (int i = 0; i < 3; ++i) {
        Point p{w * (0.22 + i * 0.28), h / 2.0};
        c.circle(p, h * 0.28, rgb(20, 20, 20));
        c.circle(p, h * 0.22, rgb(255, 200, 40));
        c.circle(Point{p.x - h * 0.06, p.y - h * 0.06}, h * 0.07, Rgba{1, 1, 1, 0.5});
    }
    return c;
}

// The full disc at a quarter opacity is painted first, and the dark bezel covers its middle, so
// only a ring of it remains as a halo round the lens. statusLight uses the same picture.
Canvas treeLamp(int w, int h, Rgba colour) {
    Canvas c(w, h);
    Point ctr{w / 2.0, h / 2.0};
    double r = minSide(w, h) * 0.46;
    c.circle(ctr, r, Rgba{colour.r, colour.g, colour.b, 0.25});
    c.circle(ctr, r * 0.75, rgb(18, 18, 20));
    c.circle(ctr, r * 0.62, colour);
    c.circle(Point{ctr.x - r * 0.2, ctr.y - r * 0.2}, r * 0.2, Rgba{1, 1, 1, 0.55});
    return c;
}

Canvas exitButton(const Fonts& f, int w, int h) {
    Canvas c(w, h);
    c.roundedRect(4, 6, w - 4, h - 2, h * 0.2, Rgba{0, 0, 0, 0.4});
    c.roundedRectGradient(4, 4, w - 4, h - 6, h * 0.2, rgb(230, 70, 50), rgb(140, 20, 14));
    c.roundedRectOutline(4, 4, w - 4, h - 6, h * 0.2, 3, ink);
    // The cross ends at 62 percent of the height, which leaves the lower part of the button for
    // the word.
    c.line({w * 0.34, h * 0.28}, {w * 0.66, h * 0.62}, h * 0.1, cream);
    c.line({w * 0.66, h * 0.28}, {w * 0.34, h * 0.62}, h * 0.1, cream);
    c.textCentred(f.caption, h * 0.16, w / 2.0, h * 0.8, "EXIT", cream);
    return c;
}

Canvas shiftKnobPlate(int w, int h) {
    Canvas c(w, h);
    Point ctr{w / 2.0, h / 2.0};
    double r = minSide(w, h) * 0.46;
    c.circle(Point{ctr.x + 2, ctr.y + 3}, r, Rgba{0, 0, 0, 0.4});
    c.circle(ctr, r, ink);
    c.circle(ctr, r * 0.9, rgb(30, 26, 34));
    c.ring(ctr, r * 0.8, r * 0.05, gold);
    return c;
}

// The clutch bar is blue throughout; the other runs from green at the top to red at the foot.
Canvas sliderBarVertical(const Fonts& f, int w, int h, bool clutch) {
    Canvas c(w, h);
    double x0 = w * 0.3, x1 = w * 0.7;
    c.roundedRect(x0 - 3, h * 0.02 + 3, x1 + 3, h * 0.98 + 3, w * 0.2, Rgba{0, 0, 0, 0.4});
    c.roundedRectGradient(x0, h * 0.02, x1, h * 0.98, w * 0.2,
                          clutch ? rgb(60, 90, 140) : rgb(70, 170, 70),
                          clutch ? rgb(20, 30, 60) : rgb(120, 20, 14));
    c.roundedRectOutline(x0, h * 0.02, x1, h * 0.98, w * 0.2, 2.5, ink);
    // Nine ticks split the bar into ten equal parts of 9.6 percent of the height, so the fifth
    // falls exactly in the middle: 0.02 + 5 * 0.096 = 0.5.
    for (int i = 1; i < 10; ++i)
        c.line({x0 + 3, h * (0.02 + 0.096 * i)}, {x1 - 3, h * (0.02 + 0.096 * i)}, 1.5,
               Rgba{1, 1, 1, 0.3});
    (void)f;
    return c;
}

// The plate is placed from the top left corner and the grip lines from the canvas centre. The two
// agree on a square canvas, where the plate's middle, 0.5 s, is the centre.
Canvas sliderKnob(int w, int h, bool clutch) {
    Canvas c(w, h);
    double s = minSide(w, h);
    Point ctr{w / 2.0, h / 2.0};
    c.roundedRect(s * 0.1 + 2, s * 0.3 + 4, s * 0.9 + 2, s * 0.7 + 4, s * 0.12,
                  Rgba{0, 0, 0, 0.45});
    c.roundedRectGradient(s * 0.1, s * 0.3, s * 0.9, s * 0.7, s * 0.12,
                          clutch ? rgb(170, 200, 240) : rgb(250, 220, 120),
                          clutch ? rgb(50, 80, 140) : rgb(190, 110, 10));
    c.roundedRectOutline(s * 0.1, s * 0.3, s * 0.9, s * 0.7, s * 0.12, 3, ink);
    for (int i = -1; i <= 1; ++i)
        c.line({s * 0.25, ctr.y + i * s * 0.08}, {s * 0.75, ctr.y + i * s * 0.08}, 2.5,
               Rgba{0, 0, 0, 0.4});
    return c;
}

// When pressed, the face darkens, the highlight drops from 20 to 5 percent and the letters sink
// slightly; the outline and shadow stay put.
Canvas nitrousButton(const Fonts& f, int w, int h, bool pressed) {
    Canvas c(w, h);
    Point ctr{w / 2.0, h / 2.0};
    double r = minSide(w, h) * 0.46;
    c.circle(Point{ctr.x + 3, ctr.y + 5}, r, Rgba{0, 0, 0, 0.45});
    c.circle(ctr, r, ink);
    c.circle(ctr, r * 0.9, pressed ? rgb(20, 60, 140) : rgb(40, 120, 255));
    c.circle(Point{ctr.x, ctr.y - r * 0.3}, r * 0.5, Rgba{1, 1, 1, pressed ? 0.05 : 0.2});
    c.textCentred(f.caption, r * 0.5, ctr.x, ctr.y + (pressed ? r * 0.04 : 0), "NOS", cream,
                  r * 1.5, 2, ink);
    return c;
}

Canvas nitrousIcon(const Fonts& f, int w, int h) {
    Canvas c(w, h);
    double s = minSide(w, h);
    // A blue bottle with its valve.
    c.roundedRectGradient(w * 0.35, h * 0.2, w * 0.65, h * 0.92, s * 0.1, rgb(80, 160, 255),
                          rgb(20, 60, 160));
    c.rect(w * 0.45, h * 0.08, w * 0.55, h * 0.2, steel);
    c.rect(w * 0.38, h * 0.05, w * 0.62, h * 0.1, steelDark);
    // Held to 28 percent of the width because the bottle itself is 30 percent wide.
    c.textCentred(f.caption, s * 0.14, w / 2.0, h * 0.56, "N2O", cream, w * 0.28);
    return c;
}

// Both ends of the gradient have the same grey and only the opacity falls, so the edge fades out
// without a change of tint.
Canvas smokePuff(int w, int h) {
    Canvas c(w, h);
    c.radialGradient(Point{w / 2.0, h / 2.0}, minSide(w, h) / 2.0, rgb(70, 70, 74, 0.85),
                     rgb(70, 70, 74, 0));
    return c;
}

Canvas dirtClod(int w, int h, int variant) {
    Canvas c(w, h);
    // The variant sets the seed, so each number gives its own arrangement of lumps: 0 starts from
    // 5, 1 from 36.
    Noise n(static_cast<std::uint32_t>(variant * 31 + 5));
    double s = minSide(w, h);
    for (int i = 0; i < 7; ++i) {
        // Lump centres stray at most 0.2 s from the middle and radii reach at most 0.26 s, so the
        // clod ends by 0.46 s and isn't cut off by the canvas edge.
        Point p{w / 2.0 + (n.next() - 0.5) * s * 0.4, h / 2.0 + (n.next() - 0.5) * s * 0.4};
        c.circle(p, s * (0.12 + n.next() * 0.14), mix(dirt, dirtDark, n.next()));
    }
    return c;
}

// Draws one picture of a looping wave. Frames count from 1 and frames must not be zero; a frame
// after the last would have the phase of the first again, so the loop closes without a jump. With
// 8 frames, frame 3 is a quarter turn in.
Canvas flagFrame(int w, int h, int frame, int frames) {
    Canvas c(w, h);
    double phase = 2 * kPi * (frame - 1) / frames;
    double poleX = w * 0.08;
    c.rect(poleX - 3, h * 0.05, poleX + 3, h * 0.98, rgb(210, 210, 214));
    c.circle(Point{poleX, h * 0.05}, 6, gold);
    // A chequered flag waving in the evening breeze.
    int cols = 8, rows = 5;
    double fw = w * 0.85, fh = h * 0.55, top = h * 0.1;
    for (int i = 0; i < cols; ++i)
        for (int j = 0; j < rows; ++j) {
            // The factor u holds the cloth still at the pole and lets the swing grow to 8 percent
            // of the flag's height at the free end.
            auto wave = [&](double u) { return std::sin(u * 2.6 * kPi - phase) * fh * 0.08 * u; };
            double u0 = static_cast<double>(i) / cols, u1 = static_cast<double>(i + 1) / cols;
            double x0 = poleX + 3 + u0 * fw, x1 = poleX + 3 + u1 * fw;
            // Both sides of a cell take their height from the same function, and one cell's u1 is
            // the next one's u0, so neighbours share their corners and no gaps open as the flag
            // bends.
            double y00 = top + j * fh / rows + wave(u0), y10 = top + j * fh / rows + wave(u1);
            double y01 = y00 + fh / rows, y11 = y10 + fh / rows;
            // Takes the cosine of the wave's own argument, so light and shade travel with the
            // folds. It ranges from 0.6 to 1.0; dark squares get 0.2 more, or their folds would
            // hardly show.
            double light = 0.8 + 0.2 * std::cos(u0 * 2.6 * kPi - phase);
            Rgba col = ((i + j) % 2) ? shade(cream, light) : shade(rgb(20, 20, 24), light + 0.2);
            c.polygon({{x0, y00}, {x1, y10}, {x1, y11}, {x0, y01}}, col);
        }
    return c;
}

Canvas fuelCan(const Fonts& f, int w, int h, const std::string& label, Rgba body) {
    Canvas c(w, h);
    double x0 = w * 0.14, x1 = w * 0.86, y0 = h * 0.18, y1 = h * 0.95;
    c.roundedRect(x0 + 4, y0 + 6, x1 + 4, y1 + 6, w * 0.08, Rgba{0, 0, 0, 0.35});
    c.roundedRectGradient(x0, y0, x1, y1, w * 0.08, shade(body, 1.2), shade(body, 0.6));
    c.roundedRectOutline(x0, y0, x1, y1, w * 0.08, 4, ink);
    c.rect(w * 0.6, h * 0.06, w * 0.74, h * 0.18, steelDark);                            // spout
    c.roundedRectOutline(w * 0.2, h * 0.06, w * 0.5, h * 0.2, w * 0.05, w * 0.05, ink);  // handle
    // The two pressed-in ribs cross at 56.5 percent of the height. The label patch, painted
    // afterwards, covers that crossing and gives the text a plain ground.
    c.line({x0 + 10, y0 + 10}, {x1 - 10, y1 - 10}, 6, Rgba{0, 0, 0, 0.2});
    c.line({x1 - 10, y0 + 10}, {x0 + 10, y1 - 10}, 6, Rgba{0, 0, 0, 0.2});
    c.roundedRect(w * 0.2, h * 0.48, w * 0.8, h * 0.68, 8, cream);
    // Both cans hold diesel, like the fuels they stand for; the label says which grade.
    c.textCentred(f.caption, h * 0.07, w / 2.0, h * 0.555, label, ink, w * 0.56);
    c.textCentred(f.plain, h * 0.05, w / 2.0, h * 0.64, "DIESEL", shade(ink, 1.4), w * 0.56);
    return c;
}

// The gear flag changes only the cap's colour and the lower line of text; the bottle's colour and
// the grade come from the caller.
Canvas oilBottle(const Fonts& f, int w, int h, const std::string& label, Rgba body, bool gear) {
    Canvas c(w, h);
    double x0 = w * 0.2, x1 = w * 0.8, y0 = h * 0.25, y1 = h * 0.95;
    c.roundedRect(x0 + 4, y0 + 6, x1 + 4, y1 + 6, w * 0.1, Rgba{0, 0, 0, 0.35});
    c.roundedRectGradient(x0, y0, x1, y1, w * 0.1, shade(body, 1.25), shade(body, 0.65));
    // The shoulder narrows from the body to 0.42 and 0.58 of the width, the same edges as the cap
    // above it, so the two join without a step.
    c.polygon({{x0 + w * 0.1, y0}, {w * 0.42, h * 0.1}, {w * 0.58, h * 0.1}, {x1 - w * 0.1, y0}},
              shade(body, 0.9));
    c.rect(w * 0.42, h * 0.04, w * 0.58, h * 0.1, gear ? rgb(40, 40, 40) : rgb(200, 30, 30));
    c.roundedRectOutline(x0, y0, x1, y1, w * 0.1, 3, ink);
    c.roundedRect(w * 0.25, h * 0.45, w * 0.75, h * 0.75, 8, cream);
    c.textCentred(f.caption, h * 0.07, w / 2.0, h * 0.55, label, ink, w * 0.46);
    c.textCentred(f.plain, h * 0.05, w / 2.0, h * 0.67, gear ? "GEAR OIL" : "MOTOR OIL",
                  shade(ink, 1.4), w * 0.46);
    return c;
}

// Any change to treeLamp shows here as well.
Canvas statusLight(int w, int h, Rgba colour) {
    return treeLamp(w, h, colour);
}

Canvas quitGameButton(const Fonts& f, int w, int h, bool pressed) {
    Canvas c(w, h);
    const double s = minSide(w, h);
    const double sink = pressed ? s * 0.02 : 0;  // a pressed button sits lower
    const double radius = s * 0.2;
    // The shadow takes no part in the sinking. With a shorter side of 200 the pressed face moves
    // down 4 pixels and its bottom meets the shadow's at h - 2, so the button looks flat against
    // the ground.
    c.roundedRect(4, 8, w - 4, h - 2, radius, Rgba{0, 0, 0, 0.4});
    c.roundedRectGradient(4, 4 + sink, w - 4, h - 6 + sink, radius,
                          pressed ? rgb(150, 30, 20) : rgb(220, 60, 40),
                          pressed ? rgb(90, 10, 8) : rgb(130, 18, 12));
    c.roundedRectOutline(4, 4 + sink, w - 4, h - 6 + sink, radius, s * 0.02, ink);
    // The power symbol: a ring open at the top, a bar through the opening.
    const Point ctr{w / 2.0, h * 0.42 + sink};
    const double r = s * 0.24;
    const double t = s * 0.07;
    const double gap = 0.5;  // radians either side of straight up
    const int steps = 48;
    // The arc starts half a radian clockwise of the top and goes round to half a radian before it,
    // leaving an opening of about 57 degrees. It is made of 48 straight strokes of some 6 degrees
    // each, short enough to look round.
    for (int i = 0; i < steps; ++i) {
        const double a0 = -kPi / 2 + gap + (2 * kPi - 2 * gap) * i / steps;
        const double a1 = -kPi / 2 + gap + (2 * kPi - 2 * gap) * (i + 1) / steps;
        c.line({ctr.x + r * std::cos(a0), ctr.y + r * std::sin(a0)},
               {ctr.x + r * std::cos(a1), ctr.y + r * std::sin(a1)}, t, cream);
    }
    // Runs from outside the ring to just short of its centre, through the opening left above.
    c.line({ctr.x, ctr.y - r * 1.25}, {ctr.x, ctr.y - r * 0.2}, t, cream);
    c.textCentred(f.caption, s * 0.15, w / 2.0, h * 0.84 + sink, "EXIT GAME", cream, w * 0.84);
    return c;
}

Canvas meterFrame(int w, int h) {
    Canvas c(w, h);
    c.roundedRectGradient(1, 1, w - 1, h - 1, h * 0.3, rgb(30, 26, 32), rgb(10, 8, 12));
    c.roundedRectOutline(1, 1, w - 1, h - 1, h * 0.3, 3, gold);
    // Nine ticks at steps of 9.5 percent, from 12 to 88 percent of the width. They divide the span
    // from 2.5 to 97.5 percent into ten parts, so a fill meant to match them must use that span.
    for (int i = 1; i < 10; ++i)
        c.line({w * 0.025 + i * w * 0.095, h * 0.25}, {w * 0.025 + i * w * 0.095, h * 0.4}, 1.5,
               Rgba{1, 1, 1, 0.3});
    return c;
}

// The maskable form fills the square to its corners and shrinks the drawing to 78 percent; the
// other has rounded corners and a full-size drawing. All later sizes hang on scale, so new parts
// should use it too.
Canvas appIcon(const Fonts& f, int size, bool maskable) {
    const double s = size;
    Canvas c(size, size);
    // The dusk sky of the menu, then a rear tyre with its lugs and a gold hub.
    if (maskable)
        c.verticalGradient(skyTop, skyMid);
    else
        c.roundedRectGradient(0, 0, s, s, s * 0.18, skyTop, skyMid);
    // Everything of the drawing within the safe circle of radius 0.4 s.
    const double scale = maskable ? 0.78 : 1.0;
    // Lifted a little above the middle to balance the band across the tyre's foot.
    const Point centre{s / 2, s * (0.5 - 0.04 * scale)};
    // In the maskable form this is 0.28 s. The part farthest from the icon's middle is then a
    // lower corner of the band, about 0.33 s away and so within the 0.4 s limit.
    const double tyre = s * 0.36 * scale;
    c.circle(Point{centre.x, centre.y + s * 0.02}, tyre * 1.02, Rgba{0, 0, 0, 0.35});
    for (int i = 0; i < 20; ++i) {
        const double a = i * kPi / 10;
        // Twenty lugs, 18 degrees apart, reach 1.04 of the tyre's radius. The tyre disc drawn
        // next, at 0.9, hides their inner parts and leaves a row of bumps round the edge.
        const Point lug{centre.x + std::cos(a) * tyre * 0.93, centre.y + std::sin(a) * tyre * 0.93};
        c.circle(lug, tyre * 0.11, rgb(28, 28, 30));
    }
    c.circle(centre, tyre * 0.9, rgb(40, 40, 44));
    c.ring(centre, tyre * 0.72, tyre * 0.05, rgb(70, 70, 76));
    c.circle(centre, tyre * 0.56, shade(gold, 0.6));
    c.circle(centre, tyre * 0.5, gold);
    c.circle(Point{centre.x - tyre * 0.12, centre.y - tyre * 0.15}, tyre * 0.28,
             Rgba{1, 1, 1, 0.2});
    for (int i = 0; i < 6; ++i) {
        const double a = i * kPi / 3;
        c.circle(Point{centre.x + std::cos(a) * tyre * 0.36, centre.y + std::sin(a) * tyre * 0.36},
                 tyre * 0.05, shade(gold, 0.5));
    }
    c.circle(centre, tyre * 0.16, shade(gold, 0.55));
    // The game's initial on a dirt-brown band across the foot of the tyre.
    const double band = s * 0.13 * scale;
    const double y = centre.y + tyre * 0.78;
    c.roundedRect(s * (0.5 - 0.3 * scale), y - band / 2, s * (0.5 + 0.3 * scale), y + band / 2,
                  band * 0.3, dirtDark);
    // The text limit of 0.56 s is a little less than the band's width of 0.6 s, both scaled alike,
    // so the name stays on the band.
    c.textCentred(f.caption, band * 0.8, s / 2, y, "TILLGROVE", cream, s * 0.56 * scale);
    return c;
}

}  // namespace assetgen
