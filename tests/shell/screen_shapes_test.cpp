// Every screen at seven screen shapes, from a 1280x768 window to a phone
// held sideways and a 4:3 tablet, and in the smallest window the desktop
// keeps, on the headless platform with the real
// asset pack's picture sizes: what is drawn, the platform's controls and the
// game's own buttons. On each shape every element lies inside the screen (or
// wholly outside it beside it, hidden; no row is dropped below its foot),
// the elements that must not overlap do not,
// every control a finger must hit has a hit area of at least 44 points
// around its picture, and every picture keeps the shape it has at 1280x768.
//
// And the turn of a device in the middle of a pull: the held slider stays
// held at its value, and both sliders work at their new places.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "data/player_record.h"
#include "headless/pull_fingers.h"
#include "pull/race.h"
#include "screens/race_selection.h"
#include "screens/shop.h"
#include "support/game_fixture.h"
#include "support/reference_pull.h"
#include "ui/dialogs.h"

#ifdef TG_OBJ_READER
// The renderer's model reader, to project the showroom's pieces, and stb's
// picture reader, to see what a text is written on.
#include <stb_image.h>

#include "common/file_store.h"
#include "common/text_size.h"
#include "gl/gl_math.h"
#include "gl/obj_model.h"
#endif

#ifndef TG_ASSETS_DIR
#define TG_ASSETS_DIR ""
#endif

namespace tg {
namespace {

struct Shape {
    int width, height;  // pixels
    double density;     // pixels per point
    const char* what;
};
// The reference window first: the other shapes are compared with it.
const Shape SHAPES[] = {
    {1280, 768, 1, "1280x768 window"},
    {1920, 1080, 1, "1920x1080 monitor"},
    {2400, 1080, 2.5, "2400x1080 phone"},
    {2532, 1170, 3, "2532x1170 phone at 3x"},
    {1024, 768, 1, "1024x768 window"},
    {2732, 2048, 2, "2732x2048 tablet at 2x"},
    {1688, 780, 2, "844x390 phone at 3x, drawn at 2x"},
    // The smallest window the desktop keeps (SMALLEST_SCREEN_POINTS).
    {650, 390, 1, "650x390 window, the smallest"},
};

// Half a pixel of rounding is no fault.
constexpr double EDGE_TOLERANCE = 0.5;  // pixels
// The result boards' gold frame, a share of the board's width.
constexpr double CHART_BOARD_FRAME = 12.0 / 512;
// A picture may be off its reference shape by this share (rounding of sizes).
constexpr double ASPECT_TOLERANCE = 0.02;
// The share of a text line's height about its middle that its letters fill.
constexpr double TEXT_BODY = 2.0 / 3;

// Pictures the reference layout itself draws at another shape than their
// art's; they must keep that shape, not their texture's.
const std::set<std::string> SHAPED_BY_THE_LAYOUT = {
    // The pull chart's inks, stretched into its strokes.
    "race/Chart/Rpm.png",
    "race/Chart/Speed.png",
    "race/Chart/Throttle.png",
    "race/Chart/Clutch.png",
    "race/Chart/Best.png",
    "race/Chart/Grid.png",
    "race/Chart/Slip.png",
    "race/Chart/Goal.png",
    // Category and action buttons at 0.8 x 0.4 and 1.0 x 0.4 of their art,
    // the carousel's backdrop twice as high.
    "ui/RaceSelection/RaceSelectionIdle.png",
    "ui/RaceSelection/RaceSelectionPressed.png",
    "ui/RaceSelection/RaceSelectionSelected.png",
    // The main menu's buttons at 0.88 of their height, the promotions at 0.8.
    "ui/MainMenu/RaceIdle.png",
    "ui/MainMenu/GarageIdle.png",
    "ui/MainMenu/ServiceIdle.png",
    "ui/MainMenu/OptionsIdle.png",
    "ui/MainMenu/ShopIdle.png",
    "ui/MainMenu/LeaderBoardIdle.png",
    "ui/Facebook.png",
    "ui/Zanderpop.png",
    // The chosen service category: the size of the idle button it stands for.
    "ui/ButtonGold.png",
    // Panels and fills, stretched to what they frame or fill.
    "race/Notice.png",
    "ui/settings_menu_bg_tex.png",
    "ui/panel1_tex.png",
    "ui/blank.png",
    "ui/shop/hpIncrease.jpg",
    "ui/shop/hpDecrease.jpg",
    "ui/shop/slider_bar.png",
    "service/meter_level.png",
    // The power chart's frame, 1.2 times as high as its art.
    "ui/shop/HpChart.png",
};

// Pairs of hit areas that may overlap: the parts of one slider, the nitrous
// button the reference layout puts on the clutch bar, and the result board's
// tap-anywhere area under the board's buttons.
bool mayOverlap(const std::string& a, const std::string& b) {
    auto pair = [&](const char* x, const char* y) {
        return (a == x && b == y) || (a == y && b == x);
    };
    if (a == "exitPostRace" || b == "exitPostRace") return true;
    // At full throttle the knob reaches under the exit button in the
    // reference layout; the knob is on top, and a thumb holding it is its.
    return pair("scrollBg", "scroller") || pair("clutchBg", "clutch") ||
           pair("boost", "clutchBg") || pair("boost", "clutch") || pair("exit", "scroller");
}

struct Element {
    std::string kind;  // "quad", "control", "button", "text"
    std::string name;  // texture, control or button name, or the text
    std::string texture;
    Rect drawn;
    std::optional<Rect> hit;  // where a finger counts, for what takes a touch
    bool background = false;
    double rotation = 0;  // radians, a quad's turn about its centre
};

struct Picture {
    std::string scenario;
    std::vector<Element> elements;
    // As drawn, in order: what the legibility check reads.
    std::vector<HeadlessPlatform::DrawnQuad> quads;
    std::vector<HeadlessPlatform::DrawnText> texts;
    std::vector<ScreenControlValues> controls;
    std::vector<HeadlessPlatform::DrawnModel> models;
    HeadlessPlatform::Camera camera;
    HeadlessPlatform::Projection projection;

    std::vector<const Element*> named(const std::string& kind, const std::string& name) const {
        std::vector<const Element*> out;
        for (const Element& e : elements)
            if (e.kind == kind &&
                (e.name == name ||
                 (name.back() == '*' && e.name.rfind(name.substr(0, name.size() - 1), 0) == 0)))
                out.push_back(&e);
        return out;
    }
};

Rect fromValues(double l, double t, double r, double b) {
    return {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

bool overlaps(const Rect& a, const Rect& b) {
    return a.left < b.right - EDGE_TOLERANCE && b.left < a.right - EDGE_TOLERANCE &&
           a.top < b.bottom - EDGE_TOLERANCE && b.top < a.bottom - EDGE_TOLERANCE;
}

std::string describe(const Rect& r) {
    std::ostringstream s;
    s << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
    return s.str();
}

#ifdef TG_OBJ_READER
// Where the confined 3D pieces whose model passes `wanted` land on the
// screen, pixels, as the renderer projects them into their window; none when
// no such piece is drawn. `behind` is set when a vertex lies behind the
// camera's near plane.
template <typename Wanted>
std::optional<Rect> projectedBounds(const Picture& p, Wanted wanted, bool* behind) {
    static std::map<std::string, ObjModel> loaded;
    std::optional<Rect> out;
    const CameraBasis basis = cameraBasis(p.camera.angleDown, p.camera.angleAround);
    const Mat4 view = viewMatrix(
        {static_cast<float>(p.camera.position.x), static_cast<float>(p.camera.position.y),
         static_cast<float>(p.camera.position.z)},
        basis);
    for (const HeadlessPlatform::DrawnModel& d : p.models) {
        if (!wanted(d.model) || !d.confinedTo) continue;
        auto it = loaded.find(d.model);
        if (it == loaded.end()) {
            const std::string text =
                readWholeFile(std::string(TG_ASSETS_DIR) + "/" + d.model).value_or("");
            std::string error;
            it = loaded.emplace(d.model, parseObj(text, &error).value_or(ObjModel{})).first;
            EXPECT_FALSE(it->second.vertices.empty()) << d.model << ": " << error;
        }
        const ObjModel& m = it->second;
        const auto& [left, top, width, height] = *d.confinedTo;
        const Mat4 mvp =
            perspective(p.projection.fovDegrees, width / height, p.projection.nearPlane,
                        p.projection.farPlane) *
            view *
            translation({static_cast<float>(d.position.x), static_cast<float>(d.position.y),
                         static_cast<float>(d.position.z)}) *
            rotationXYZ(d.rotationDegrees.x, d.rotationDegrees.y, d.rotationDegrees.z) *
            scaling(static_cast<float>(d.scale));
        for (const ObjPiece& piece : m.pieces) {
            if (m.nodes[static_cast<std::size_t>(piece.node)].name != d.subModel) continue;
            for (int i = piece.first; i < piece.first + piece.count; ++i) {
                const ObjVertex& v = m.vertices[static_cast<std::size_t>(i)];
                const V3f c = transformPoint(mvp, {v.px, v.py, v.pz});
                const float w =
                    mvp.at(3, 0) * v.px + mvp.at(3, 1) * v.py + mvp.at(3, 2) * v.pz + mvp.at(3, 3);
                if (w < p.projection.nearPlane) *behind = true;
                if (w <= 0) continue;
                const double x = left + (c.x / w + 1) / 2 * width;
                const double y = top + (1 - c.y / w) / 2 * height;
                if (!out) out = Rect{x, y, x, y};
                out = Rect{std::min(out->left, x), std::min(out->top, y), std::max(out->right, x),
                           std::max(out->bottom, y)};
            }
        }
    }
    return out;
}

#endif

bool isTractorModel(const std::string& model) {
    return model.rfind("Tractors/", 0) == 0;
}

class ScreenShapesTest : public ::testing::Test {
protected:
    ScreenShapesTest() : platform(storage.path(), "", TG_ASSETS_DIR) {
        platform.setClock(TEST_CLOCK);
    }

    void boot(const Shape& shape) {
        // Big Yeller (a Hot Farm tractor) owned and selected, the adjustable
        // transmission installed, points to spend.
        {
            HeadlessPlatform writer(storage.path());
            PlayerRecord record;
            record.cars().set(REFERENCE_TRACTOR, defaultVehicleSave());
            record.addCarPartsBin(REFERENCE_TRACTOR);
            record.setSelectedCar(REFERENCE_TRACTOR);
            record.cars()[REFERENCE_TRACTOR].set("Adj. Trans", "Adj. Trans");
            record.setMoney(1000);
            record.setFlag("likedOnFacebook", false);
            ASSERT_TRUE(record.save(writer));
        }
        // A new run starts on a new screen.
        platform.removeAllScreenControls();
        platform.setViewport(shape.width, shape.height);
        platform.setPixelsPerPoint(shape.density);
        game = startGame(platform, 3);
        frames(30);
    }

    void frame() { runFrame(platform, *game, TEST_FRAME); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }

    void open(Mode mode) {
        game->currentModule()->cleanUp();
        game->setMode(mode);
        frames(30);
    }

    // A finger on the middle of the hit area of a platform control or a
    // game-drawn one; false when there is none by that name on the screen.
    bool touch(const std::string& name) {
        std::optional<Rect> hit;
        for (const ScreenControlValues& c : platform.screenControls().controls())
            if (c.name == name && c.interactive && c.touchRight > 0)
                hit = fromValues(c.touchLeft, c.touchTop, c.touchRight, c.touchBottom);
        if (!hit) {
            for (const DrawnControl& d : game->drawnControls())
                if (d.name == name) {
                    hit = fromValues(d.hitLeft, d.hitTop, d.hitRight, d.hitBottom);
                    break;
                }
        }
        if (!hit) return false;
        const double x = (hit->left + hit->right) / 2, y = (hit->top + hit->bottom) / 2;
        platform.pointerDown(0, x, y);
        frame();
        platform.pointerUp(0, x, y);
        frames(30);
        return true;
    }

    Picture take(const std::string& scenario) {
        // One more frame, so the picture is the frame's whole drawing.
        frame();
        Picture p;
        p.scenario = scenario;
        p.quads = platform.quads();
        p.texts = platform.texts();
        p.controls = platform.screenControls().controls();
        p.models = platform.models();
        p.camera = platform.camera();
        p.projection = platform.projection();
        for (const HeadlessPlatform::DrawnQuad& q : platform.quads()) {
            p.elements.push_back(
                {"quad",
                 q.texture,
                 q.texture,
                 {q.cx - q.width / 2, q.cy - q.height / 2, q.cx + q.width / 2, q.cy + q.height / 2},
                 std::nullopt,
                 q.background,
                 q.rotationRadians});
        }
        for (const HeadlessPlatform::DrawnText& t : platform.texts()) {
            // Across, the whole measured width; down, the part of the line
            // about its middle that the letters fill (the stand-in measures
            // a line as high as its font's size, descent and all).
            const Size size = platform.measureText(t.fontTag, t.text);
            const double left = t.centred ? t.x - size.width / 2 : t.x;
            const double half = size.height * TEXT_BODY / 2;
            p.elements.push_back({"text",
                                  t.text,
                                  "",
                                  {left, t.y - half, left + size.width, t.y + half},
                                  std::nullopt,
                                  false});
        }
        for (const ScreenControlValues& c : platform.screenControls().controls()) {
            Element e{"control",    c.name,
                      c.texture,    fromValues(c.drawLeft, c.drawTop, c.drawRight, c.drawBottom),
                      std::nullopt, false};
            if (c.interactive)
                e.hit = fromValues(c.touchLeft, c.touchTop, c.touchRight, c.touchBottom);
            p.elements.push_back(e);
        }
        for (const DrawnControl& d : game->drawnControls()) {
            p.elements.push_back({"button", d.name, "",
                                  fromValues(d.left, d.top, d.right, d.bottom),
                                  fromValues(d.hitLeft, d.hitTop, d.hitRight, d.hitBottom), false});
        }
        return p;
    }

    // The flow every shape goes through, a picture at each stop.
    std::vector<Picture> tour() {
        std::vector<Picture> pictures;
        pictures.push_back(take("main menu"));
        EXPECT_TRUE(touch("Options"));
        pictures.push_back(take("main menu, the options"));
        EXPECT_TRUE(touch("Back"));

        open(MODE_SHOP);
        EXPECT_TRUE(touch("Tractors"));
        EXPECT_TRUE(touch("Hot Farm"));
        pictures.push_back(take("shop, a tractor on show"));
        EXPECT_TRUE(touch("back"));
        EXPECT_TRUE(touch("Engine"));
        EXPECT_TRUE(touch("Pistons"));
        pictures.push_back(take("shop, a part on show"));

        open(MODE_GARAGE);
        EXPECT_TRUE(touch("Transmission"));
        EXPECT_TRUE(touch("Adj. Trans"));
        pictures.push_back(take("garage, the gear panel"));

        open(MODE_SERVICE);
        EXPECT_TRUE(touch("Gas"));
        pictures.push_back(take("service"));

        open(MODE_RACESELECTION);
        EXPECT_TRUE(touch("Hot Farm"));
        EXPECT_TRUE(touch("event 1"));
        pictures.push_back(take("pull selection, the pre-pull dialog"));

        EXPECT_TRUE(touch("Pull"));
        EXPECT_EQ(game->mode(), MODE_RACE);
        if (game->mode() != MODE_RACE) return pictures;
        frames(2);
        const PullControlPlaces places = game->pullSnapshot()->places;
        platform.pointerDown(0, places.throttleTop.x, places.throttleTop.y);
        for (int i = 0; i < 3000 && game->pullSnapshot()->distance < 30; ++i) frame();
        pictures.push_back(take("a pull, mid-run"));

        for (int i = 0; i < 6000 && game->pullSnapshot()->state != "replay"; ++i) frame();
        platform.pointerUp(0, places.throttleTop.x, places.throttleTop.y);
        EXPECT_TRUE(touch("skip"));
        for (int i = 0; i < 600 && (game->pullSnapshot()->resultCount < RESULTS_COUNT ||
                                    !platform.screenControl("facebook"));
             ++i)
            frame();
        pictures.push_back(take("the result board"));
        return pictures;
    }

    // What must be on each screen, inside it.
    static std::vector<std::pair<std::string, std::string>> mustShow(const std::string& scenario) {
        using V = std::vector<std::pair<std::string, std::string>>;
        const V navigation = {{"button", "Back"}, {"quad", "ui/Coins.png"}};
        V out;
        if (scenario == "main menu") {
            return {{"button", "Race"},      {"button", "Garage"},
                    {"button", "Service"},   {"button", "Options"},
                    {"button", "Shop"},      {"button", "OpenFeint"},
                    {"control", "Facebook"}, {"quad", "ui/BrenwickLOGO.png"},
                    {"quad", "ui/Coins.png"}};
        } else if (scenario == "main menu, the options") {
            return {{"button", "Sound: On"},
                    {"button", "Music: On"},
                    {"button", "Swap Controls: Off"},
                    {"button", "Logout Facebook"},
                    {"button", "Back"},
                    {"quad", "ui/panel1_tex.png"},
                    {"text", "Options"}};
        } else if (scenario == "shop, a tractor on show") {
            out = {{"control", "Hot Farm"}, {"control", "Super Farm"}, {"control", "Super Stock"},
                   {"control", "back"},     {"control", "previous"},   {"control", "next"},
                   {"control", "action"},   {"button", "Service"},     {"button", "Garage"},
                   {"text", "Cost: *"},     {"text", "Horse Power: *"}};
        } else if (scenario == "shop, a part on show") {
            out = {{"control", "Pistons"},
                   {"control", "action"},
                   {"quad", "ui/shop/HpChart.png"},
                   {"quad", "Menu System/Parts/Piston.png"},
                   {"text", "Cast Pistons"}};
        } else if (scenario == "garage, the gear panel") {
            out = {{"control", "gearslider0"},
                   {"control", "gearslider4"},
                   {"control", "action"},
                   {"control", "Adj. Trans"},
                   {"quad", "ui/shop/slider_bar.png"}};
        } else if (scenario == "service") {
            out = {{"control", "Gas"},  {"control", "Engine Oil"}, {"control", "Gear Oil"},
                   {"control", "exit"}, {"control", "action"},     {"quad", "service/meter.png"},
                   {"text", "FUEL:"},   {"text", "Engine Oil:"},   {"text", "Cost: *"}};
        } else if (scenario == "pull selection, the pre-pull dialog") {
            out = {{"button", "Pull"},
                   {"quad", "ui/settings_menu_bg_tex.png"},
                   {"quad", "ui/blank.png"},
                   {"text", "Cost: 25"},
                   {"text", "Best Vehicle: "}};
            out.push_back({"button", "Garage"});
        } else if (scenario == "a pull, mid-run") {
            return {{"control", "exit"},
                    {"control", "scrollBg"},
                    {"control", "scroller"},
                    {"control", "clutchBg"},
                    {"control", "clutch"},
                    {"control", "feet"},
                    {"control", "clutchw"},
                    {"quad", "ui/controls/RPM_26Turbo.png"},
                    {"quad", "ui/controls/BoostGauge.png"},
                    {"quad", "ui/controls/EGTgauge.png"},
                    {"text", "result"}};
        } else if (scenario == "the countdown") {
            return {{"quad", "race/TreeBody.png"},
                    {"quad", "race/ThrottleCue.png"},
                    {"text", "THE GREEN"},
                    {"quad", "ui/controls/RPM_26Turbo.png"},
                    {"control", "scrollBg"},
                    {"control", "clutchBg"},
                    {"text", "result"}};
        } else if (scenario == "a bogged launch") {
            return {{"quad", "race/Notice.png"},
                    {"quad", "race/TreeBody.png"},
                    {"quad", "ui/controls/RPM_26Turbo.png"},
                    {"text", "result"}};
        } else if (scenario == "the stop, slipping") {
            return {{"quad", "race/Banner.png"},
                    {"quad", "ui/controls/SlipIcon.png"},
                    {"text", "STOP"},
                    {"quad", "ui/controls/EGTgauge.png"},
                    {"text", "result"}};
        } else if (scenario == "the bogged pull's board") {
            return {{"quad", "race/Notice.png"},
                    {"quad", "race/Scoreboard.png"},
                    {"text", "launch 700 rpm"},
                    {"text", "stage"},
                    {"text", "green"}};
        } else if (scenario == "the chart beside the best") {
            return {{"quad", "race/Scoreboard.png"},
                    {"text", "grip lost"},
                    {"text", "launch 6000 rpm"},
                    {"text", "best 700 rpm"},
                    {"text", "stage"}};
        } else if (scenario == "the result board") {
            return {{"quad", "race/Scoreboard.png"},
                    {"quad", "race/Scoreboard2.png"},
                    {"text", "Touch Screen To Return"},
                    {"text", "Distance:"},
                    {"text", "Award:"},
                    {"control", "facebook"}};
        }
        out.insert(out.end(), navigation.begin(), navigation.end());
        return out;
    }

    void check(const Shape& shape, const Picture& p, const Picture& reference) {
        SCOPED_TRACE(std::string(shape.what) + ", " + p.scenario);
        const double w = shape.width, h = shape.height;
        auto inside = [&](const Rect& r) {
            return r.left >= -EDGE_TOLERANCE && r.top >= -EDGE_TOLERANCE &&
                   r.right <= w + EDGE_TOLERANCE && r.bottom <= h + EDGE_TOLERANCE;
        };
        auto outside = [&](const Rect& r) {
            return r.right <= EDGE_TOLERANCE || r.left >= w - EDGE_TOLERANCE ||
                   r.bottom <= EDGE_TOLERANCE || r.top >= h - EDGE_TOLERANCE;
        };

        // Inside the screen, or wholly outside it (a lineup waiting off screen).
        for (const Element& e : p.elements) {
            if (e.background || e.name == "exitPostRace") continue;
            EXPECT_TRUE(inside(e.drawn) || outside(e.drawn))
                << e.kind << " " << e.name << " is cut by the screen's edge: " << describe(e.drawn);
        }
        // No row of a list is dropped under the screen's foot or over its
        // top: what waits off the screen waits beside it.
        for (const Element& e : p.elements) {
            if ((e.kind != "control" && e.kind != "button") || e.name == "exitPostRace") continue;
            const double x = (e.drawn.left + e.drawn.right) / 2;
            if (x < 0 || x > w) continue;
            EXPECT_TRUE(e.drawn.top >= -EDGE_TOLERANCE && e.drawn.bottom <= h + EDGE_TOLERANCE)
                << e.kind << " " << e.name << " is dropped off the screen: " << describe(e.drawn);
        }
        for (const auto& [kind, name] : mustShow(p.scenario)) {
            const auto found = p.named(kind, name);
            EXPECT_FALSE(found.empty()) << kind << " " << name << " is not on the screen";
            for (const Element* e : found)
                EXPECT_TRUE(inside(e->drawn)) << kind << " " << name << " " << describe(e->drawn);
        }

        // Fingers: at least 44 points in the smaller side, around the picture,
        // and no two hit areas over each other.
        std::vector<const Element*> touchable;
        for (const Element& e : p.elements) {
            if (!e.hit || outside(*e.hit)) continue;
            touchable.push_back(&e);
            if (e.name == "exitPostRace") continue;
            const double least = 44 * shape.density - 1e-6;
            EXPECT_GE(std::min(e.hit->width(), e.hit->height()), least)
                << e.kind << " " << e.name << " " << describe(*e.hit);
            EXPECT_TRUE(e.hit->left <= e.drawn.left + 1e-6 && e.hit->top <= e.drawn.top + 1e-6 &&
                        e.hit->right >= e.drawn.right - 1e-6 &&
                        e.hit->bottom >= e.drawn.bottom - 1e-6)
                << e.kind << " " << e.name << " hit " << describe(*e.hit) << " drawn "
                << describe(e.drawn);
        }
        for (std::size_t i = 0; i < touchable.size(); ++i)
            for (std::size_t j = i + 1; j < touchable.size(); ++j) {
                const Element& a = *touchable[i];
                const Element& b = *touchable[j];
                if (mayOverlap(a.name, b.name)) continue;
                EXPECT_FALSE(overlaps(*a.hit, *b.hit))
                    << a.name << " " << describe(*a.hit) << " and " << b.name << " "
                    << describe(*b.hit) << " take the same touches";
            }

        // The gauges are round dials: no two cover each other, and no slider
        // covers a dial. The result boards stand side by side.
        std::vector<const Element*> dials;
        for (const char* name : {"ui/controls/RPM_26Turbo.png", "ui/controls/BoostGauge.png",
                                 "ui/controls/EGTgauge.png"})
            for (const Element* e : p.named("quad", name)) dials.push_back(e);
        for (std::size_t i = 0; i < dials.size(); ++i) {
            const Rect& a = dials[i]->drawn;
            const double ax = (a.left + a.right) / 2, ay = (a.top + a.bottom) / 2;
            for (std::size_t j = i + 1; j < dials.size(); ++j) {
                const Rect& b = dials[j]->drawn;
                const double d =
                    std::hypot(ax - (b.left + b.right) / 2, ay - (b.top + b.bottom) / 2);
                EXPECT_GE(d + EDGE_TOLERANCE, a.width() / 2 + b.width() / 2)
                    << dials[i]->name << " and " << dials[j]->name << " overlap";
            }
            for (const char* slider : {"scrollBg", "scroller", "clutchBg", "clutch"})
                for (const Element* s : p.named("control", slider)) {
                    const double nx = std::clamp(ax, s->drawn.left, s->drawn.right);
                    const double ny = std::clamp(ay, s->drawn.top, s->drawn.bottom);
                    EXPECT_GE(std::hypot(ax - nx, ay - ny) + EDGE_TOLERANCE, a.width() / 2)
                        << slider << " covers " << dials[i]->name;
                }
        }
        if (p.scenario == "garage, the gear panel") checkGearPanel(p);
        if (p.scenario == "shop, a tractor on show") checkShowroom(p);

        const auto boards = p.named("quad", "race/Scoreboard*");
        for (std::size_t i = 0; i < boards.size(); ++i)
            for (std::size_t j = i + 1; j < boards.size(); ++j)
                EXPECT_FALSE(overlaps(boards[i]->drawn, boards[j]->drawn)) << "the boards overlap";

        // Pictures: the shape they have at 1280x768, and pictures drawn at
        // their art's proportions there keep them everywhere.
        std::map<std::string, std::vector<double>> want;
        for (const Element& e : reference.elements)
            if (!e.texture.empty() && e.drawn.width() > 0 && e.drawn.height() > 0)
                want[e.kind + " " + e.texture].push_back(e.drawn.width() / e.drawn.height());
        std::map<std::string, std::size_t> seen;
        for (const Element& e : p.elements) {
            if (e.texture.empty() || e.drawn.width() <= 0 || e.drawn.height() <= 0) continue;
            const double aspect = e.drawn.width() / e.drawn.height();
            if (e.name == "ui/MenuBackground.jpg" || e.texture == "ui/MenuBackground.jpg") {
                // Cut to the screen, never stretched to it.
            } else if (e.texture.rfind("race/Chart/", 0) == 0) {
                // The chart's strokes: no thinner than a pixel on any screen.
            } else if (e.texture == "ui/blank.png") {
                // A plain fill: the dimming over the whole screen behind an
                // overlay, the gear panel's plate as high as its rows.
            } else {
                const std::string key = e.kind + " " + e.texture;
                const std::size_t n = seen[key]++;
                const auto it = want.find(key);
                if (it != want.end() && n < it->second.size()) {
                    EXPECT_NEAR(aspect / it->second[n], 1, ASPECT_TOLERANCE)
                        << key << " is stretched: " << describe(e.drawn);
                }
            }
            if (SHAPED_BY_THE_LAYOUT.count(e.texture) != 0) continue;
            const std::optional<Size> art = game->textures.getTextureDimensions(e.texture);
            if (!art || art->width <= 0 || art->height <= 0) continue;
            EXPECT_NEAR(aspect / (art->width / art->height), 1, ASPECT_TOLERANCE)
                << e.kind << " " << e.texture
                << " is not drawn at its art's shape: " << describe(e.drawn);
        }
    }

    // The showroom tractor stands on its pedestal, both wholly inside the
    // model window, the tractor below its name.
    void checkShowroom(const Picture& p) {
#ifdef TG_OBJ_READER
        std::optional<std::array<double, 4>> window;
        for (const auto& d : p.models)
            if (isTractorModel(d.model)) window = d.confinedTo;
        ASSERT_TRUE(window.has_value()) << "no tractor in a window";
        const Rect box{(*window)[0], (*window)[1], (*window)[0] + (*window)[2],
                       (*window)[1] + (*window)[3]};
        bool behind = false;
        const std::optional<Rect> tractor = projectedBounds(p, isTractorModel, &behind);
        const std::optional<Rect> pedestal = projectedBounds(
            p, [](const std::string& m) { return m == "Menu System/Pedestal.obj"; }, &behind);
        ASSERT_TRUE(tractor && pedestal) << "the tractor or its pedestal is not drawn";
        EXPECT_FALSE(behind);
        for (const Rect& r : {*tractor, *pedestal})
            EXPECT_TRUE(r.left >= box.left && r.right <= box.right && r.top >= box.top &&
                        r.bottom <= box.bottom)
                << describe(r) << " is cut by the window " << describe(box);
        // Standing on it: the tractor's lowest point within the pedestal.
        EXPECT_LT(tractor->bottom, pedestal->bottom);
        EXPECT_GT(tractor->bottom, pedestal->top);
        for (const Element* name : p.named("text", "Big Yeller"))
            EXPECT_GE(tractor->top, name->drawn.bottom) << "the name is written across the tractor";
#else
        (void)p;  // a build without the renderer's model reader
#endif
    }

    // The panel stands on a plate of its own, below the item's name and above
    // the action button; no knob, at any place of its travel, covers the name,
    // a gear number or a ratio.
    void checkGearPanel(const Picture& p) {
        const auto plates = p.named("quad", "ui/blank.png");
        ASSERT_EQ(plates.size(), 1u) << "the gear panel has no backing plate";
        const Rect plate = plates.front()->drawn;
        const auto names = p.named("text", "Adj. Trans");
        ASSERT_EQ(names.size(), 1u);
        const Rect name = names.front()->drawn;
        EXPECT_FALSE(overlaps(plate, name)) << "the plate covers the name " << describe(name);
        for (const Element* action : p.named("control", "action"))
            EXPECT_FALSE(overlaps(plate, action->drawn)) << "the plate covers the action button";

        std::vector<const Element*> labels;
        for (const Element& e : p.elements) {
            const bool ratio = e.name.size() == 5 && e.name[1] == '.';
            const bool number = e.name.size() == 1 && e.name[0] >= '1' && e.name[0] <= '6';
            if (e.kind == "text" && (ratio || number)) labels.push_back(&e);
        }
        const auto knobs = p.named("control", "gearslider*");
        ASSERT_EQ(knobs.size(), 6u);
        ASSERT_EQ(labels.size(), 12u);
        auto within = [](const Rect& inner, const Rect& outer) {
            return inner.left >= outer.left - EDGE_TOLERANCE &&
                   inner.right <= outer.right + EDGE_TOLERANCE &&
                   inner.top >= outer.top - EDGE_TOLERANCE &&
                   inner.bottom <= outer.bottom + EDGE_TOLERANCE;
        };
        const auto bars = p.named("quad", "ui/shop/slider_bar.png");
        ASSERT_EQ(bars.size(), 6u);
        for (const Element* knob : knobs) {
            const Rect k = knob->drawn;
            EXPECT_TRUE(within(k, plate)) << knob->name << " is off the plate";
            // The knob wherever it may go: from one end of its bar to the other.
            const Rect& bar = bars.front()->drawn;
            const Rect reach{bar.left - k.width() / 2, k.top, bar.right + k.width() / 2, k.bottom};
            EXPECT_FALSE(overlaps(reach, name)) << knob->name << " covers the name";
            for (const Element* label : labels) {
                EXPECT_TRUE(within(label->drawn, plate)) << label->name << " is off the plate";
                EXPECT_FALSE(overlaps(reach, label->drawn))
                    << knob->name << " covers \"" << label->name << "\"";
            }
        }
    }

    // The pull's own moments, on either side: the countdown with the light
    // tree and the cue, a launch that bogged down and its result board, then
    // a pull at full throttle at its stop while the wheels slip, and its
    // board with the chart beside the bogged one.
    std::vector<Picture> pullTour(bool swapped) {
        std::vector<Picture> pictures;
        game->settings.flippedGauges = swapped;
        game->record.setFlag("flippedGauges", swapped);
        open(MODE_RACESELECTION);
        std::optional<PullFingers> fingers;
        const auto startPull = [&] {
            EXPECT_TRUE(touch("Quick Pull"));
            EXPECT_EQ(game->mode(), MODE_RACE);
            frames(2);
            fingers.emplace(platform, game->pullSnapshot()->places);
        };
        // Frames with the throttle up or down as `throttleNow` says, until `stop`.
        const auto pull = [&](auto throttleNow, auto stop) {
            if (game->mode() != MODE_RACE) return false;
            for (int i = 0; i < 8000 && !stop(); ++i) {
                fingers->throttle(throttleNow() ? 1 : 0);
                frame();
            }
            return stop();
        };
        Race& race = *game->raceModule();
        const auto state = [&] { return game->pullSnapshot()->state; };
        const auto racing = [&] { return state() == "racing"; };
        const auto onBoard = [&] {
            for (int i = 0; i < 6000 && state() == "racing"; ++i) frame();
            fingers->throttle(0);
            EXPECT_TRUE(touch("skip"));
            for (int i = 0; i < 600 && (game->pullSnapshot()->resultCount < RESULTS_COUNT ||
                                        !platform.screenControl("facebook"));
                 ++i)
                frame();
        };
        const auto leave = [&] {
            fingers->throttle(0);
            EXPECT_TRUE(touch("exitPostRace"));
            frames(30);
        };

        // The throttle down through the countdown, up only at the green.
        startPull();
        EXPECT_TRUE(pull(
            racing, [&] { return state() == "counting" && race.run().treeLightTimer >= 4.6; }));
        pictures.push_back(take("the countdown"));
        EXPECT_TRUE(
            pull(racing, [&] { return racing() && race.run().feedback.secondsSinceGreen >= 0.5; }));
        pictures.push_back(take("a bogged launch"));
        onBoard();
        pictures.push_back(take("the bogged pull's board"));
        leave();

        // Full throttle from the set-up on: the stop comes while they slip.
        startPull();
        EXPECT_TRUE(pull([] { return true; },
                         [&] {
                             const PullSnapshot s = *game->pullSnapshot();
                             return s.banner == "STOP" && s.slipping;
                         }));
        pictures.push_back(take("the stop, slipping"));
        onBoard();
        pictures.push_back(take("the chart beside the best"));
        leave();
        return pictures;
    }

    // Nothing of the pull covers anything else: the tree, the cue, the
    // banner, the slip sign, the notice and the word "result" stand clear of
    // the dials, of each other and of every control; the notice's lines on
    // its plate; the chart's words inside its board, none over another nor
    // over a line of the chart.
    void checkPull(const Picture& p) {
        SCOPED_TRACE(p.scenario);
        struct Piece {
            std::string what;
            Rect r;
            bool round = false;  // a dial: the circle in the rectangle
        };
        std::vector<Piece> pieces;
        for (const char* dial : {"ui/controls/RPM_26Turbo.png", "ui/controls/BoostGauge.png",
                                 "ui/controls/EGTgauge.png"})
            for (const Element* e : p.named("quad", dial)) pieces.push_back({dial, e->drawn, true});
        for (const char* quad : {"race/TreeBody.png", "race/ThrottleCue.png", "race/Banner.png",
                                 "ui/controls/SlipIcon.png", "race/Notice.png"})
            for (const Element* e : p.named("quad", quad)) pieces.push_back({quad, e->drawn});
        for (const Element* e : p.named("text", "result")) pieces.push_back({"result", e->drawn});
        const bool onBoard = !p.named("quad", "race/Scoreboard.png").empty();
        for (const Element& e : p.elements)
            if (e.kind == "control" && e.name != "exitPostRace" && !onBoard)
                pieces.push_back({"control " + e.name, e.drawn});
        auto clear = [](const Piece& a, const Piece& b) {
            if (!overlaps(a.r, b.r)) return true;
            if (!a.round && !b.round) return false;
            // A dial against a rectangle (or another dial): its circle's
            // nearest point of the other one lies outside the circle.
            const Piece& dial = a.round ? a : b;
            const Piece& other = a.round ? b : a;
            const double cx = (dial.r.left + dial.r.right) / 2,
                         cy = (dial.r.top + dial.r.bottom) / 2;
            const double nx = std::clamp(cx, other.r.left, other.r.right);
            const double ny = std::clamp(cy, other.r.top, other.r.bottom);
            return std::hypot(cx - nx, cy - ny) + EDGE_TOLERANCE >= dial.r.width() / 2;
        };
        for (std::size_t i = 0; i < pieces.size(); ++i)
            for (std::size_t j = i + 1; j < pieces.size(); ++j) {
                const Piece& a = pieces[i];
                const Piece& b = pieces[j];
                const bool bothControls =
                    a.what.rfind("control ", 0) == 0 && b.what.rfind("control ", 0) == 0;
                if (bothControls || (a.round && b.round)) continue;  // checked with the rest
                EXPECT_TRUE(clear(a, b)) << a.what << " " << describe(a.r) << " and " << b.what
                                         << " " << describe(b.r) << " cover each other";
            }

        // The notice's lines on its plate.
        for (const Element* plate : p.named("quad", "race/Notice.png")) {
            for (const Element& e : p.elements) {
                const bool noticeLine = e.name.rfind("Bogged", 0) == 0 ||
                                        e.name.rfind("Hold the", 0) == 0 ||
                                        e.name.find("engaged") != std::string::npos;
                if (e.kind == "text" && noticeLine) {
                    EXPECT_TRUE(inside(e.drawn, plate->drawn)) << e.name << " is off its plate";
                }
            }
        }

        // The chart's words: inside its board, clear of one another and of
        // the chart's lines.
        for (const Element* board : p.named("quad", "race/Scoreboard.png")) {
            const double frame = board->drawn.width() * CHART_BOARD_FRAME;
            const Rect inner{board->drawn.left + frame, board->drawn.top + frame,
                             board->drawn.right - frame, board->drawn.bottom - frame};
            std::vector<const Element*> words;
            for (const Element& e : p.elements) {
                if (e.kind != "text") continue;
                const double x = (e.drawn.left + e.drawn.right) / 2;
                const double y = (e.drawn.top + e.drawn.bottom) / 2;
                if (!board->drawn.contains(x, y)) continue;
                EXPECT_TRUE(inside(e.drawn, inner)) << "\"" << e.name << "\" " << describe(e.drawn)
                                                    << " runs over the board's frame";
                words.push_back(&e);
            }
            for (std::size_t i = 0; i < words.size(); ++i)
                for (std::size_t j = i + 1; j < words.size(); ++j)
                    EXPECT_FALSE(overlaps(words[i]->drawn, words[j]->drawn))
                        << "\"" << words[i]->name << "\" and \"" << words[j]->name << "\" overlap";
            for (const Element& q : p.elements) {
                if (q.kind != "quad" || !isChartLine(q.texture)) continue;
                const double cx = (q.drawn.left + q.drawn.right) / 2;
                const double cy = (q.drawn.top + q.drawn.bottom) / 2;
                const double length = q.drawn.width();
                const double dx = std::cos(q.rotation) * length / 2;
                const double dy = std::sin(q.rotation) * length / 2;
                for (const Element* w : words) {
                    // Along the stroke, a point every pixel or so, a pixel
                    // inside the word's edges.
                    const Rect body{w->drawn.left + 1, w->drawn.top + 1, w->drawn.right - 1,
                                    w->drawn.bottom - 1};
                    const int n = static_cast<int>(length) + 2;
                    for (int k = 0; k <= n; ++k) {
                        const double t = static_cast<double>(k) / n * 2 - 1;
                        const double x = cx + dx * t, y = cy + dy * t;
                        if (body.contains(x, y)) {
                            ADD_FAILURE() << "\"" << w->name << "\" is written over a line of "
                                          << q.texture << " at (" << x << ", " << y << ")";
                            break;
                        }
                    }
                }
            }
        }
    }

    static bool inside(const Rect& inner, const Rect& outer) {
        return inner.left >= outer.left - EDGE_TOLERANCE &&
               inner.right <= outer.right + EDGE_TOLERANCE &&
               inner.top >= outer.top - EDGE_TOLERANCE &&
               inner.bottom <= outer.bottom + EDGE_TOLERANCE;
    }
    static bool isChartLine(const std::string& texture) {
        return texture == "race/Chart/Rpm.png" || texture == "race/Chart/Speed.png" ||
               texture == "race/Chart/Throttle.png" || texture == "race/Chart/Clutch.png" ||
               texture == "race/Chart/Best.png";
    }

    ScratchDirectory storage;
    HeadlessPlatform platform;
    std::unique_ptr<Game> game;
};

TEST_F(ScreenShapesTest, EveryScreenHoldsAtEveryShape) {
    // Pictures the registry declares without a size are measured from the
    // pack's files; without them every such picture would be 256 square.
    if (std::string(TG_ASSETS_DIR).empty())
        GTEST_SKIP() << "needs the asset pack's picture sizes (a build with TG_ASSETS)";
    std::vector<Picture> reference;
    for (const Shape& shape : SHAPES) {
        SCOPED_TRACE(shape.what);
        boot(shape);
        const std::vector<Picture> pictures = tour();
        ASSERT_EQ(pictures.size(), 9u);
        if (reference.empty()) reference = pictures;
        for (std::size_t i = 0; i < pictures.size(); ++i) check(shape, pictures[i], reference[i]);
        game.reset();
    }
}

// The pull's own moments at every shape, with the controls on either side:
// nothing covers anything (the tree and the mirrored gauges, the banners and
// the slip sign, the notice, the word "result"), and the chart's words stay
// inside its board.
TEST_F(ScreenShapesTest, ThePullsMomentsKeepClearAtEveryShapeOnEitherSide) {
    if (std::string(TG_ASSETS_DIR).empty())
        GTEST_SKIP() << "needs the asset pack's picture sizes (a build with TG_ASSETS)";
    std::map<bool, std::vector<Picture>> reference;
    for (const Shape& shape : SHAPES) {
        for (bool swapped : {false, true}) {
            SCOPED_TRACE(std::string(shape.what) + (swapped ? ", Swap Controls" : ""));
            boot(shape);
            const std::vector<Picture> pictures = pullTour(swapped);
            ASSERT_EQ(pictures.size(), 5u);
            if (reference[swapped].empty()) reference[swapped] = pictures;
            for (std::size_t i = 0; i < pictures.size(); ++i) {
                check(shape, pictures[i], reference[swapped][i]);
                checkPull(pictures[i]);
            }
            game.reset();
        }
    }
}

// Every tractor the shop shows, the whole way round: never cut by its window
// nor reaching up into its name. One shape is enough: the window keeps its
// proportions on every screen and the projection is the window's own.
TEST_F(ScreenShapesTest, EveryShowroomTractorStaysInsideItsWindowAsItTurns) {
    if (std::string(TG_ASSETS_DIR).empty()) GTEST_SKIP() << "needs the asset pack";
#ifndef TG_OBJ_READER
    GTEST_SKIP() << "needs the renderer's model reader (a desktop build)";
#else
    boot(SHAPES[0]);
    open(MODE_SHOP);
    ASSERT_TRUE(touch("Tractors"));
    int shown = 0;
    for (const char* carClass : {"Hot Farm", "Super Farm", "Super Stock"}) {
        ASSERT_TRUE(touch(carClass));
        do {
            // A turn in 24 s: a look every 2 s, 30 degrees apart.
            for (int look = 0; look < 12; ++look) {
                frames(120);
                const Picture p = take("the showroom");
                const Item* item = game->shopModule()->getCurrentItem();
                ASSERT_NE(item, nullptr);
                SCOPED_TRACE(item->name + ", turned " + std::to_string(look * 30));
                bool behind = false;
                const std::optional<Rect> r = projectedBounds(p, isTractorModel, &behind);
                ASSERT_TRUE(r.has_value());
                EXPECT_FALSE(behind);
                std::optional<std::array<double, 4>> window;
                for (const auto& d : p.models)
                    if (isTractorModel(d.model)) window = d.confinedTo;
                ASSERT_TRUE(window.has_value());
                EXPECT_GE(r->left, (*window)[0]);
                EXPECT_LE(r->right, (*window)[0] + (*window)[2]);
                EXPECT_LE(r->bottom, (*window)[1] + (*window)[3]);
                for (const Element* name : p.named("text", item->name))
                    EXPECT_GE(r->top, name->drawn.bottom) << describe(*r);
            }
            ++shown;
        } while (touch("next"));
    }
    EXPECT_GE(shown, 12);  // every tractor but the one already owned
#endif
}

// --- the turn of a device -------------------------------------------------------------

#ifdef TG_OBJ_READER
// --- legibility on a phone ------------------------------------------------------------

// A phone held sideways: 844x390 points, drawn at 2 pixels a point.
const Shape PHONE = {1688, 780, 2, "844x390 phone, drawn at 2x"};
// The least contrast of text on what it is written on.
constexpr double MIN_CONTRAST = 4.5;
// The platform's own font draws control labels: 24 pixels at 1280x768, white.
constexpr double UI_FONT_LINE = 24;

struct Rgb {
    double r = 0, g = 0, b = 0;  // 0..1
    std::string picture;         // what the colour was read from
};

double luminance(Rgb c) {
    auto lin = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

double contrast(Rgb a, Rgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The pack's pictures as RGBA, read once.
class Pictures {
public:
    struct Image {
        int width = 0, height = 0;
        std::vector<unsigned char> rgba;
    };
    const Image* get(const std::string& name) {
        auto it = cache_.find(name);
        if (it != cache_.end()) return it->second.width ? &it->second : nullptr;
        Image& img = cache_[name];
        const std::string path = std::string(TG_ASSETS_DIR) + "/" + name;
        int n = 0;
        unsigned char* data = stbi_load(path.c_str(), &img.width, &img.height, &n, 4);
        if (data == nullptr) {
            img.width = 0;
            return nullptr;
        }
        img.rgba.assign(data, data + static_cast<std::size_t>(img.width) * img.height * 4);
        stbi_image_free(data);
        return &img;
    }

private:
    std::map<std::string, Image> cache_;
};

// What a text's box sits on: the mean colour of the topmost opaque picture
// under it (the part of its texture under the box), or none when only the
// 3D scene is behind it.
std::optional<Rgb> backgroundUnder(const std::vector<HeadlessPlatform::DrawnQuad>& quads,
                                   Pictures& pictures, const Rect& box) {
    for (auto q = quads.rbegin(); q != quads.rend(); ++q) {
        const Rect r{q->cx - q->width / 2, q->cy - q->height / 2, q->cx + q->width / 2,
                     q->cy + q->height / 2};
        const double cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
        if (std::abs(q->rotationRadians) > 1e-6 || q->opacity < 0.5 || cx < r.left ||
            cx > r.right || cy < r.top || cy > r.bottom)
            continue;
        const Pictures::Image* img = pictures.get(q->texture);
        if (img == nullptr) continue;
        double sum[3] = {0, 0, 0}, weight = 0;
        const int steps = 24;
        for (int i = 0; i < steps; ++i) {
            for (int j = 0; j < steps; ++j) {
                const double x = box.left + (i + 0.5) / steps * box.width();
                const double y = box.top + (j + 0.5) / steps * box.height();
                if (x < r.left || x > r.right || y < r.top || y > r.bottom) continue;
                const double u = q->uvLeft + (x - r.left) / r.width() * (q->uvRight - q->uvLeft);
                const double v = q->uvTop + (y - r.top) / r.height() * (q->uvBottom - q->uvTop);
                const int px = std::clamp(static_cast<int>(u * img->width), 0, img->width - 1);
                const int py = std::clamp(static_cast<int>(v * img->height), 0, img->height - 1);
                const unsigned char* c =
                    &img->rgba[(static_cast<std::size_t>(py) * img->width + px) * 4];
                const double a = c[3] / 255.0;
                for (int k = 0; k < 3; ++k) sum[k] += a * c[k] / 255.0;
                weight += a;
            }
        }
        // Mostly see-through where the text is, or a line across it rather
        // than what it is written on: what is below counts instead.
        if (weight < 0.6 * steps * steps) continue;
        return Rgb{sum[0] / weight, sum[1] / weight, sum[2] / weight, q->texture};
    }
    return std::nullopt;
}

// Every text of every screen on a phone is at least 11 CSS pixels and stands
// out from what it is written on by at least 4.5:1: the game's own texts and
// the platform controls' labels, from the frame's recorded draws and the
// pack's pictures under them.
TEST_F(ScreenShapesTest, EveryTextIsLegibleOnAPhone) {
    if (std::string(TG_ASSETS_DIR).empty()) GTEST_SKIP() << "needs the asset pack's pictures";
    boot(PHONE);
    const std::vector<Picture> pictures = tour();
    Pictures art;
    const double scale = std::min(PHONE.width / 1280.0, PHONE.height / 768.0);
    const auto& fonts = platform.declaredFonts();
    int measured = 0;
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.scenario);
        for (const HeadlessPlatform::DrawnText& t : p.texts) {
            // The platform's own font unless the game declared the tag.
            HeadlessPlatform::Font font{"", UI_FONT_LINE, 0, 1, 255, 255, 255, 255};
            if (t.fontTag != "ui") {
                auto f = fonts.find(t.fontTag);
                ASSERT_NE(f, fonts.end()) << t.fontTag;
                font = f->second;
            }
            // The em of the line the text was drawn at.
            const double points = t.linePixels / PHONE.density * EM_PER_LINE;
            EXPECT_GE(points, MIN_TEXT_POINTS - 1e-9)
                << "\"" << t.text << "\" in " << t.fontTag << " is " << points << " CSS px";
            const Size size = platform.measureText(t.fontTag, t.text);
            const double left = t.centred ? t.x - size.width / 2 : t.x;
            const Rect box{left, t.y - size.height / 3, left + size.width, t.y + size.height / 3};
            if (const std::optional<Rgb> under = backgroundUnder(p.quads, art, box)) {
                const Rgb ink{font.r / 255, font.g / 255, font.b / 255, ""};
                EXPECT_GE(contrast(ink, *under), MIN_CONTRAST)
                    << "\"" << t.text << "\" in " << t.fontTag << " (" << ink.r << "," << ink.g
                    << "," << ink.b << ") on " << under->r << "," << under->g << "," << under->b
                    << " of " << under->picture;
            }
            ++measured;
        }
        for (const ScreenControlValues& c : p.controls) {
            if (c.label.empty() || c.drawRight <= 0 || c.drawLeft >= PHONE.width) continue;
            const double points =
                textLinePixels(UI_FONT_LINE, scale, PHONE.density) / PHONE.density * EM_PER_LINE;
            EXPECT_GE(points, MIN_TEXT_POINTS - 1e-9)
                << "the label \"" << c.label << "\" is " << points;
            const Rect box = fromValues(c.drawLeft, c.drawTop, c.drawRight, c.drawBottom);
            std::vector<HeadlessPlatform::DrawnQuad> under = p.quads;
            if (!c.texture.empty())
                under.push_back({c.texture, (c.drawLeft + c.drawRight) / 2,
                                 (c.drawTop + c.drawBottom) / 2, c.drawRight - c.drawLeft,
                                 c.drawBottom - c.drawTop, 0, 1, c.texLeft, c.texTop, c.texRight,
                                 c.texBottom, false});
            const Rect middle{box.left + box.width() * 0.2, box.top + box.height() * 0.35,
                              box.right - box.width() * 0.2, box.bottom - box.height() * 0.35};
            if (const std::optional<Rgb> bg = backgroundUnder(under, art, middle)) {
                EXPECT_GE(contrast(Rgb{1, 1, 1, ""}, *bg), MIN_CONTRAST)
                    << "the label \"" << c.label << "\" on " << bg->r << "," << bg->g << ","
                    << bg->b << " of " << bg->picture;
            }
            ++measured;
        }
    }
    EXPECT_GT(measured, 50) << "the tour drew hardly any text";
}
#endif

class TurnTest : public ScreenShapesTest {
protected:
    // Where a slider value puts a finger, on the viewport as it is now.
    static Point at(Point bottom, Point top, double value) {
        return {bottom.x + value * (top.x - bottom.x), bottom.y + value * (top.y - bottom.y)};
    }

    Point controlCentre(const std::string& name) {
        const ScreenControlValues* c = platform.screenControl(name);
        EXPECT_NE(c, nullptr) << name;
        if (c == nullptr) return {};
        return {(c->drawLeft + c->drawRight) / 2, (c->drawTop + c->drawBottom) / 2};
    }

    void turnTo(const Shape& shape) {
        platform.setViewport(shape.width, shape.height);
        platform.setPixelsPerPoint(shape.density);
        game->checkViewport();
    }
};

TEST_F(TurnTest, MidPullTheHeldSliderStaysHeldAndBothSlidersWorkAtTheirNewPlaces) {
    boot(SHAPES[0]);
    open(MODE_RACESELECTION);
    ASSERT_TRUE(touch("Quick Pull"));
    ASSERT_EQ(game->mode(), MODE_RACE);
    frames(2);
    Race& race = *game->raceModule();
    PullFingers fingers(platform, game->pullSnapshot()->places);
    fingers.throttle(0.5);
    for (int i = 0; i < 500 && game->pullSnapshot()->state != "racing"; ++i) frame();
    ASSERT_EQ(game->pullSnapshot()->state, "racing");
    ASSERT_NEAR(game->pullSnapshot()->throttle, 0.5, 1e-9);

    const Shape portrait{780, 1688, 2, "the phone held upright"};
    const Shape shapes[] = {SHAPES[6], portrait, SHAPES[6], SHAPES[5], SHAPES[0]};
    double clutch = 0;
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        turnTo(shape);
        const PullSnapshot s = *game->pullSnapshot();
        // The finger still holds the throttle where it was, and the knob
        // shows its value at the slider's new place.
        const std::optional<std::string> holder =
            platform.screenControls().capturedBy(PullFingers::THROTTLE_POINTER);
        EXPECT_TRUE(holder == "scrollBg" || holder == "scroller");
        EXPECT_NEAR(s.throttle, 0.5, 1e-9);
        EXPECT_NEAR(race.tractor().acceleratorRatio, 0.5, 1e-9);
        const Point knob = controlCentre("scroller");
        const Point want = at(s.places.throttleBottom, s.places.throttleTop, 0.5);
        EXPECT_NEAR(knob.x, want.x, 1e-6);
        EXPECT_NEAR(knob.y, want.y, 1e-6);
        for (const char* name : {"scrollBg", "scroller", "clutchBg", "clutch", "exit"}) {
            const ScreenControlValues* c = platform.screenControl(name);
            ASSERT_NE(c, nullptr);
            EXPECT_TRUE(c->drawLeft >= 0 && c->drawTop >= 0 && c->drawRight <= shape.width &&
                        c->drawBottom <= shape.height)
                << name << " is off the screen";
        }

        // The throttle finger moves on at the new place: full, then back to
        // a half; the clutch finger goes down on the clutch's new place.
        fingers.moveTo(s.places);
        fingers.throttle(1.0);
        EXPECT_NEAR(game->pullSnapshot()->throttle, 1.0, 1e-9);
        fingers.throttle(0.5);
        EXPECT_NEAR(game->pullSnapshot()->throttle, 0.5, 1e-9);
        clutch = clutch == 0.75 ? 0.25 : 0.75;
        fingers.clutch(clutch);
        EXPECT_NEAR(game->pullSnapshot()->clutch, clutch, 1e-9);
        EXPECT_NEAR(controlCentre("clutch").y,
                    at(s.places.clutchBottom, s.places.clutchTop, clutch).y, 1e-6);
        frames(10);
    }
    // Letting go of both: the sliders go back to the bottom.
    fingers.clutch(0);
    fingers.throttle(0);
    EXPECT_EQ(game->pullSnapshot()->throttle, 0);
    EXPECT_EQ(game->pullSnapshot()->clutch, 0);
}

TEST_F(TurnTest, AnOpenDialogAndAPressedButtonKeepTheirStateThroughATurn) {
    boot(SHAPES[0]);
    open(MODE_RACESELECTION);
    ASSERT_TRUE(touch("Hot Farm"));
    ASSERT_TRUE(touch("event 1"));
    auto& selection = *game->raceSelectionModule();
    ASSERT_NE(selection.raceSelectionDialog(), nullptr);

    turnTo(SHAPES[6]);
    frames(2);
    ASSERT_NE(selection.raceSelectionDialog(), nullptr);
    // The dialog's buttons are where its panel is now, and work there.
    const Picture p = take("dialog after the turn");
    const auto back = p.named("button", "Back");
    ASSERT_FALSE(back.empty());
    const auto panel = p.named("quad", "ui/settings_menu_bg_tex.png");
    ASSERT_FALSE(panel.empty());
    // Where the reference layout has it: 140 left of and 146 below the
    // panel's centre (the panel reaches 40 further down than the reference's,
    // its centre 20 lower), in layout units at the UI scale.
    const double s = uiScale(platform);
    const Rect& b = back.front()->drawn;
    const Rect& d = panel.front()->drawn;
    EXPECT_NEAR(((b.left + b.right) / 2 - (d.left + d.right) / 2) / s, 500 - 640, 1e-9);
    EXPECT_NEAR(((b.top + b.bottom) / 2 - (d.top + d.bottom) / 2) / s, 550 - 384 - 20, 1e-9);
    EXPECT_NEAR(b.width() / s, 200, 1e-9);
    ASSERT_TRUE(touch("Back"));  // the dialog's, on top of the row's
    EXPECT_EQ(selection.raceSelectionDialog(), nullptr);
    EXPECT_EQ(game->mode(), MODE_RACESELECTION);

    // A platform control showing its pressed look shows it after the turn.
    open(MODE_SHOP);
    const ScreenControlValues* tractors = platform.screenControl("Tractors");
    ASSERT_NE(tractors, nullptr);
    const double x = (tractors->touchLeft + tractors->touchRight) / 2;
    const double y = (tractors->touchTop + tractors->touchBottom) / 2;
    platform.pointerDown(0, x, y);
    platform.pointerUp(0, x, y);
    ASSERT_EQ(platform.screenControl("Tractors")->texture,
              "ui/RaceSelection/RaceSelectionPressed.png");
    turnTo(SHAPES[5]);
    EXPECT_EQ(platform.screenControl("Tractors")->texture,
              "ui/RaceSelection/RaceSelectionPressed.png");
    EXPECT_FALSE(platform.screenControl("Tractors")->interactive);
    frames(30);
    EXPECT_EQ(platform.screenControl("Tractors")->texture,
              "ui/RaceSelection/RaceSelectionIdle.png");
}

}  // namespace
}  // namespace tg
