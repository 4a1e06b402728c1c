#pragma once

// Builds OBJ text from simple solids. Each named object ("o NAME") is one
// piece the game can draw on its own (a sub-model, or a node such as "Bulb").
// World units are feet; z is up, y runs down the track.

#include <string>
#include <vector>

namespace assetgen {

struct V3 {
    double x = 0, y = 0, z = 0;
};

// A region of the model's texture, in 0..1 image coordinates (v down: 0 is
// the top row); the writer turns them into OBJ's v-up convention.
struct UvRect {
    double u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

class ObjBuilder {
public:
    void object(const std::string& name);
    // Faces that follow use this texture (by its asset path) when the game
    // draws the model without naming one.
    void material(const std::string& texturePath);
    // Axis-aligned box centred on c with full size s; each face maps uv.
    void box(V3 c, V3 s, UvRect uv);
    // A cylinder whose axis runs along x (wheels, rollers, drums).
    void cylinderX(V3 c, double radius, double width, int segments, UvRect side, UvRect cap);
    // A cylinder whose axis runs along z (posts, stacks, lamp poles).
    void cylinderZ(V3 c, double radius, double height, int segments, UvRect side, UvRect cap);
    // A flat rectangle in the x-y plane at height z (ground, track).
    void groundQuad(double x0, double y0, double x1, double y1, double z, UvRect uv,
                    double repeatU = 1, double repeatV = 1);
    // A vertical rectangle facing -y or +y (boards, barn faces).
    void wallQuad(V3 a, V3 b, double height, UvRect uv, bool facePlusNormal);
    // A flat disc facing up at c, its texture laid over it from above: the
    // region's middle at the centre, its edges at the rim.
    void disc(V3 c, double radius, int segments, UvRect uv);
    // A sphere, drawn from the inside when inward (sky domes).
    void sphere(V3 c, double radius, int rings, int segments, UvRect uv, bool inward);
    // A triangle fan polygon in a vertical x-z plane at y (cab sides, hood profiles).
    void prismX(const std::vector<V3>& profileXZ, double y0, double y1, UvRect uv);

    std::string text() const;
    bool write(const std::string& path) const;

private:
    struct Face {
        int v[4], t[4], n[4];
        int count;
        int material;  // index into materials_, -1 for none
    };
    std::vector<std::string> materials_;
    int currentMaterial_ = -1;
    int addV(V3 p);
    int addT(double u, double v);
    int addN(V3 n);
    void quad(V3 a, V3 b, V3 c, V3 d, V3 n, UvRect uv);
    void tri(V3 a, V3 b, V3 c, V3 n, double ua, double va, double ub, double vb, double uc,
             double vc);

    std::vector<V3> v_, n_;
    std::vector<std::pair<double, double>> t_;
    struct Object {
        std::string name;
        std::vector<Face> faces;
    };
    std::vector<Object> objects_;
};

}  // namespace assetgen
