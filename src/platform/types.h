#pragma once

// Plain values every platform interface speaks in.
//
// Units: 2D positions and sizes are viewport pixels (origin top left, y down);
// 3D positions are world units (feet), 3D rotations degrees, 2D rotations
// radians. Colours are 0..1 unless a comment says otherwise.

namespace tg {

struct Vec3 {
    double x = 0;
    double y = 0;
    double z = 0;
};

struct Color {
    double r = 1;
    double g = 1;
    double b = 1;
    double a = 1;
};

struct Size {
    double width = 0;
    double height = 0;
};

using RenderItem = int;   // a drawn 3D piece of the current frame; -1 none
using EmitterId = int;    // -1 none
using SoundHandle = int;  // -1 none
using PointLightId = int;

}  // namespace tg
