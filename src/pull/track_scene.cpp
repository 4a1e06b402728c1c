#include "pull/track_scene.h"

#include <algorithm>

namespace tg {

CameraPlacement raceCamera(double distance, bool inReplay) {
    CameraPlacement camera;
    if (inReplay) {
        camera.position = {-40, -10 + distance, 40};
        camera.angleDown = 60;
        camera.angleAround = 270;
        return camera;
    }
    const double zoom = std::min(distance * 0.2, 15.0);
    camera.position = {5, -100 + distance + zoom, 70 - zoom};
    camera.angleDown = 60;
    camera.angleAround = 0;
    return camera;
}

double weightBoxOffset(double distanceFeet) {
    const double t = std::min(distanceFeet / 140, 1.0);
    return -38 + 15 * t;
}

}  // namespace tg
