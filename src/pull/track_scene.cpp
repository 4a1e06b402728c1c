/*
 * Places the camera and the sled's weight box, and draws the pull screen from the state of the
 * run. renderScene sets camera, light and projection first, then draws the surroundings, the
 * player's rig and the ghost. raceCamera and weightBoxOffset are pure functions of the distance,
 * so the picture follows the run without any animation state of its own.
 */
#include "pull/track_scene.h"

#include <algorithm>

#include "data/player_record.h"
#include "pull/race.h"

namespace tg {

CameraPlacement raceCamera(double distance, bool inReplay) {
    CameraPlacement camera;
    if (inReplay) {
        camera.position = {-40, -10 + distance, 40};
        camera.angleDown = 60;
        camera.angleAround = 270;
        return camera;
    }
    // The camera gains on the tractor and sinks by the same amount, up to 15 units at distance 75.
    // At 50 the zoom is 10, which puts it at y -40 and height 60; from 75 on it trails by 85 at
    // height 55.
    const double zoom = std::min(distance * 0.2, 15.0);
    camera.position = {5, -100 + distance + zoom, 70 - zoom};
    camera.angleDown = 60;
    camera.angleAround = 0;
    return camera;
}

// The cap holds the box at -23 once 140 feet are passed; at 70 feet t is 0.5 and the offset -30.5.
double weightBoxOffset(double distanceFeet) {
    const double t = std::min(distanceFeet / 140, 1.0);
    return -38 + 15 * t;
}

}  // namespace tg

// --- the pull screen's scene ---------------------------------------------------------

namespace tg {

namespace {

inline constexpr Color WHITE{1, 1, 1, 1};

}  // namespace

void Race::renderScene() {
    Platform& platform = ctx_.platform;
    // The car counts in feet and the scene in world units; camera and models need the scaled
    // value.
    const double distance = run_.car->distance * trackDistanceScale;

    const CameraPlacement camera = raceCamera(distance, run_.replayPlaying());
    platform.draw().setCamera(camera.position, camera.angleDown, camera.angleAround);
    platform.draw().setGlobalLight(Vec3{0, -1, 1}, WHITE, WHITE, WHITE);
    // trackModelIndex counts from 1 and the tables from 0. It must be at least 1, as 0 would wrap
    // to a huge unsigned index.
    const std::size_t track = static_cast<std::size_t>(trackModelIndex - 1);
    platform.draw().setProjection(2.0, trackModelCameraFar[track], 60);

    const RenderItem trackItem =
        platform.draw().drawWholeModel(trackModels[track], "", Vec3{0, -90, 0}, 1, Vec3{});
    platform.draw().setItemFog(trackItem, false);
    platform.draw().setItemPointLights(trackItem, false);
    platform.draw().setItemNodeCulling(trackItem, true);

    // Centred on the camera, the sky travels with it, so the view never gets closer to its sides.
    const RenderItem sky =
        platform.draw().drawWholeModel("race/Track/Skybox.bai", "", camera.position, 1, Vec3{});
    platform.draw().setItemFog(sky, false);
    platform.draw().setItemDirectionalLight(sky, false);

    platform.draw().drawWholeModel("Dirt Roller/Roller.obj", "Dirt Roller/RollerUV.jpg",
                                   Vec3{run_.rollerX, 550, 6}, RACE_CAR_SCALE, Vec3{});

    renderRig(*run_.car, LANE_CENTRE_X, sledWheelRotation, 1.0);
    renderGhost();
}

// Draws a tractor with its sled, all placed from the one scaled distance so that the parts move
// together. The item handles are collected because opacity is set per item after drawing.
void Race::renderRig(const Car& car, double laneX, double sledWheels, double opacity) {
    Platform& platform = ctx_.platform;
    const double distance = car.distance * trackDistanceScale;
    const double x = laneX + car.x;
    std::vector<RenderItem> items;
    // The tractor's origin is under its rear axle, which runs behind the
    // distance point: the tractor stands where the sled's chain reaches it.
    const CarRenderItems tractor =
        car.render(platform, x, distance - DISTANCE_POINT_AHEAD_OF_REAR_AXLE, 0);
    items.insert(items.end(), {tractor.body, tractor.frontWheels, tractor.rearWheels});

    const std::string sled = "Sled/Sled.obj";
    const std::string sledTexture = "Sled/SledUVs.jpg";
    Draw& draw = platform.draw();
    // Body and wheels sit at fixed offsets behind the distance point, and both wheel models turn
    // by the same angle.
    items.push_back(draw.drawModel(sled, "Sled:SledBody", sledTexture, Vec3{x, distance - 33, 0.6},
                                   RACE_CAR_SCALE, Vec3{}));
    items.push_back(draw.drawModel(sled, "Wheel001", sledTexture, Vec3{x, distance - 40, 2.6},
                                   RACE_CAR_SCALE, Vec3{sledWheels, 0, 0}));
    items.push_back(draw.drawModel(sled, "Wheel002", sledTexture, Vec3{x, distance - 34, 2.6},
                                   RACE_CAR_SCALE, Vec3{sledWheels, 0, 0}));
    // weightBoxOffset takes the unscaled feet, unlike the y it is added to. Against the sled body
    // at -33 the box moves from 5 units behind its origin to 10 ahead.
    items.push_back(draw.drawWholeModel("Sled/Weight.obj", sledTexture,
                                        Vec3{x, distance + weightBoxOffset(car.distance), 6},
                                        RACE_CAR_SCALE, Vec3{}));
    if (opacity < 1)
        for (RenderItem item : items) draw.setItemOpacity(item, opacity);
}

}  // namespace tg
