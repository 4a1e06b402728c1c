#pragma once

// The 3D pieces of the pack and the textures painted for them.

#include <string>

#include "canvas.h"
#include "mesh.h"
#include "painters.h"

namespace assetgen {

// The game draws every tractor, sled and roller piece at this uniform scale,
// so their geometry is modelled at world size divided by it.
inline constexpr double PIECE_SCALE = 1.7;

struct TractorLook {
    std::string name;
    Rgba paint;
    Rgba trim;
    Rgba rim;
    double hoodLength = 1.0;  // relative
    double cabHeight = 1.0;   // relative
    int stacks = 1;
    bool frontWeights = true;
    // World feet, as the game offsets the wheels from the model's origin, which
    // is on the ground under the rear axle.
    V3 frontWheel{0, -19.0, 2.5};
    V3 rearWheel{0, 0, 4.5};
    V3 exhaust{1.3, 0.5, 15.5};
};

ObjBuilder tractorModel(const TractorLook& look);
// The showroom's turntable ("Pedestal", feet, its top at z 0) and the soft
// shadow a tractor casts on it ("Shadow").
ObjBuilder pedestalModel();
Canvas pedestalTexture(int size);
inline constexpr double PEDESTAL_RADIUS = 16.5;  // feet
Canvas tractorTexture(const Fonts& f, const TractorLook& look, int size);

ObjBuilder sledModel();
ObjBuilder weightModel();
Canvas sledTexture(const Fonts& f, int size);
ObjBuilder rollerModel();
Canvas rollerTexture(int size);

ObjBuilder trackModel();
Canvas trackTexture(int size);
ObjBuilder sponsorsModel();
Canvas sponsorsTexture(const Fonts& f, int width, int height);
ObjBuilder barnModel();
Canvas barnTexture(const Fonts& f, int size);
ObjBuilder skyboxModel();
Canvas cloudsTexture(int width, int height);

}  // namespace assetgen
