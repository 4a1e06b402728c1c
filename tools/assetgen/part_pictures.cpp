// Drawings of the performance parts, one per picture name. Shapes are built
// from a few machined-metal primitives so the set reads as one catalogue.

#include <cmath>
#include <string>

#include "painters.h"
#include "style.h"

namespace assetgen {

namespace {
// Turns a part's name into a picture by painting simple shapes in layers. partPicture makes the
// canvas, lays the floor shadow, then compares the stem with a chain of fixed names and hands the
// matching branch's positions and sizes to the helpers above it. The helpers keep no state and
// paint straight onto the canvas they are given, so the order of calls is the order of layers:
// drop shadows, then bodies, then details and labels. Most sizes are fractions of the width, the
// height or the shorter side, while drop shadows and a few trims are fixed pixel offsets.
constexpr double kPi = 3.14159265358979323846;
using namespace style;

// The one source of bare metal tones here: a factor above 1 gives the lit faces and one below 1
// the grooves and shaded sides, so changing steel in the style moves them all together.
Rgba metal(double f = 1.0) {
    return shade(steel, f);
}

// A cast or billet turbo: volute, compressor inlet and exhaust flange.
void turbo(Canvas& c, double cx, double cy, double r, bool billet) {
    // The body colour and the inlet detail are the two things that tell billet from cast; the
    // outline is the same for both.
    Rgba body = billet ? rgb(196, 200, 210) : rgb(120, 112, 104);
    c.circle(Point{cx + r * 0.05, cy + r * 0.08}, r * 1.02, Rgba{0, 0, 0, 0.35});
    c.circle(cx > 0 ? Point{cx, cy} : Point{cx, cy}, r, shade(body, 0.7));
    // Spiral housing: rings of shrinking radius offset towards the outlet.
    for (int i = 0; i < 5; ++i) {
        // The radius runs 0.95r, 0.83r, 0.71r, 0.59r, 0.47r while the centre drifts right and up,
        // ending at (0.16r, -0.12r), close to the inlet's centre at (0.2r, -0.15r). Each ring is
        // also a little lighter, which gives the housing its depth.
        double rr = r * (0.95 - i * 0.12);
        c.circle(Point{cx + i * r * 0.04, cy - i * r * 0.03}, rr, shade(body, 0.8 + i * 0.08));
    }
    c.circle(Point{cx + r * 0.2, cy - r * 0.15}, r * 0.38, shade(steelDark, 0.8));
    if (billet) {
        // Eight blades 45 degrees apart. They stop at 0.33r so that they stay inside the inlet
        // circle of 0.38r.
        for (int k = 0; k < 8; ++k) {
            double a = k * kPi / 4;
            c.line({cx + r * 0.2, cy - r * 0.15},
                   {cx + r * 0.2 + std::cos(a) * r * 0.33, cy - r * 0.15 + std::sin(a) * r * 0.33},
                   r * 0.05, metal(1.3));
        }
    } else {
        c.ring(Point{cx + r * 0.2, cy - r * 0.15}, r * 0.28, r * 0.06, metal(0.9));
    }
    // The outlet and its flange reach 1.42r to the left of cx, but the housing only about 1.07r to
    // the right, so the drawing is not centred on cx. The caller has to allow for that.
    c.rect(cx - r * 1.35, cy - r * 0.25, cx - r * 0.8, cy + r * 0.25, shade(body, 0.75));  // outlet
    c.rect(cx - r * 1.42, cy - r * 0.32, cx - r * 1.3, cy + r * 0.32, metal(0.8));         // flange
    c.rect(cx - r * 0.3, cy + r * 0.8, cx + r * 0.3, cy + r * 1.2, shade(body, 0.6));      // foot
}

// Three strokes of shrinking width make a flat line look round: a dark edge, the body at 70
// percent and a thin highlight. The highlight is raised in y only, so on a vertical pipe it slides
// along the pipe and stays in the middle.
void pipe(Canvas& c, Point a, Point b, double thickness, Rgba col) {
    c.line(a, b, thickness, shade(col, 0.6));
    c.line(a, b, thickness * 0.7, col);
    c.line({a.x, a.y - thickness * 0.15}, {b.x, b.y - thickness * 0.15}, thickness * 0.2,
           shade(col, 1.4));
}

// Goes from a straight up or down to bendY, across, then straight on to b. The discs come last
// because they cover the corners where two runs meet, with a radius of half the thickness to match
// the pipe's width.
void bentPipe(Canvas& c, Point a, Point b, double bendY, double thickness, Rgba col) {
    pipe(c, a, {a.x, bendY}, thickness, col);
    pipe(c, {a.x, bendY}, {b.x, bendY}, thickness, col);
    pipe(c, {b.x, bendY}, b, thickness, col);
    c.circle({a.x, bendY}, thickness * 0.5, shade(col, 0.9));
    c.circle({b.x, bendY}, thickness * 0.5, shade(col, 0.9));
}

void piston(Canvas& c, double cx, double cy, double r, const std::string& label, const Fonts& f) {
    double w = r * 1.6, h = r * 1.9;
    c.roundedRect(cx - w / 2 + 4, cy - h / 2 + 6, cx + w / 2 + 4, cy + h / 2 + 6, r * 0.15,
                  Rgba{0, 0, 0, 0.3});
    c.roundedRectGradient(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2, r * 0.15, metal(1.3),
                          metal(0.7));
    // Three ring grooves near the crown, each 3 percent of the height and 9 percent apart: 0.10 to
    // 0.13, 0.19 to 0.22 and 0.28 to 0.31.
    for (int i = 0; i < 3; ++i)
        c.rect(cx - w / 2, cy - h / 2 + h * (0.1 + i * 0.09), cx + w / 2,
               cy - h / 2 + h * (0.13 + i * 0.09), shade(steelDark, 0.8));
    c.circle({cx, cy + h * 0.15}, r * 0.22, shade(steelDark, 0.9));
    c.circle({cx, cy + h * 0.15}, r * 0.14, metal(1.2));
    if (!label.empty())
        c.textCentred(f.caption, r * 0.45, cx, cy - h / 2 - r * 0.35, label, goldLight, w * 1.4, 2,
                      ink);
}

// y grows downwards, so top must be the smaller value. The large eye is centred on bottom and the
// small one on top, and the beam widens from 0.7r to r, stopping 0.8r short of the large eye's
// centre.
void rod(Canvas& c, double cx, double top, double bottom, double r) {
    c.ring({cx, bottom}, r, r * 0.45, metal(1.0));
    c.ring({cx, top}, r * 0.55, r * 0.3, metal(1.1));
    c.polygon({{cx - r * 0.35, top},
               {cx + r * 0.35, top},
               {cx + r * 0.5, bottom - r * 0.8},
               {cx - r * 0.5, bottom - r * 0.8}},
              metal(1.15));
    c.line({cx, top + r * 0.4}, {cx, bottom - r * 1.1}, r * 0.12, metal(0.7));
}

void camshaft(Canvas& c, double x0, double x1, double cy, double r) {
    pipe(c, {x0, cy}, {x1, cy}, r * 0.5, metal(1.0));
    int lobes = 8;
    for (int i = 0; i < lobes; ++i) {
        // The half step centres each lobe in its own eighth of the shaft, which keeps the first
        // and last clear of the ends.
        double x = x0 + (x1 - x0) * (i + 0.5) / lobes;
        // Steps of 1.3 radians point neighbouring lobes in clearly different directions. The
        // offset below is 0.35r in y but only 0.1r in x, because the shaft is seen from the side.
        double a = i * 1.3;
        c.circle({x, cy}, r * 0.55, metal(0.9));
        c.circle({x + std::cos(a) * r * 0.1, cy + std::sin(a) * r * 0.35}, r * 0.4, metal(1.2));
    }
    c.circle({x0, cy}, r * 0.7, shade(steelDark, 1.1));
}

// Here r is the full thickness of the shaft, not its radius, so the spline marks at 0.45r either
// side stop just inside its edge. It must be above zero, because it also sets the step of both
// loops; with a step of zero they would not advance.
void splinedShaft(Canvas& c, double x0, double x1, double cy, double r) {
    pipe(c, {x0, cy}, {x1, cy}, r, metal(1.25));
    for (double x = x0; x < x0 + (x1 - x0) * 0.25; x += r * 0.25)
        c.line({x, cy - r * 0.45}, {x, cy + r * 0.45}, r * 0.08, metal(0.7));
    for (double x = x1 - (x1 - x0) * 0.25; x < x1; x += r * 0.25)
        c.line({x, cy - r * 0.45}, {x, cy + r * 0.45}, r * 0.08, metal(0.7));
}

void pumpBlock(Canvas& c, double cx, double cy, double w, double h) {
    c.roundedRect(cx - w / 2 + 4, cy - h / 2 + 6, cx + w / 2 + 4, cy + h / 2 + 6, w * 0.08,
                  Rgba{0, 0, 0, 0.3});
    c.roundedRectGradient(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2, w * 0.08, metal(1.2),
                          metal(0.6));
    for (int i = 0; i < 6; ++i) {
        // Six fittings from -0.38w to 0.38w, since 5 steps of 0.152w make 0.76w; the row stays
        // centred if both numbers change together. They stand 0.2h above the block, so callers
        // need space over it.
        double x = cx - w * 0.38 + i * w * 0.152;
        c.rect(x - w * 0.03, cy - h / 2 - h * 0.2, x + w * 0.03, cy - h / 2, rgb(200, 160, 60));
        c.circle({x, cy - h / 2 - h * 0.2}, w * 0.04, rgb(220, 180, 80));
    }
    c.rect(cx - w * 0.5, cy + h * 0.2, cx + w * 0.5, cy + h * 0.28, shade(steelDark, 1.0));
}

void core(Canvas& c, double x0, double y0, double x1, double y1, Rgba tank) {
    c.rect(x0 + 5, y0 + 7, x1 + 5, y1 + 7, Rgba{0, 0, 0, 0.3});
    c.rect(x0, y0, x1, y1, metal(0.95));
    // Fins are 6 pixels apart whatever the picture's size, so a larger core gets more fins, not
    // wider ones.
    for (double x = x0 + 4; x < x1 - 2; x += 6) c.line({x, y0 + 4}, {x, y1 - 4}, 2, metal(0.65));
    // The end tanks are drawn after the fins to cover the core's side edges. They reach 14 pixels
    // beyond x0 and x1, which the caller's margins must hold.
    c.rect(x0 - 14, y0 - 6, x0 + 4, y1 + 6, tank);
    c.rect(x1 - 4, y0 - 6, x1 + 14, y1 + 6, tank);
}

void gearbox(Canvas& c, double cx, double cy, double w, double h) {
    const std::vector<Point> box{{cx - w / 2, cy - h * 0.35},
                                 {cx + w * 0.2, cy - h / 2},
                                 {cx + w / 2, cy - h * 0.2},
                                 {cx + w / 2, cy + h * 0.3},
                                 {cx - w / 2, cy + h / 2}};
    // The shadow follows the case's own outline.
    std::vector<Point> shadow = box;
    // Shifts a copy, leaving box itself in place for the case drawn later.
    for (Point& p : shadow) p = Point{p.x + 5, p.y + 7};
    c.polygon(shadow, Rgba{0, 0, 0, 0.3});
    // The bell housing that bolts to the engine, then the case.
    c.circle(Point{cx - w / 2 + 4, cy + h * 0.06}, h * 0.44, metal(0.65));
    c.ring(Point{cx - w / 2 + 4, cy + h * 0.06}, h * 0.44, h * 0.04, metal(0.5));
    c.polygon(box, metal(0.9));
    for (int i = 0; i < 7; ++i) {
        double x = cx - w * 0.4 + i * w * 0.12;
        c.line({x, cy - h * 0.3}, {x, cy + h * 0.35}, 3, metal(0.7));
    }
    // The output shaft starts 10 pixels inside the case so that no gap shows at the joint.
    splinedShaft(c, cx + w / 2 - 10, cx + w / 2 + w * 0.18, cy, h * 0.16);
}

void weightBox(Canvas& c, const Fonts& f, double cx, double cy, double w, double h) {
    c.rect(cx - w / 2 + 6, cy - h / 2 + 8, cx + w / 2 + 6, cy + h / 2 + 8, Rgba{0, 0, 0, 0.3});
    c.rect(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2, rgb(60, 60, 64));
    // Four slabs share the height left by an 8 pixel margin, with 4 pixels between them. For h =
    // 176 each share is 40, giving slabs at 8 to 44, 48 to 84, 88 to 124 and 128 to 164. A slab
    // has height only when h is above 32.
    for (int i = 0; i < 4; ++i)
        c.rect(cx - w / 2 + 8, cy - h / 2 + 8 + i * (h - 16) / 4.0, cx + w / 2 - 8,
               cy - h / 2 + 4 + (i + 1) * (h - 16) / 4.0, rgb(86, 86, 92));
    c.textCentred(f.caption, h * 0.2, cx, cy, "1000 LB", goldLight, w * 0.8, 2, ink);
}

// Painted from the largest circle inwards, as each one covers the middle of the last. The twelve
// bolts sit at 0.72r, between the hub at 0.32r and the edge of the bright face at 0.86r.
void discPart(Canvas& c, double cx, double cy, double r) {
    c.circle({cx + 5, cy + 7}, r, Rgba{0, 0, 0, 0.3});
    c.circle({cx, cy}, r, metal(0.75));
    c.circle({cx, cy}, r * 0.86, metal(1.1));
    for (int k = 0; k < 12; ++k) {
        double a = k * kPi / 6;
        c.circle({cx + std::cos(a) * r * 0.72, cy + std::sin(a) * r * 0.72}, r * 0.05,
                 shade(steelDark, 1.0));
    }
    c.circle({cx, cy}, r * 0.32, shade(steelDark, 1.1));
    c.circle({cx, cy}, r * 0.18, metal(1.3));
}

void cylinderHead(Canvas& c, double cx, double cy, double w, double h) {
    c.rect(cx - w / 2 + 5, cy - h / 2 + 7, cx + w / 2 + 5, cy + h / 2 + 7, Rgba{0, 0, 0, 0.3});
    c.roundedRectGradient(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2, 8, rgb(170, 60, 40),
                          rgb(100, 30, 20));
    for (int i = 0; i < 6; ++i) {
        // Six ports from -0.42w to 0.42w. Each is 0.1w wide on a pitch of 0.168w, so 0.068w of
        // casting shows between neighbours.
        double x = cx - w * 0.42 + i * w * 0.168;
        c.roundedRect(x - w * 0.05, cy - h * 0.15, x + w * 0.05, cy + h * 0.3, 6,
                      shade(steelDark, 0.8));
        c.circle({x, cy - h * 0.32}, h * 0.08, metal(1.0));
    }
}
}  // namespace

// The stem must match a name exactly, including its capitals; anything else ends in the last
// branch, which prints the stem on a plate.
Canvas partPicture(const Fonts& f, int w, int h, const std::string& stem) {
    Canvas c(w, h);
    double cx = w / 2.0, cy = h / 2.0, s = std::min(w, h);
    // A soft floor shadow so every part stands on the carousel.
    c.radialGradient({cx, h * 0.92}, w * 0.45, Rgba{0, 0, 0, 0.25}, Rgba{0, 0, 0, 0});

    auto turbos = [&](int n, bool billet) {
        // The radius is the smaller of a height-friendly limit and a share of the width. On a 256
        // by 256 canvas one turbo gets 76.8 from the first, while three get 256 / 8.4, about 30.5,
        // from the second. The 0.25r shift to the right makes up for the outlet that sticks out on
        // the left.
        double r = std::min(s * 0.3, w / (2.6 * n + 0.6));
        for (int i = 0; i < n; ++i) turbo(c, w * (i + 0.5) / n + r * 0.25, cy, r, billet);
    };
    auto pipes = [&](int n, Rgba col) {
        for (int i = 0; i < n; ++i) {
            // For three pipes the lower ends fall at 0.15w, 0.38w and 0.62w, and each upper end
            // lies 0.22w further right. The bends sit at 0.3h, 0.45h and 0.6h, so the level runs
            // do not lie on top of each other.
            double x0 = w * (0.15 + 0.7 * i / std::max(1, n)), x1 = x0 + w * 0.22;
            bentPipe(c, {x0, h * 0.85}, {x1, h * 0.15}, h * (0.3 + 0.15 * i), s * 0.1, col);
        }
    };

    if (stem == "100over" || stem == "150over" || stem == "200over") {
        // The label comes from the name itself: "150over" gives "+150". The piston is set a little
        // low to make room for it.
        piston(c, cx, cy + s * 0.06, s * 0.3, "+" + stem.substr(0, 3), f);
    } else if (stem == "Piston") {
        piston(c, cx - s * 0.2, cy, s * 0.26, "", f);
        piston(c, cx + s * 0.25, cy + s * 0.05, s * 0.22, "", f);
    } else if (stem == "Rods") {
        rod(c, cx - s * 0.25, h * 0.15, h * 0.75, s * 0.14);
        rod(c, cx + s * 0.25, h * 0.18, h * 0.78, s * 0.14);
    } else if (stem == "CamShaft") {
        camshaft(c, w * 0.08, w * 0.92, cy, s * 0.18);
    } else if (stem == "BilletShaft") {
        splinedShaft(c, w * 0.06, w * 0.94, cy, s * 0.16);
    } else if (stem == "Axle") {
        splinedShaft(c, w * 0.06, w * 0.8, cy, s * 0.12);
        // Drawn after the shaft so that the disc hides its right-hand end.
        discPart(c, w * 0.82, cy, s * 0.3);
    } else if (stem == "RearEnd") {
        pipe(c, {w * 0.05, cy}, {w * 0.95, cy}, s * 0.16, metal(0.9));
        discPart(c, cx, cy, s * 0.36);
    } else if (stem == "TractionBar") {
        pipe(c, {w * 0.08, h * 0.7}, {w * 0.92, h * 0.35}, s * 0.1, rgb(220, 60, 30));
        c.ring({w * 0.08, h * 0.7}, s * 0.07, s * 0.04, metal(1.0));
        c.ring({w * 0.92, h * 0.35}, s * 0.07, s * 0.04, metal(1.0));
    } else if (stem == "SolidSuspension") {
        // A machined steel block between two bolted mounting plates, where a
        // spring would be.
        c.rect(cx - w * 0.3 + 5, h * 0.12 + 7, cx + w * 0.3 + 5, h * 0.9 + 7, Rgba{0, 0, 0, 0.3});
        c.roundedRectGradient(cx - w * 0.24, h * 0.2, cx + w * 0.24, h * 0.8, w * 0.06, metal(1.2),
                              metal(0.7));
        // The plates span 0.12h to 0.2h and 0.8h to 0.88h, meeting the block's ends exactly; move
        // one and the other has to follow.
        for (double y : {0.12, 0.8}) {
            c.rect(cx - w * 0.34, h * y, cx + w * 0.34, h * (y + 0.08), rgb(40, 40, 44));
            for (double x : {-0.24, 0.24})
                c.circle(Point{cx + w * x, h * (y + 0.04)}, w * 0.05, metal(1.3));
        }
    } else if (stem == "Converter") {
        discPart(c, cx, cy, s * 0.42);
    } else if (stem == "Transmission") {
        // Set right of centre because the bell housing reaches further left than the output shaft
        // does right.
        gearbox(c, cx + w * 0.06, cy, w * 0.56, h * 0.6);
    } else if (stem == "SinglePump") {
        pumpBlock(c, cx, cy + h * 0.08, w * 0.7, h * 0.4);
    } else if (stem == "TwinPumps") {
        pumpBlock(c, cx - w * 0.22, cy + h * 0.08, w * 0.4, h * 0.34);
        pumpBlock(c, cx + w * 0.22, cy + h * 0.12, w * 0.4, h * 0.34);
    } else if (stem == "BatMoSingle" || stem == "SingleCast" || stem == "SingleBillet") {
        // Only the cast name gets the cast look; the BatMo names are drawn as billet, here and in
        // the twin and triple branches.
        turbos(1, stem != "SingleCast");
    } else if (stem == "BatMoTwin" || stem == "TwinCast" || stem == "TwinBillet") {
        turbos(2, stem != "TwinCast");
    } else if (stem == "BatMoTriple" || stem == "TripleCast" || stem == "TripleBillet") {
        turbos(3, stem != "TripleCast");
    } else if (stem == "TwinPiping") {
        pipes(2, rgb(200, 200, 206));
    } else if (stem == "TriplePiping") {
        pipes(3, rgb(200, 200, 206));
    } else if (stem == "Stainless") {
        pipes(2, rgb(230, 232, 236));
        c.textCentred(f.caption, s * 0.12, cx, h * 0.08, "STAINLESS", goldLight, w * 0.8, 2, ink);
    } else if (stem == "Downpipe") {
        bentPipe(c, {w * 0.3, h * 0.1}, {w * 0.8, h * 0.9}, h * 0.5, s * 0.16, rgb(110, 100, 96));
    } else if (stem == "Intercooler") {
        core(c, w * 0.16, h * 0.18, w * 0.84, h * 0.82, metal(0.7));
    } else if (stem == "Water2Air") {
        core(c, w * 0.2, h * 0.22, w * 0.8, h * 0.8, rgb(60, 110, 200));
        pipe(c, {w * 0.1, h * 0.3}, {w * 0.1, h * 0.05}, s * 0.06, rgb(60, 110, 200));
    } else if (stem == "WaterInjection") {
        c.roundedRectGradient(w * 0.15, h * 0.25, w * 0.55, h * 0.9, 20, rgb(120, 180, 255),
                              rgb(30, 80, 180));
        pipe(c, {w * 0.55, h * 0.4}, {w * 0.88, h * 0.4}, s * 0.05, metal(1.0));
        c.circle({w * 0.9, h * 0.4}, s * 0.06, metal(0.8));
        for (int i = 0; i < 5; ++i)
            c.circle({w * (0.93 + 0.01 * i), h * (0.36 + 0.02 * i)}, s * 0.012, rgb(160, 210, 255));
    } else if (stem == "EGR_Delete") {
        c.roundedRectGradient(w * 0.1, h * 0.3, w * 0.9, h * 0.7, 16, metal(1.25), metal(0.75));
        for (double x : {0.2, 0.8}) c.circle({w * x, cy}, s * 0.08, shade(steelDark, 1.0));
        c.textCentred(f.caption, s * 0.16, cx, cy, "EGR DELETE", ink, w * 0.5);
    } else if (stem == "Head") {
        cylinderHead(c, cx, cy, w * 0.9, h * 0.7);
    } else if (stem == "WeightBox") {
        weightBox(c, f, cx, cy, w * 0.7, h * 0.6);
    } else {
        // A part we have no drawing for yet still gets a clear picture of its name.
        c.roundedRectGradient(w * 0.1, h * 0.2, w * 0.9, h * 0.8, 20, metal(1.2), metal(0.7));
        c.textCentred(f.caption, s * 0.16, cx, cy, stem, ink, w * 0.7);
    }
    return c;
}

}  // namespace assetgen
