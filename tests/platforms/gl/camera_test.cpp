#include <gtest/gtest.h>

#include <cmath>

#include "gl/gl_math.h"

namespace tg {
namespace {

constexpr float CLOSE = 1e-5f;  // float rounding of sines and cosines

void expectNear(V3f a, V3f b, const char* what) {
    EXPECT_NEAR(a.x, b.x, CLOSE) << what;
    EXPECT_NEAR(a.y, b.y, CLOSE) << what;
    EXPECT_NEAR(a.z, b.z, CLOSE) << what;
}

// The game's two camera angles: tilt from straight down, turn about z.
TEST(Camera, AnglesLookWhereTheGameExpects) {
    struct Case {
        double down, around;
        V3f forward;
        const char* what;
    };
    const float s60 = static_cast<float>(std::sqrt(3.0) / 2);
    const Case cases[] = {
        {0, 0, {0, 0, -1}, "straight down"},
        {90, 0, {0, 1, 0}, "along the track at the horizon"},
        {60, 0, {0, s60, -0.5f}, "down the track from behind"},
        {60, 270, {s60, 0, -0.5f}, "across the track from the left side"},
        {75,
         0,
         {0, static_cast<float>(std::sin(75 * DEGREES_TO_RADIANS)),
          static_cast<float>(-std::cos(75 * DEGREES_TO_RADIANS))},
         "the menu camera"},
    };
    for (const Case& c : cases) {
        CameraBasis b = cameraBasis(c.down, c.around);
        expectNear(b.forward, c.forward, c.what);
        // A right-handed, upright, orthonormal frame.
        EXPECT_NEAR(dot(b.forward, b.up), 0, CLOSE) << c.what;
        EXPECT_NEAR(length(b.right), 1, CLOSE) << c.what;
        EXPECT_GE(b.up.z, -CLOSE) << c.what;
    }
    // From behind, +x is on the right of the screen.
    expectNear(cameraBasis(60, 0).right, {1, 0, 0}, "right from behind");
}

TEST(Camera, ThePointLookedAtIsInTheMiddleOfTheView) {
    const V3f eye{5, -100, 70};
    const CameraBasis b = cameraBasis(60, 0);
    const Mat4 vp = perspective(60, 1280.0 / 768.0, 2, 20000) * viewMatrix(eye, b);
    const V3f ahead = eye + b.forward * 50.0f;
    const float x =
        vp.at(0, 0) * ahead.x + vp.at(0, 1) * ahead.y + vp.at(0, 2) * ahead.z + vp.at(0, 3);
    const float y =
        vp.at(1, 0) * ahead.x + vp.at(1, 1) * ahead.y + vp.at(1, 2) * ahead.z + vp.at(1, 3);
    const float w =
        vp.at(3, 0) * ahead.x + vp.at(3, 1) * ahead.y + vp.at(3, 2) * ahead.z + vp.at(3, 3);
    EXPECT_NEAR(x / w, 0, 1e-4);
    EXPECT_NEAR(y / w, 0, 1e-4);
    EXPECT_NEAR(w, 50, 1e-3);
}

// The game turns a body by -angle and moves its wheel offsets by rotate2D
// of +angle; the two must agree, or the wheels leave the body.
TEST(ModelTurns, AboutZClockwiseSoWheelsStayOnTheBody) {
    for (double angle : {0.0, 37.0, 90.0, 180.0, 271.0}) {
        const V3f offset{0.5f, -11, 2.5f};
        const double r = angle * DEGREES_TO_RADIANS;
        const V3f moved{static_cast<float>(offset.x * std::cos(r) - offset.y * std::sin(r)),
                        static_cast<float>(offset.x * std::sin(r) + offset.y * std::cos(r)),
                        offset.z};
        const V3f turned = transformPoint(rotationXYZ(0, 0, -angle), offset);
        EXPECT_NEAR(turned.x, moved.x, 1e-4) << angle;
        EXPECT_NEAR(turned.y, moved.y, 1e-4) << angle;
        EXPECT_NEAR(turned.z, moved.z, 1e-4) << angle;
    }
    // A wheelie turns the nose (towards -y in the model) up.
    EXPECT_GT(transformPoint(rotationXYZ(-25, 0, 0), {0, -11, 0}).z, 4.6f);
}

}  // namespace
}  // namespace tg
