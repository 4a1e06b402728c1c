#include "models.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "data/catalogue.h"
#include "style.h"

namespace assetgen {

namespace {
constexpr double kPi = 3.14159265358979323846;
using namespace style;

// Regions of a tractor texture (image space, v down).
const UvRect kPaint{0.0, 0.0, 0.5, 0.5};
const UvRect kTyre{0.5, 0.0, 1.0, 0.5};
const UvRect kRim{0.0, 0.5, 0.5, 1.0};
const UvRect kChrome{0.5, 0.5, 0.75, 0.75};
const UvRect kGlass{0.75, 0.5, 1.0, 0.75};
const UvRect kChassis{0.5, 0.75, 1.0, 1.0};
const UvRect kTrim{0.02, 0.40, 0.48, 0.48};

// World feet to model units.
double m(double feet) {
    return feet / PIECE_SCALE;
}
V3 mv(double x, double y, double z) {
    return V3{m(x), m(y), m(z)};
}

// A tractor texture's side in texels (its default size in the pack).
constexpr double kTractorTexels = 512;
// How far the wheels keep from their regions' edges, in texels: the tread's
// edge ran along the chrome's region, and where the filter reached it the
// replay's close camera showed sparkles all round the tyre. At 16, no level
// with texels up to 16 wide samples past the region.
constexpr double kWheelInsetTexels = 16;

UvRect inset(UvRect r, double texels) {
    const double d = texels / kTractorTexels;
    return UvRect{r.u0 + d, r.v0 + d, r.u1 - d, r.v1 - d};
}

void wheelPair(ObjBuilder& o, double halfTrack, double radius, double width) {
    const UvRect tread = inset(kTyre, kWheelInsetTexels), cap = inset(kRim, kWheelInsetTexels);
    // The hub's rim is plain steel: the cap's picture wrapped round it put
    // specks of the painted rim along its edge.
    const UvRect hubSide = inset(kChassis, kWheelInsetTexels);
    // Modelled around the pair's own origin: the game places and spins it.
    for (int side = -1; side <= 1; side += 2) {
        o.cylinderX(mv(side * halfTrack, 0, 0), m(radius), m(width), 28, tread, cap);
        o.cylinderX(mv(side * (halfTrack + width * 0.52), 0, 0), m(radius * 0.45), m(0.15), 16,
                    hubSide, cap);
    }
    o.box(mv(0, 0, 0), mv(halfTrack * 2, 0.6, 0.6), hubSide);  // axle
}
}  // namespace

ObjBuilder tractorModel(const TractorLook& t) {
    ObjBuilder o;
    // The model's front faces -y: the game turns it by 180 degrees so it
    // pulls down the track.
    double frontY = t.frontWheel.y, rearY = t.rearWheel.y;
    double rearR = t.rearWheel.z, frontR = t.frontWheel.z;
    double hoodTop = 5.6 + 0.8 * t.hoodLength;
    double noseY = frontY - 3.5 - 1.5 * t.hoodLength;

    o.object("body");
    // Frame rails from nose to hitch.
    o.box(mv(0, (noseY + rearY + 4) / 2, 2.4), mv(3.0, rearY + 4 - noseY, 1.2), kChassis);
    // Engine block under the hood.
    o.box(mv(0, (frontY + rearY) / 2 - 2, 3.6), mv(3.2, rearY - frontY - 2, 2.6), kChassis);
    // Hood, stepped towards the cab.
    o.box(mv(0, (noseY + rearY - 3) / 2, hoodTop - 1.2), mv(3.6, rearY - 3 - noseY, 2.4), kPaint);
    o.box(mv(0, noseY + 0.6, hoodTop - 1.3), mv(3.8, 1.2, 2.6), kChrome);  // grille
    o.box(mv(0, (noseY + rearY - 3) / 2, hoodTop + 0.05), mv(0.6, rearY - 3 - noseY, 0.1), kTrim);
    // Fuel tank and cab over the rear axle.
    double cabTop = 10.5 * t.cabHeight;
    o.box(mv(0, rearY - 2.5, hoodTop - 0.6), mv(4.6, 3.2, 3.0), kPaint);
    o.box(mv(0, rearY, (hoodTop + cabTop) / 2 + 0.6), mv(4.8, 3.4, cabTop - hoodTop - 1.2), kGlass);
    o.box(mv(0, rearY, cabTop), mv(5.6, 4.2, 0.5), kPaint);         // roof
    o.box(mv(0, rearY, hoodTop + 0.5), mv(5.4, 3.8, 1.2), kPaint);  // seat box
    // Fenders over the rear wheels.
    for (int side = -1; side <= 1; side += 2) {
        o.box(mv(side * 4.4, rearY, rearR * 2 + 0.3), mv(2.6, rearR * 1.6, 0.4), kPaint);
        o.box(mv(side * 3.2, rearY, rearR + 0.8), mv(0.3, rearR * 1.6, rearR * 1.6), kPaint);
    }
    // Front weights and the hitch.
    if (t.frontWeights) {
        for (int i = 0; i < 4; ++i)
            o.box(mv(0, noseY - 0.5 - i * 0.7, 2.6), mv(4.6, 0.6, 2.2), i % 2 ? kChrome : kChassis);
    }
    o.box(mv(0, rearY + 3.5, 2.2), mv(1.2, 3.0, 0.6), kChassis);
    // Exhaust stacks rising from the hood, where the smoke comes out.
    for (int i = 0; i < t.stacks; ++i) {
        // The body is turned by 180 degrees: model x = -world x. The smoke
        // comes out at the exhaust offset from the pull's distance point,
        // which is ahead of the rear axle at the model's origin.
        double x = i == 0 ? t.exhaust.x : -t.exhaust.x;
        double y = -(t.exhaust.y + tg::DISTANCE_POINT_AHEAD_OF_REAR_AXLE);
        o.cylinderZ(mv(x, y, hoodTop - 0.2), m(0.45), m(t.exhaust.z - hoodTop + 0.2), 12, kChrome,
                    kChrome);
    }

    o.object("frontwheels");
    wheelPair(o, 3.2, frontR, 1.4);
    o.object("rearwheels");
    wheelPair(o, 4.4, rearR, 2.4);
    return o;
}

Canvas tractorTexture(const Fonts& f, const TractorLook& t, int size) {
    Canvas c(size, size, rgb(20, 20, 20));
    double h = size / 2.0;
    // Paint with a pinstripe and the tractor's name.
    c.rect(0, 0, h, h, t.paint);
    c.verticalGradient(Rgba{1, 1, 1, 0.0}, Rgba{0, 0, 0, 0.0});
    for (int y = 0; y < static_cast<int>(h); ++y)
        for (int x = 0; x < static_cast<int>(h); ++x) c.blend(x, y, Rgba{0, 0, 0, 1}, 0.25 * y / h);
    c.rect(0, h * 0.80, h, h * 0.96, t.trim);
    c.rect(0, h * 0.83, h, h * 0.85, cream);
    c.textCentred(f.caption, h * 0.12, h / 2, h * 0.5, t.name, cream, h * 0.9, 2, ink);
    // Tyre tread.
    c.rect(h, 0, size, h, rgb(26, 26, 28));
    for (int i = 0; i < 16; ++i) {
        double x = h + i * h / 16.0;
        c.polygon({{x, 0}, {x + h / 32, 0}, {x + h / 16, h}, {x + h / 32, h}}, rgb(44, 44, 46));
    }
    // Rim: a painted disc with bolts, mapped onto the wheel caps.
    Point rc{h / 2, h * 1.5};
    // A black sidewall with raised lettering rings, the painted rim inside.
    c.rect(0, h, h, size, rgb(22, 22, 24));
    c.ring(rc, h * 0.42, h * 0.04, rgb(40, 40, 42));
    c.circle(rc, h * 0.3, shade(t.rim, 0.7));
    c.circle(rc, h * 0.27, t.rim);
    for (int k = 0; k < 8; ++k) {
        double a = k * kPi / 4;
        c.circle({rc.x + std::cos(a) * h * 0.17, rc.y + std::sin(a) * h * 0.17}, h * 0.025, steel);
    }
    c.circle(rc, h * 0.08, steelDark);
    // Chrome, glass and chassis.
    c.verticalGradient(Rgba{0, 0, 0, 0}, Rgba{0, 0, 0, 0}, 0, 1);
    for (int y = static_cast<int>(h); y < static_cast<int>(h * 1.5); ++y)
        for (int x = static_cast<int>(h); x < static_cast<int>(h * 1.5); ++x)
            c.set(x, y, mix(rgb(240, 240, 246), rgb(120, 124, 132), (y - h) / (h * 0.5)));
    for (int y = static_cast<int>(h); y < static_cast<int>(h * 1.5); ++y)
        for (int x = static_cast<int>(h * 1.5); x < size; ++x)
            c.set(x, y, mix(rgb(140, 180, 210), rgb(40, 60, 80), (y - h) / (h * 0.5)));
    c.rect(h, h * 1.5, size, size, rgb(34, 32, 30));
    Noise n(static_cast<std::uint32_t>(t.name.size() * 97 + 3));
    c.grain(n, 0.05, 3);
    return c;
}

namespace {
// Regions of the pedestal texture.
const UvRect kPedestalTop{0.0, 0.0, 0.5, 0.5};
const UvRect kPedestalBand{0.5, 0.0, 1.0, 0.5};
const UvRect kPedestalShadow{0.0, 0.5, 0.5, 1.0};
const UvRect kPedestalBase{0.5, 0.5, 1.0, 1.0};
}  // namespace

ObjBuilder pedestalModel() {
    ObjBuilder o;
    o.object("Pedestal");
    // A lit top, a gold band round its edge and a dark foot below.
    o.disc(V3{0, 0, 0}, PEDESTAL_RADIUS, 64, kPedestalTop);
    // The band's own cap stops short of the top, so the two never fight.
    o.cylinderZ(V3{0, 0, -2.2}, PEDESTAL_RADIUS, 2.15, 64, kPedestalBand, kPedestalBand);
    o.cylinderZ(V3{0, 0, -3.0}, PEDESTAL_RADIUS + 0.8, 0.8, 64, kPedestalBase, kPedestalBase);
    o.object("Shadow");
    // A soft round shadow under the tractor, just above the top.
    o.disc(V3{0, 0, 0.08}, 15, 48, kPedestalShadow);
    return o;
}

Canvas pedestalTexture(int size) {
    Canvas c(size, size, rgb(0, 0, 0));
    const double h = size / 2.0;
    // Top: polished steel, brightest where the showroom light falls, with a
    // gold ring near the rim.
    c.rect(0, 0, h, h, rgb(70, 72, 80));
    c.radialGradient({h * 0.45, h * 0.42}, h * 0.6, rgb(196, 198, 206), rgb(86, 88, 98));
    c.ring({h / 2, h / 2}, h * 0.455, h * 0.018, gold);
    c.ring({h / 2, h / 2}, h * 0.41, h * 0.006, shade(gold, 0.7));
    // Band: gold with a bright line along its top edge.
    c.rect(h, 0, size, h, shade(gold, 0.85));
    c.rect(h, 0, size, h * 0.12, rgb(255, 236, 170));
    c.rect(h, h * 0.88, size, h, shade(gold, 0.5));
    // Shadow: black, darkest in the middle and gone before the region's
    // edge, so nothing bleeds from the neighbours.
    c.rect(0, h, h, size, Rgba{0, 0, 0, 0});
    for (int y = static_cast<int>(h); y < size; ++y)
        for (int x = 0; x < static_cast<int>(h); ++x) {
            const double r = std::hypot((x + 0.5) / h - 0.5, (y + 0.5 - h) / h - 0.5) * 2;
            const double a = std::clamp((0.95 - r) / 0.55, 0.0, 1.0);
            c.set(x, y, Rgba{0, 0, 0, 0.55 * a * a});
        }
    // Foot: dark steel.
    c.rect(h, h, size, size, rgb(30, 30, 36));
    return c;
}

ObjBuilder sledModel() {
    ObjBuilder o;
    const UvRect deck{0, 0, 0.5, 0.5}, steelRegion{0.5, 0, 1, 0.5}, tyre{0, 0.5, 0.5, 1},
        hub{0.5, 0.5, 1, 1};
    o.object("Sled:SledBody");
    // The pan drags in the dirt at the front, the deck carries the box.
    o.box(mv(0, 9, -0.2), mv(10, 6, 0.6), steelRegion);
    o.box(mv(0, -1, 1.6), mv(8, 18, 0.8), deck);
    for (int side = -1; side <= 1; side += 2)
        o.box(mv(side * 4.2, -1, 2.6), mv(0.5, 18, 1.6), steelRegion);
    o.box(mv(0, -9.5, 5), mv(6, 1.5, 7), steelRegion);  // the tower at the back
    o.box(mv(0, 14, 1.2), mv(1, 8, 0.5), steelRegion);  // chain bar to the hitch
    for (const char* name : {"Wheel001", "Wheel002"}) {
        o.object(name);
        for (int side = -1; side <= 1; side += 2)
            o.cylinderX(mv(side * 3.6, 0, 0), m(2.6), m(1.6), 24, tyre, hub);
        o.box(mv(0, 0, 0), mv(7.2, 0.5, 0.5), steelRegion);
    }
    return o;
}

ObjBuilder weightModel() {
    ObjBuilder o;
    const UvRect box{0, 0, 0.5, 0.5}, steelRegion{0.5, 0, 1, 0.5};
    o.object("Weight");
    o.box(mv(0, 0, 0), mv(7, 5, 3.5), box);
    o.box(mv(0, 0, 2.1), mv(7.4, 5.4, 0.6), steelRegion);
    return o;
}

Canvas sledTexture(const Fonts& f, int size) {
    Canvas c(size, size);
    double h = size / 2.0;
    c.rect(0, 0, h, h, rgb(196, 140, 20));  // deck / weight box yellow
    for (int i = 0; i < 8; ++i) c.line({0, i * h / 8}, {h, i * h / 8 + h / 8}, 4, rgb(30, 30, 30));
    c.textCentred(f.caption, h * 0.16, h / 2, h / 2, "TILLGROVE", cream, h * 0.9, 3, ink);
    c.rect(h, 0, size, h, rgb(110, 112, 118));
    c.rect(0, h, h, size, rgb(26, 26, 28));
    for (int i = 0; i < 12; ++i) c.rect(i * h / 12, h, i * h / 12 + h / 24, size, rgb(46, 46, 48));
    c.rect(h, h, size, size, rgb(170, 170, 176));
    c.circle({h * 1.5, h * 1.5}, h * 0.2, rgb(60, 60, 64));
    Noise n(5);
    c.grain(n, 0.06, 2);
    return c;
}

ObjBuilder rollerModel() {
    ObjBuilder o;
    const UvRect drum{0, 0, 1, 0.5}, frame{0, 0.5, 0.5, 1}, cab{0.5, 0.5, 1, 1};
    o.object("Roller");
    o.cylinderX(mv(0, -6, -2.5), m(3.5), m(10), 24, drum, drum);  // the packing drum
    o.box(mv(0, 2, 0), mv(7, 9, 3), frame);
    o.box(mv(0, 4, 4), mv(5, 4, 5), cab);
    for (int side = -1; side <= 1; side += 2)
        o.cylinderX(mv(side * 4, 4, -2.5), m(3.2), m(1.8), 20, frame, frame);
    return o;
}

Canvas rollerTexture(int size) {
    Canvas c(size, size);
    double h = size / 2.0;
    c.rect(0, 0, size, h, rgb(210, 160, 20));
    for (int i = 0; i < 10; ++i) c.rect(0, i * h / 10, size, i * h / 10 + 4, rgb(120, 90, 10));
    c.rect(0, h, h, size, rgb(60, 60, 64));
    c.rect(h, h, size, size, rgb(140, 180, 210));
    return c;
}

namespace {
// Regions of the track texture.
const UvRect kDirt{0.0, 0.0, 0.5, 0.5};
const UvRect kGrass{0.5, 0.0, 1.0, 0.5};
const UvRect kConcrete{0.0, 0.5, 0.5, 0.75};
const UvRect kPole{0.5, 0.5, 0.75, 0.75};
const UvRect kLamp{0.75, 0.5, 1.0, 0.75};
const UvRect kChalk{0.0, 0.75, 0.5, 1.0};
}  // namespace

// The track texture's side in texels (its default size in the pack).
constexpr double kTrackTexels = 512;

// How far a ground tile keeps from its region's edges, in texels of the
// full-size texture: far tiles are drawn from small mipmap levels, whose
// texels each cover many of these, so one texel in was not enough (the lamps'
// and the poles' regions bled into the far field as dashed lines). At 32, no
// level with texels up to 64 wide (8 a side) samples past the region.
constexpr double kGroundInsetTexels = 32;

// A ground tile's share of a region: kept in from the region's edges, so
// the filter never reaches the neighbouring region, and mirrored on every
// other column and row, so two tiles meeting at an edge sample the same
// texels there and the field runs on without a line between them.
UvRect groundTile(UvRect region, int column, int row) {
    const double inset = kGroundInsetTexels / kTrackTexels;
    UvRect r{region.u0 + inset, region.v0 + inset, region.u1 - inset, region.v1 - inset};
    if (column % 2 != 0) std::swap(r.u0, r.u1);
    if (row % 2 != 0) std::swap(r.v0, r.v1);
    return r;
}

ObjBuilder trackModel() {
    ObjBuilder o;
    // Drawn at scale 1 and moved 90 feet back: the start line is at y 90 here.
    const double start = 90;
    o.object("Ground");
    o.material("race/Track/TrackTexture.jpg");
    // Grass out to the horizon on both sides and far past the barn.
    // The grass is a region of a shared texture, so it is tiled with quads
    // rather than repeated.
    for (int i = -2; i < 16; ++i)
        for (int k = 0; k < 15; ++k) {
            // Rows counted from -2 and columns outwards from the lane.
            o.groundQuad(-16 - (k + 1) * 200.0, i * 200.0, -16 - k * 200.0, (i + 1) * 200.0, -0.05,
                         groundTile(kGrass, k, i + 2));
            o.groundQuad(24 + k * 200.0, i * 200.0, 24 + (k + 1) * 200.0, (i + 1) * 200.0, -0.05,
                         groundTile(kGrass, k, i + 2));
        }
    o.object("Lane");
    for (int i = -3; i < 12; ++i)
        o.groundQuad(-16, i * 80.0, 24, (i + 1) * 80.0, 0, groundTile(kDirt, 0, i + 3));
    o.object("StartLine");
    o.groundQuad(-16, start - 0.5, 24, start + 0.5, 0.02, kChalk);
    for (int ft = 100; ft <= 500; ft += 100)
        o.groundQuad(-16, start + ft - 0.3, -12, start + ft + 0.3, 0.02, kChalk);
    o.object("Barriers");
    for (int i = -3; i < 12; ++i)
        for (double x : {-15.0, 23.0}) o.box(V3{x, i * 80.0 + 40, 1.5}, V3{1.5, 79, 3}, kConcrete);
    // Light poles either side, a lamp node on each.
    for (int i = 0; i < 9; ++i) {
        double y = start - 40 + i * 80.0;
        for (double x : {-30.0, 38.0}) {
            o.object("Pole");
            o.cylinderZ(V3{x, y, 0}, 0.6, 44, 8, kPole, kPole);
            o.box(V3{x + (x < 0 ? 3 : -3), y, 44}, V3{7, 1, 1}, kPole);
            o.object("Bulb");
            o.box(V3{x + (x < 0 ? 6 : -6), y, 43.5}, V3{2.5, 2.5, 1.5}, kLamp);
        }
    }
    o.object("Sponsors");
    o.material("race/Track/Sponsors.jpg");
    for (int i = 0; i < 6; ++i) {
        double y0 = start + 20 + i * 90.0;
        // Each board reads left to right for a driver looking at it from the lane.
        o.wallQuad(V3{-22, y0, 0}, V3{-22, y0 + 60, 0}, 8, UvRect{0, i / 6.0, 1, (i + 1) / 6.0},
                   true);
        o.wallQuad(V3{30, y0 + 60, 0}, V3{30, y0, 0}, 8,
                   UvRect{0, ((i + 3) % 6) / 6.0, 1, ((i + 3) % 6 + 1) / 6.0}, true);
    }
    o.object("Barn");
    o.material("race/Track/outUVBarn2.jpg");
    o.box(V3{4, start + 720, 18}, V3{70, 40, 36}, UvRect{0, 0, 1, 0.5});
    o.prismX({{-31, 0, 36}, {39, 0, 36}, {4, 0, 58}}, start + 700, start + 740,
             UvRect{0, 0.5, 1, 1});
    return o;
}

Canvas trackTexture(int size) {
    Canvas c(size, size);
    double h = size / 2.0;
    Noise n(42);
    for (int y = 0; y < static_cast<int>(h); ++y)
        for (int x = 0; x < static_cast<int>(h); ++x) {
            double v = n.valueAt(x, y, 10) * 0.6 + n.next() * 0.4;
            c.set(x, y, mix(dirt, dirtDark, v * 0.8));
            double g = n.valueAt(x + 900, y, 14) * 0.6 + n.next() * 0.4;
            c.set(x + static_cast<int>(h), y, mix(grass, rgb(80, 110, 50), g * 0.7));
        }
    c.rect(0, h, h, h * 1.5, rgb(170, 166, 160));
    for (int i = 0; i < 4; ++i) c.rect(i * h / 4, h, i * h / 4 + 3, h * 1.5, rgb(120, 116, 110));
    c.rect(h, h, h * 1.5, h * 1.5, rgb(70, 70, 76));
    c.rect(h * 1.5, h, size, h * 1.5, rgb(255, 240, 190));
    c.rect(0, h * 1.5, h, size, rgb(236, 232, 220));
    return c;
}

ObjBuilder sponsorsModel() {
    ObjBuilder o;
    o.object("Sponsors");
    for (int i = 0; i < 6; ++i)
        o.wallQuad(V3{0, i * 62.0 + 60, 0}, V3{0, i * 62.0, 0}, 8,
                   UvRect{0, i / 6.0, 1, (i + 1) / 6.0}, true);
    return o;
}

Canvas sponsorsTexture(const Fonts& f, int w, int h) {
    Canvas c(w, h);
    const char* names[] = {"HOLLIS FEED & SEED", "RIVERBEND DIESEL", "COUNTY CO-OP",
                           "BIG SKY TIRES",      "MILLER HARDWARE",  "TILLGROVE FAIR"};
    Rgba colours[] = {rgb(170, 30, 30), rgb(30, 70, 150),  rgb(40, 120, 50),
                      rgb(30, 30, 34),  rgb(210, 140, 10), rgb(110, 40, 120)};
    for (int i = 0; i < 6; ++i) {
        double y0 = i * h / 6.0, y1 = (i + 1) * h / 6.0;
        c.rect(0, y0, w, y1, colours[i]);
        c.rect(0, y0, w, y0 + 6, cream);
        c.textCentred(f.caption, (y1 - y0) * 0.5, w / 2.0, (y0 + y1) / 2, names[i], cream, w * 0.9,
                      3, ink);
    }
    return c;
}

ObjBuilder barnModel() {
    ObjBuilder o;
    o.object("Barn");
    o.box(V3{0, 0, 18}, V3{70, 40, 36}, UvRect{0, 0, 1, 0.5});
    o.prismX({{-35, 0, 36}, {35, 0, 36}, {0, 0, 58}}, -20, 20, UvRect{0, 0.5, 1, 1});
    return o;
}

Canvas barnTexture(const Fonts& f, int size) {
    Canvas c(size, size);
    double h = size / 2.0;
    c.rect(0, 0, size, h, rgb(150, 36, 28));
    for (int i = 0; i < 24; ++i)
        c.rect(i * size / 24.0, 0, i * size / 24.0 + 3, h, rgb(110, 24, 18));
    c.rect(size * 0.35, h * 0.35, size * 0.65, h, rgb(90, 20, 14));
    c.line({size * 0.35, h * 0.35}, {size * 0.65, h}, 8, cream);
    c.line({size * 0.65, h * 0.35}, {size * 0.35, h}, 8, cream);
    c.rect(0, h, size, size, rgb(60, 50, 48));
    c.textCentred(f.caption, h * 0.14, size / 2.0, h * 0.16, "TILLGROVE PULL", cream, size * 0.8);
    return c;
}

ObjBuilder skyboxModel() {
    ObjBuilder o;
    o.object("Sky");
    o.material("race/Track/Clouds.jpg");
    o.sphere(V3{0, 0, 0}, 9000, 12, 24, UvRect{0, 0, 1, 1}, true);
    return o;
}

Canvas cloudsTexture(int w, int h) {
    Canvas c(w, h);
    // Top of the sphere (v 0) is deep evening blue, the horizon glows.
    c.verticalGradient(skyTop, skyMid, 0, h * 0.42);
    c.verticalGradient(Rgba{0, 0, 0, 0}, Rgba{skyGlow.r, skyGlow.g, skyGlow.b, 1}, h * 0.35,
                       h * 0.5);
    c.verticalGradient(Rgba{0, 0, 0, 0}, Rgba{0.2, 0.12, 0.1, 1}, h * 0.5, h * 0.56);
    Noise n(9);
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w; ++x) {
            double v = n.valueAt(x, y * 3, 40) * 0.7 + n.valueAt(x, y * 3, 12) * 0.3;
            if (v > 0.62) c.blend(x, y, rgb(255, 180, 150), (v - 0.62) * 1.5 * (y / (h * 0.5)));
        }
    return c;
}

}  // namespace assetgen
