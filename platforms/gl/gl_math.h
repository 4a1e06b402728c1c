#pragma once

// Small column-major 4x4 matrix helpers for the renderer (GL's layout).

#include <array>
#include <cmath>

namespace tg {

struct V3f {
    float x = 0, y = 0, z = 0;
};

inline V3f operator+(V3f a, V3f b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline V3f operator-(V3f a, V3f b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline V3f operator*(V3f a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline float dot(V3f a, V3f b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline V3f cross(V3f a, V3f b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(V3f a) {
    return std::sqrt(dot(a, a));
}
inline V3f normalized(V3f a) {
    float l = length(a);
    return l > 1e-12f ? a * (1.0f / l) : V3f{0, 0, 1};
}

struct Mat4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float& at(int row, int col) { return m[static_cast<std::size_t>(col * 4 + row)]; }
    float at(int row, int col) const { return m[static_cast<std::size_t>(col * 4 + row)]; }
};

inline Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.at(row, k) * b.at(k, col);
            r.at(row, col) = s;
        }
    return r;
}

inline V3f transformPoint(const Mat4& a, V3f p) {
    return {a.at(0, 0) * p.x + a.at(0, 1) * p.y + a.at(0, 2) * p.z + a.at(0, 3),
            a.at(1, 0) * p.x + a.at(1, 1) * p.y + a.at(1, 2) * p.z + a.at(1, 3),
            a.at(2, 0) * p.x + a.at(2, 1) * p.y + a.at(2, 2) * p.z + a.at(2, 3)};
}

inline Mat4 translation(V3f t) {
    Mat4 r;
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = t.z;
    return r;
}

inline Mat4 scaling(float s) {
    Mat4 r;
    r.at(0, 0) = r.at(1, 1) = r.at(2, 2) = s;
    return r;
}

inline constexpr double DEGREES_TO_RADIANS = 3.14159265358979323846 / 180.0;

// Rotation about one axis (0 x, 1 y, 2 z) by degrees, right-handed.
inline Mat4 rotationAbout(int axis, double degrees) {
    const float c = static_cast<float>(std::cos(degrees * DEGREES_TO_RADIANS));
    const float s = static_cast<float>(std::sin(degrees * DEGREES_TO_RADIANS));
    Mat4 r;
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;
    r.at(a, a) = c;
    r.at(a, b) = -s;
    r.at(b, a) = s;
    r.at(b, b) = c;
    return r;
}

// The game's model turns: about x, then y, then z. A turn about z is
// clockwise seen from above, the opposite of the game's rotate2D, which is why
// the game turns a body by -angle and its wheel offsets by +angle.
inline Mat4 rotationXYZ(double xDegrees, double yDegrees, double zDegrees) {
    return rotationAbout(2, -zDegrees) * rotationAbout(1, yDegrees) * rotationAbout(0, xDegrees);
}

inline Mat4 perspective(double fovYDegrees, double aspect, double nearPlane, double farPlane) {
    const float f = static_cast<float>(1.0 / std::tan(fovYDegrees * DEGREES_TO_RADIANS / 2));
    Mat4 r;
    r.at(0, 0) = f / static_cast<float>(aspect);
    r.at(1, 1) = f;
    r.at(2, 2) = static_cast<float>((farPlane + nearPlane) / (nearPlane - farPlane));
    r.at(2, 3) = static_cast<float>(2 * farPlane * nearPlane / (nearPlane - farPlane));
    r.at(3, 2) = -1;
    r.at(3, 3) = 0;
    return r;
}

// The game's camera: angleDown tilts the view from straight down (0) towards
// the horizon (90); angleAround turns it anticlockwise about the vertical z,
// so (60, 0) looks along +y and (60, 270) along +x.
struct CameraBasis {
    V3f forward, up, right;
};

inline CameraBasis cameraBasis(double angleDown, double angleAround) {
    const double d = angleDown * DEGREES_TO_RADIANS, a = angleAround * DEGREES_TO_RADIANS;
    CameraBasis b;
    b.forward = {static_cast<float>(-std::sin(a) * std::sin(d)),
                 static_cast<float>(std::cos(a) * std::sin(d)), static_cast<float>(-std::cos(d))};
    b.up = {static_cast<float>(-std::sin(a) * std::cos(d)),
            static_cast<float>(std::cos(a) * std::cos(d)), static_cast<float>(std::sin(d))};
    b.right = cross(b.forward, b.up);
    return b;
}

inline Mat4 viewMatrix(V3f eye, const CameraBasis& b) {
    Mat4 r;
    const V3f rows[3] = {b.right, b.up, b.forward * -1.0f};
    for (int i = 0; i < 3; ++i) {
        r.at(i, 0) = rows[i].x;
        r.at(i, 1) = rows[i].y;
        r.at(i, 2) = rows[i].z;
        r.at(i, 3) = -dot(rows[i], eye);
    }
    return r;
}

}  // namespace tg
