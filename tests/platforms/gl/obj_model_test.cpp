#include "gl/obj_model.h"

#include <gtest/gtest.h>

namespace tg {
namespace {

// Two lamps named alike, a body with two materials, a quad face, negative
// indices and a face without normals.
const char* TRACK = R"(# a small track
mtllib ignored.mtl
v 0 0 0
v 2 0 0
v 2 2 0
v 0 2 0
vt 0 0
vt 1 0
vt 1 1
vt 0 1
vn 0 0 1
o body
usemtl Tractors/Paint.jpg
f 1/1/1 2/2/1 3/3/1 4/4/1
usemtl Tractors/Trim.jpg
f -4/-4/-1 -3/-3/-1 -2/-2/-1
o Bulb
v 10 0 5
v 12 0 5
v 10 0 7
f 5 6 7
o Bulb
v -10 4 5
v -8 4 5
v -10 4 7
f 8//1 9//1 10//1
)";

TEST(ObjModel, NodesPiecesAndTriangles) {
    std::string error;
    std::optional<ObjModel> model = parseObj(TRACK, &error);
    ASSERT_TRUE(model) << error;
    // The quad is two triangles; every face becomes three vertices each.
    EXPECT_EQ(model->vertices.size(), 6u + 3u + 3u + 3u);
    ASSERT_EQ(model->nodes.size(), 3u);
    EXPECT_EQ(model->nodes[0].name, "body");
    // One piece per run of a material within a node.
    ASSERT_EQ(model->pieces.size(), 4u);
    EXPECT_EQ(model->pieces[0].material, "Tractors/Paint.jpg");
    EXPECT_EQ(model->pieces[0].count, 6);
    EXPECT_EQ(model->pieces[1].material, "Tractors/Trim.jpg");
    EXPECT_EQ(model->pieces[1].node, 0);
    EXPECT_EQ(model->pieces[2].node, 1);
    EXPECT_EQ(model->pieces[3].node, 2);
}

TEST(ObjModel, NegativeIndicesTextureFlipAndFlatNormals) {
    std::optional<ObjModel> model = parseObj(TRACK, nullptr);
    ASSERT_TRUE(model);
    // The trim triangle refers back to the first three corners.
    const ObjVertex& v = model->vertices[6];
    EXPECT_FLOAT_EQ(v.px, 0);
    EXPECT_FLOAT_EQ(v.py, 0);
    // OBJ's v grows upwards; the renderer's grows downwards.
    EXPECT_FLOAT_EQ(v.v, 1.0f);
    EXPECT_FLOAT_EQ(model->vertices[8].v, 0.0f);
    // The first lamp has no normals: its flat normal faces -y.
    const ObjVertex& lamp = model->vertices[9];
    EXPECT_NEAR(lamp.nx, 0, 1e-6);
    EXPECT_NEAR(lamp.ny, -1, 1e-6);
    EXPECT_NEAR(lamp.nz, 0, 1e-6);
    // The second names its normal.
    EXPECT_FLOAT_EQ(model->vertices[12].nz, 1);
}

TEST(ObjModel, EveryNodeOfANameGivesALightPosition) {
    std::optional<ObjModel> model = parseObj(TRACK, nullptr);
    ASSERT_TRUE(model);
    std::vector<V3f> bulbs = model->nodeCentres("Bulb");
    ASSERT_EQ(bulbs.size(), 2u);
    EXPECT_FLOAT_EQ(bulbs[0].x, 11);
    EXPECT_FLOAT_EQ(bulbs[0].z, 6);
    EXPECT_FLOAT_EQ(bulbs[1].x, -9);
    EXPECT_FLOAT_EQ(bulbs[1].y, 4);
    EXPECT_TRUE(model->hasNode("body"));
    EXPECT_FALSE(model->hasNode("frontwheels"));
    EXPECT_TRUE(model->nodeCentres("frontwheels").empty());
}

TEST(ObjModel, DamagedTextIsRefusedWithAReason) {
    struct Case {
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        {"", "no faces"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\n", "no faces"},
        {"v 0 0 0\nv 1 0 0\nf 1 2 3\n", "out of range"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 0\n", "out of range"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/4 2 3\n", "out of range"},
        {"v 0 0\n", "three numbers"},
        {"v 0 0 0\nv 1 0 0\nf 1 2\n", "three corners"},
        {"\x89PNG\r\n\x1a\n binary junk", "no faces"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parseObj(c.text, &error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " -> " << error;
    }
}

TEST(ObjModel, FacesBeforeAnyNodeGoToADefaultNode) {
    std::optional<ObjModel> model = parseObj("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\r\n", nullptr);
    ASSERT_TRUE(model);
    ASSERT_EQ(model->nodes.size(), 1u);
    EXPECT_EQ(model->nodes[0].name, "default");
    EXPECT_EQ(model->pieces[0].material, "");
}

}  // namespace
}  // namespace tg
