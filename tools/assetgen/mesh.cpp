/*
 * Collects flat-shaded triangles and quads in memory and prints them as OBJ text. Solids are cut
 * into faces that go through quad or tri, which append positions, texture coordinates and a normal
 * to shared lists and store the indices in the newest object. The current object and material are
 * sticky, so set them before adding the shapes they should cover. Nothing reaches disk until write
 * saves what text builds, and text changes nothing, so shapes can still be added afterwards.
 */
#include "mesh.h"

#include <cmath>
#include <cstdio>
#include <fstream>

namespace assetgen {

namespace {
constexpr double kPi = 3.14159265358979323846;
V3 sub(V3 a, V3 b) {
    return V3{a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 cross(V3 a, V3 b) {
    return V3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A vector of zero length has no direction, so straight up is returned instead of dividing by
// zero. wallQuad gets this when a and b stand on the same spot in plan.
V3 norm(V3 a) {
    double l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return l > 0 ? V3{a.x / l, a.y / l, a.z / l} : V3{0, 0, 1};
}
}  // namespace

// Using one name twice makes two separate groups. The current material carries over into the new
// one.
void ObjBuilder::object(const std::string& name) {
    objects_.push_back(Object{name, {}});
}

// A path seen before gets its old index back: A, B, A leaves two entries and ends on index 0.
// Faces store the index, so entries must not be reordered or removed.
void ObjBuilder::material(const std::string& texturePath) {
    for (std::size_t i = 0; i < materials_.size(); ++i)
        if (materials_[i] == texturePath) {
            currentMaterial_ = static_cast<int>(i);
            return;
        }
    materials_.push_back(texturePath);
    currentMaterial_ = static_cast<int>(materials_.size()) - 1;
}

// OBJ counts from 1, so the size after the push is the new entry's index: the first point returns
// 1. addT and addN follow the same rule.
int ObjBuilder::addV(V3 p) {
    v_.push_back(p);
    return static_cast<int>(v_.size());
}
int ObjBuilder::addT(double u, double v) {
    t_.push_back({u, v});
    return static_cast<int>(t_.size());
}
int ObjBuilder::addN(V3 n) {
    n_.push_back(n);
    return static_cast<int>(n_.size());
}

// Corners a, b, c, d get the region's lower left, lower right, upper right and upper left, so
// argument order decides how the picture stands as well as the winding. n is stored as given, not
// normalised.
void ObjBuilder::quad(V3 a, V3 b, V3 c, V3 d, V3 n, UvRect uv) {
    // A shape may come before the first object call; back() on an empty list would be undefined.
    if (objects_.empty()) object("default");
    Face f{};
    f.count = 4;
    f.material = currentMaterial_;
    int ni = addN(n);
    V3 p[4] = {a, b, c, d};
    double us[4] = {uv.u0, uv.u1, uv.u1, uv.u0};
    double vs[4] = {uv.v1, uv.v1, uv.v0, uv.v0};
    // Corners are added anew for each face, so neighbours keep their own normals and texture
    // coordinates along a common edge.
    for (int i = 0; i < 4; ++i) {
        f.v[i] = addV(p[i]);
        f.t[i] = addT(us[i], vs[i]);
        f.n[i] = ni;
    }
    objects_.back().faces.push_back(f);
}

void ObjBuilder::tri(V3 a, V3 b, V3 c, V3 n, double ua, double va, double ub, double vb, double uc,
                     double vc) {
    if (objects_.empty()) object("default");
    Face f{};
    f.count = 3;
    f.material = currentMaterial_;
    int ni = addN(n);
    f.v[0] = addV(a), f.v[1] = addV(b), f.v[2] = addV(c);
    f.t[0] = addT(ua, va), f.t[1] = addT(ub, vb), f.t[2] = addT(uc, vc);
    f.n[0] = f.n[1] = f.n[2] = ni;
    objects_.back().faces.push_back(f);
}

// Sizes should be positive: one negative component swaps that pair of sides and turns the winding
// against the normals. The side faces start at their lower left corner seen from outside, which
// keeps the picture upright.
void ObjBuilder::box(V3 c, V3 s, UvRect uv) {
    double x0 = c.x - s.x / 2, x1 = c.x + s.x / 2;
    double y0 = c.y - s.y / 2, y1 = c.y + s.y / 2;
    double z0 = c.z - s.z / 2, z1 = c.z + s.z / 2;
    // Counter-clockwise seen from outside.
    quad({x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {0, 0, 1}, uv);   // top
    quad({x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0}, {0, 0, -1}, uv);  // bottom
    quad({x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, {0, -1, 0}, uv);  // -y
    quad({x1, y1, z0}, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {0, 1, 0}, uv);   // +y
    quad({x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {-1, 0, 0}, uv);  // -x
    quad({x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {1, 0, 0}, uv);   // +x
}

void ObjBuilder::cylinderX(V3 c, double r, double w, int seg, UvRect side, UvRect cap) {
    double xa = c.x - w / 2, xb = c.x + w / 2;
    for (int i = 0; i < seg; ++i) {
        double a0 = 2 * kPi * i / seg, a1 = 2 * kPi * (i + 1) / seg;
        V3 p0{0, std::cos(a0) * r, std::sin(a0) * r}, p1{0, std::cos(a1) * r, std::sin(a1) * r};
        // One normal at the middle angle keeps the facet flat: with 4 segments the first spans 0
        // to 90 degrees and points to 45.
        V3 n{0, std::cos((a0 + a1) / 2), std::sin((a0 + a1) / 2)};
        // The product is worked out in double before dividing by seg. Bracketing i / seg would
        // divide integers and give 0.
        UvRect strip{side.u0 + (side.u1 - side.u0) * i / seg, side.v0,
                     side.u0 + (side.u1 - side.u0) * (i + 1) / seg, side.v1};
        quad({xb, c.y + p0.y, c.z + p0.z}, {xb, c.y + p1.y, c.z + p1.z},
             {xa, c.y + p1.y, c.z + p1.z}, {xa, c.y + p0.y, c.z + p0.z}, n, strip);
        double cu = (cap.u0 + cap.u1) / 2, cv = (cap.v0 + cap.v1) / 2;
        double ru = (cap.u1 - cap.u0) / 2, rv = (cap.v1 - cap.v0) / 2;
        tri({xb, c.y, c.z}, {xb, c.y + p0.y, c.z + p0.z}, {xb, c.y + p1.y, c.z + p1.z}, {1, 0, 0},
            cu, cv, cu + std::cos(a0) * ru, cv + std::sin(a0) * rv, cu + std::cos(a1) * ru,
            cv + std::sin(a1) * rv);
        tri({xa, c.y, c.z}, {xa, c.y + p1.y, c.z + p1.z}, {xa, c.y + p0.y, c.z + p0.z}, {-1, 0, 0},
            cu, cv, cu + std::cos(a1) * ru, cv + std::sin(a1) * rv, cu + std::cos(a0) * ru,
            cv + std::sin(a0) * rv);
    }
}

// Unlike box and cylinderX, c is the middle of the base here, not of the solid, and the bottom is
// left open.
void ObjBuilder::cylinderZ(V3 c, double r, double h, int seg, UvRect side, UvRect cap) {
    double za = c.z, zb = c.z + h;
    for (int i = 0; i < seg; ++i) {
        double a0 = 2 * kPi * i / seg, a1 = 2 * kPi * (i + 1) / seg;
        V3 p0{std::cos(a0) * r, std::sin(a0) * r, 0}, p1{std::cos(a1) * r, std::sin(a1) * r, 0};
        V3 n{std::cos((a0 + a1) / 2), std::sin((a0 + a1) / 2), 0};
        UvRect strip{side.u0 + (side.u1 - side.u0) * i / seg, side.v0,
                     side.u0 + (side.u1 - side.u0) * (i + 1) / seg, side.v1};
        quad({c.x + p0.x, c.y + p0.y, za}, {c.x + p1.x, c.y + p1.y, za},
             {c.x + p1.x, c.y + p1.y, zb}, {c.x + p0.x, c.y + p0.y, zb}, n, strip);
        // Each wedge shows the same slice of the cap region, from its middle to its right edge, so
        // a picture is repeated around the axis rather than laid across it.
        double cu = (cap.u0 + cap.u1) / 2, cv = (cap.v0 + cap.v1) / 2;
        tri({c.x, c.y, zb}, {c.x + p0.x, c.y + p0.y, zb}, {c.x + p1.x, c.y + p1.y, zb}, {0, 0, 1},
            cu, cv, cap.u1, cap.v0, cap.u1, cap.v1);
    }
}

void ObjBuilder::disc(V3 c, double r, int seg, UvRect uv) {
    // For a region from 0 to 0.5 the centre and half size are both 0.25, so the rim reaches u 0.5
    // at angle 0 and v 0 at 90 degrees.
    const double cu = (uv.u0 + uv.u1) / 2, cv = (uv.v0 + uv.v1) / 2;
    const double hu = (uv.u1 - uv.u0) / 2, hv = (uv.v1 - uv.v0) / 2;
    for (int i = 0; i < seg; ++i) {
        double a0 = 2 * kPi * i / seg, a1 = 2 * kPi * (i + 1) / seg;
        double c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
        // Image v runs down while model y runs away from a viewer above.
        tri(c, {c.x + c0 * r, c.y + s0 * r, c.z}, {c.x + c1 * r, c.y + s1 * r, c.z}, {0, 0, 1}, cu,
            cv, cu + c0 * hu, cv - s0 * hv, cu + c1 * hu, cv - s1 * hv);
    }
}

void ObjBuilder::groundQuad(double x0, double y0, double x1, double y1, double z, UvRect uv,
                            double ru, double rv) {
    // Repeats stretch the region from its u0, v0 corner. In a shared texture a repeat above 1 runs
    // into the neighbours: 0 to 0.5 repeated twice ends at 1.
    UvRect r{uv.u0, uv.v0, uv.u0 + (uv.u1 - uv.u0) * ru, uv.v0 + (uv.v1 - uv.v0) * rv};
    quad({x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}, {0, 0, 1}, r);
}

void ObjBuilder::wallQuad(V3 a, V3 b, double h, UvRect uv, bool plus) {
    // For a wall from (0,0,0) to (10,0,0) the cross product is (0,-10,0), so the normal is -y.
    V3 n = norm(cross(sub(b, a), V3{0, 0, 1}));
    if (plus) {
        quad(a, b, {b.x, b.y, b.z + h}, {a.x, a.y, a.z + h}, n, uv);
    } else {
        // Swapping the ends along with the normal keeps the winding in step and lets the picture
        // read left to right from the other side.
        quad(b, a, {a.x, a.y, a.z + h}, {b.x, b.y, b.z + h}, V3{-n.x, -n.y, -n.z}, uv);
    }
}

void ObjBuilder::sphere(V3 c, double r, int rings, int seg, UvRect uv, bool inward) {
    for (int i = 0; i < rings; ++i) {
        // Rings climb from the bottom pole to the top. With 12 rings the first spans -90 to -75
        // degrees and takes the lowest twelfth of the image. Quads at the poles have two corners
        // in one place.
        double t0 = kPi * i / rings - kPi / 2, t1 = kPi * (i + 1) / rings - kPi / 2;
        for (int j = 0; j < seg; ++j) {
            double p0 = 2 * kPi * j / seg, p1 = 2 * kPi * (j + 1) / seg;
            auto at = [&](double t, double p) {
                return V3{c.x + r * std::cos(t) * std::cos(p), c.y + r * std::cos(t) * std::sin(p),
                          c.z + r * std::sin(t)};
            };
            V3 a = at(t0, p0), b = at(t0, p1), cc = at(t1, p1), d = at(t1, p0);
            V3 mid = norm(sub(at((t0 + t1) / 2, (p0 + p1) / 2), c));
            UvRect cell{
                uv.u0 + (uv.u1 - uv.u0) * j / seg, uv.v1 - (uv.v1 - uv.v0) * (i + 1) / rings,
                uv.u0 + (uv.u1 - uv.u0) * (j + 1) / seg, uv.v1 - (uv.v1 - uv.v0) * i / rings};
            // Reversing the corners turns the winding inwards; swapping u0 and u1 cancels the
            // effect on the texture, so each point keeps the coordinates it has on the outward
            // sphere.
            if (inward)
                quad(b, a, d, cc, V3{-mid.x, -mid.y, -mid.z},
                     UvRect{cell.u1, cell.v0, cell.u0, cell.v1});
            else
                quad(a, b, cc, d, mid, cell);
        }
    }
}

void ObjBuilder::prismX(const std::vector<V3>& prof, double y0, double y1, UvRect uv) {
    // prof holds (x, _, z) points of a convex outline, counter-clockwise seen from -y.
    if (prof.size() < 3) return;
    double minX = prof[0].x, maxX = prof[0].x, minZ = prof[0].z, maxZ = prof[0].z;
    for (const V3& p : prof) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
    }
    auto u = [&](double x) {
        // The small floor avoids dividing by zero when the outline has no extent along an axis.
        return uv.u0 + (uv.u1 - uv.u0) * (x - minX) / std::max(1e-9, maxX - minX);
    };
    auto v = [&](double z) {
        return uv.v1 - (uv.v1 - uv.v0) * (z - minZ) / std::max(1e-9, maxZ - minZ);
    };
    // The fan from the first point covers the outline correctly because it is convex. The far end
    // swaps b and c so that it faces +y, which needs y0 below y1.
    for (std::size_t i = 1; i + 1 < prof.size(); ++i) {
        const V3 &a = prof[0], &b = prof[i], &c = prof[i + 1];
        tri({a.x, y0, a.z}, {b.x, y0, b.z}, {c.x, y0, c.z}, {0, -1, 0}, u(a.x), v(a.z), u(b.x),
            v(b.z), u(c.x), v(c.z));
        tri({a.x, y1, a.z}, {c.x, y1, c.z}, {b.x, y1, b.z}, {0, 1, 0}, u(a.x), v(a.z), u(c.x),
            v(c.z), u(b.x), v(b.z));
    }
    for (std::size_t i = 0; i < prof.size(); ++i) {
        const V3& a = prof[i];
        const V3& b = prof[(i + 1) % prof.size()];
        // The edge direction turned a quarter turn outwards. From (35, 36) to (0, 58) it gives
        // (22, 0, 35), or about (0.53, 0, 0.85) at unit length: a roof slope facing up and out.
        V3 n = norm(V3{b.z - a.z, 0, -(b.x - a.x)});
        quad({a.x, y0, a.z}, {a.x, y1, a.z}, {b.x, y1, b.z}, {b.x, y0, b.z}, n, uv);
    }
}

// Indices count through the whole file, not per object, so the shared lists can all be written
// before the first group.
std::string ObjBuilder::text() const {
    std::string out = "# Tillgrove asset pack, generated\n";
    char line[160];
    for (const V3& p : v_) {
        std::snprintf(line, sizeof line, "v %.4f %.4f %.4f\n", p.x, p.y, p.z);
        out += line;
    }
    for (const auto& t : t_) {
        // Regions are given in image space (v down); OBJ counts v up.
        std::snprintf(line, sizeof line, "vt %.4f %.4f\n", t.first, 1.0 - t.second);
        out += line;
    }
    for (const V3& n : n_) {
        std::snprintf(line, sizeof line, "vn %.4f %.4f %.4f\n", n.x, n.y, n.z);
        out += line;
    }
    for (const Object& o : objects_) {
        out += "o " + o.name + "\n";
        // Starting over for each object repeats usemtl in every group that has a material, even if
        // the previous group used the same one. Faces with -1 write none.
        int material = -1;
        for (const Face& f : o.faces) {
            if (f.material != material && f.material >= 0) {
                out += "usemtl " + materials_[static_cast<std::size_t>(f.material)] + "\n";
            }
            material = f.material;
            out += "f";
            for (int i = 0; i < f.count; ++i) {
                std::snprintf(line, sizeof line, " %d/%d/%d", f.v[i], f.t[i], f.n[i]);
                out += line;
            }
            out += "\n";
        }
    }
    return out;
}

bool ObjBuilder::write(const std::string& path) const {
    // Binary mode keeps line ends as a bare newline on Windows too. An existing file is replaced,
    // but a missing folder is not created and gives false.
    std::ofstream f(path, std::ios::binary);
    if (!f) return false;
    f << text();
    return static_cast<bool>(f);
}

}  // namespace assetgen
