// The generated models as the game places them: tractors built about the
// ground under their rear axle (so a wheelie lifts the nose about the rear
// wheels) with their stacks where the pull puts the smoke, and the track's
// ground tiles meeting without a seam.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "common/file_store.h"
#include "data/catalogue.h"
#include "gl/obj_model.h"

namespace tg {
namespace {

const std::filesystem::path kPack = TG_ASSETS_DIR;
// Model units to feet: every tractor piece is drawn at this scale.
constexpr double PIECE_SCALE = 1.7;
// The OBJ text keeps four decimals.
constexpr double WRITTEN = 1e-3;

ObjModel load(const std::string& name) {
    const std::string text = readWholeFile((kPack / name).string()).value_or("");
    std::string error;
    std::optional<ObjModel> m = parseObj(text, &error);
    EXPECT_TRUE(m.has_value()) << name << ": " << error;
    return m.value_or(ObjModel{});
}

struct Box {
    V3f lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
};

// The bounding box of a node's vertices, model units.
Box boundsOf(const ObjModel& m, const std::string& node) {
    Box b;
    for (const ObjPiece& piece : m.pieces) {
        if (m.nodes[static_cast<std::size_t>(piece.node)].name != node) continue;
        for (int i = piece.first; i < piece.first + piece.count; ++i) {
            const ObjVertex& v = m.vertices[static_cast<std::size_t>(i)];
            b.lo = {std::min(b.lo.x, v.px), std::min(b.lo.y, v.py), std::min(b.lo.z, v.pz)};
            b.hi = {std::max(b.hi.x, v.px), std::max(b.hi.y, v.py), std::max(b.hi.z, v.pz)};
        }
    }
    return b;
}

TEST(ModelGeometry, TractorsStandOnTheGroundUnderTheirRearAxle) {
    int checked = 0;
    for (const auto& t : catalogue().tractors()) {
        SCOPED_TRACE(t->name);
        const ObjModel m = load(t->model);
        // The pieces the game offsets: the rear pair at the origin's axle.
        EXPECT_EQ(t->rearWheelOffset.x, 0);
        EXPECT_EQ(t->rearWheelOffset.y, 0);
        EXPECT_LT(t->frontWheelOffset.y, -10);  // the front axle well ahead (-y is ahead)
        const Box rear = boundsOf(m, "rearwheels");
        const double rearRadius = (rear.hi.z - rear.lo.z) / 2 * PIECE_SCALE;
        // Wheels modelled about their own axle, and tall enough to reach the
        // ground from the axle's height: the origin is on the ground.
        EXPECT_NEAR((rear.hi.y + rear.lo.y) / 2, 0, WRITTEN);
        EXPECT_NEAR((rear.hi.z + rear.lo.z) / 2, 0, WRITTEN);
        EXPECT_NEAR(rearRadius, t->rearWheelOffset.z, 0.05);

        // The body: its nose ahead of the front axle, its hitch just behind
        // the rear axle, nothing below the ground.
        const Box body = boundsOf(m, t->mesh);
        EXPECT_LT(body.lo.y * PIECE_SCALE, t->frontWheelOffset.y);
        EXPECT_GT(body.hi.y * PIECE_SCALE, 0);
        EXPECT_LT(body.hi.y * PIECE_SCALE, 6);
        EXPECT_GE(body.lo.z * PIECE_SCALE, -WRITTEN);

        // The stacks' tops stand where the pull puts the smoke: the exhaust
        // offset is from the distance point, ahead of the rear axle; the
        // model looks down -y and is turned round to pull.
        const Vec3 ex = t->exhaustOffset.value_or(Vec3{});
        const double stackY = -(ex.y + DISTANCE_POINT_AHEAD_OF_REAR_AXLE) / PIECE_SCALE;
        bool stackTop = false;
        for (const ObjVertex& v : m.vertices)
            stackTop = stackTop || (std::abs(v.pz * PIECE_SCALE - ex.z) < 0.05 &&
                                    std::abs(v.py - stackY) < 0.5 / PIECE_SCALE);
        EXPECT_TRUE(stackTop) << "no stack top at the exhaust's place";
        ++checked;
    }
    EXPECT_EQ(checked, 13);
}

// The bilinear footprint of a texture coordinate at mipmap texels `size`
// wide (a share of the texture): the texel it falls in and the one beside it
// when that one has a weight; whether it stays within [lo, hi].
bool footprintInside(double at, double size, double lo, double hi) {
    const double t = at / size - 0.5;
    const double first = std::floor(t);
    const double last = t - first > 1e-6 ? first + 1 : first;
    return first * size >= lo - 1e-9 && (last + 1) * size <= hi + 1e-9;
}

// A wheel samples its tread, its caps and its hub far enough inside their
// regions of the tractor texture that the filter never blends in the chrome or the paint
// beside them (the replay's close camera showed those as sparkles along the
// tyre), down to texels 16 wide.
TEST(ModelGeometry, WheelsSampleOnlyTheirOwnRegions) {
    const double texels = 512;  // a tractor texture's side
    struct Region {
        double u0, v0, u1, v1;  // image space, v down
    };
    const Region tyre{0.5, 0.0, 1.0, 0.5}, rim{0.0, 0.5, 0.5, 1.0}, chassis{0.5, 0.75, 1.0, 1.0};
    for (const auto& t : catalogue().tractors()) {
        SCOPED_TRACE(t->name);
        const ObjModel m = load(t->model);
        int corners = 0;
        for (const ObjPiece& piece : m.pieces) {
            const std::string& node = m.nodes[static_cast<std::size_t>(piece.node)].name;
            if (node != "rearwheels" && node != "frontwheels") continue;
            for (int i = piece.first; i < piece.first + piece.count; ++i) {
                const ObjVertex& v = m.vertices[static_cast<std::size_t>(i)];
                // The tyre and its caps; the hub's rim and the axle are chassis.
                const bool inTyre = v.u >= tyre.u0 && v.v <= tyre.v1;
                const bool inRim = v.u < rim.u1 && v.v >= rim.v0;
                const Region& r = inTyre ? tyre : inRim ? rim : chassis;
                for (double texel = 1; texel <= 16; texel *= 2) {
                    const double size = texel / texels;
                    EXPECT_TRUE(footprintInside(v.u, size, r.u0, r.u1) &&
                                footprintInside(v.v, size, r.v0, r.v1))
                        << "(" << v.u << ", " << v.v << ") of " << node
                        << " blends in the next region at texels " << texel << " wide";
                }
                ++corners;
            }
        }
        EXPECT_GT(corners, 0);
    }
}

// Ground tiles that meet share their corners exactly and, at each shared
// corner, the same texture coordinate; none samples near enough to its
// region's edge, at any mipmap level a far tile is drawn from, for the filter
// to blend in the next region.
TEST(ModelGeometry, GroundTilesMeetWithoutSeams) {
    const ObjModel m = load("race/Track/Track.bai");
    const double texels = 512;  // the track texture's side
    struct Region {
        const char* node;
        double u0, v0, u1, v1;  // image space, v down
    };
    // The grass and the dirt regions of the track texture.
    const Region regions[] = {{"Ground", 0.5, 0.0, 1.0, 0.5}, {"Lane", 0.0, 0.0, 0.5, 0.5}};
    for (const Region& r : regions) {
        SCOPED_TRACE(r.node);
        std::map<std::tuple<float, float, float>, std::set<std::pair<float, float>>> uvsAt;
        int corners = 0;
        for (const ObjPiece& piece : m.pieces) {
            if (m.nodes[static_cast<std::size_t>(piece.node)].name != r.node) continue;
            for (int i = piece.first; i < piece.first + piece.count; ++i) {
                const ObjVertex& v = m.vertices[static_cast<std::size_t>(i)];
                uvsAt[{v.px, v.py, v.pz}].insert({v.u, v.v});
                // Far tiles are drawn from small mipmap levels: down to the
                // level of 64-texel texels, the bilinear footprint of a corner
                // (the texel it falls in and the one beside it) stays in the region.
                for (double texel = 1; texel <= 64; texel *= 2) {
                    const double size = texel / texels;
                    EXPECT_TRUE(footprintInside(v.u, size, r.u0, r.u1) &&
                                footprintInside(v.v, size, r.v0, r.v1))
                        << "(" << v.u << ", " << v.v << ") at (" << v.px << ", " << v.py
                        << ") blends in the next region at texels " << texel << " wide";
                }
                ++corners;
            }
        }
        ASSERT_GT(corners, 0);
        for (const auto& [at, uvs] : uvsAt)
            EXPECT_EQ(uvs.size(), 1u) << "tiles meeting at (" << std::get<0>(at) << ", "
                                      << std::get<1>(at) << ") sample different texels";
        // Tiles in rows and columns: most corners are shared by several.
        EXPECT_LT(uvsAt.size() * 2, static_cast<std::size_t>(corners));
    }
}

}  // namespace
}  // namespace tg
