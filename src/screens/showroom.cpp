#include "screens/showroom.h"

#include "data/asset_registry.h"
#include "screens/browser_controls.h"
#include "screens/browser_groups.h"
#include "sim/car.h"

namespace tg {

namespace {

// The showroom: the tractor turns about the middle of its wheelbase on a
// lit pedestal, far and low enough in front of the camera that at every
// turn it stays wholly inside its window and below its name (a tractor is
// up to 33 feet long and 16 high, stacks and all).
inline constexpr Vec3 SHOWROOM_CENTRE{1.09, 27.5, -13.0};  // the pedestal's top, feet
inline constexpr double SHOWROOM_SCALE = 5.5;              // ignored by the drawing, kept as asked
inline constexpr const char* PEDESTAL_MODEL = "Menu System/Pedestal.obj";
inline constexpr const char* PEDESTAL_TEX = "Menu System/Pedestal.png";
inline constexpr double MODEL_VIEW_LEFT = 440;  // layout units
inline constexpr double MODEL_VIEW_TOP = 150;
inline constexpr double MODEL_VIEW_WIDTH = 400;  // height-scaled
inline constexpr double MODEL_VIEW_HEIGHT = 350;

// A picture fitted into a square of boxSide layout units, drawn at 0.8 of
// that, 70 below the carousel point it stands at. The picture and its card
// scale as one: a small picture keeps its size in layout units.
void drawPicture(GameContext& ctx, const std::string& texture, double boxSide, CarouselPoint at,
                 double opacity) {
    Platform& p = ctx.platform;
    std::optional<Size> declared = textureSize(ctx, texture);
    if (!declared) return;
    const double s = uiScale(p);
    Size fitted = fitIntoSquare(declared->width, declared->height, boxSide);
    const Point centre = carouselPoint(p, at.x, at.y + 70);
    p.draw().drawQuad(texture, centre.x, centre.y, fitted.width * 0.8 * s, fitted.height * 0.8 * s,
                      0, opacity);
}

}  // namespace

std::optional<Size> textureSize(GameContext& ctx, const std::string& texture) {
    return ctx.textures.getTextureDimensions(texture);
}

Size fitIntoSquare(double width, double height, double box) {
    return resizePreserveAspectRatio(width, height, box, box);
}

void drawShowroomTractor(GameContext& ctx, const TractorItem& tractor, double yawDegrees) {
    Platform& p = ctx.platform;
    // The model's origin is under its rear axle; the turn is about the
    // middle of the wheelbase, so the tractor spins in place on the pedestal.
    const double middleX = (tractor.frontWheelOffset.x + tractor.rearWheelOffset.x) / 2;
    const double middleY = (tractor.frontWheelOffset.y + tractor.rearWheelOffset.y) / 2;
    const auto [turnedX, turnedY] = rotate2D(middleX, middleY, yawDegrees);
    const RenderItem pedestal = p.draw().drawModel(PEDESTAL_MODEL, "Pedestal", PEDESTAL_TEX,
                                                   SHOWROOM_CENTRE, 1, Vec3{0, 0, 0});
    CarRenderItems items = Car::renderModels(
        p, tractor.model, tractor.mesh, tractor.texture, SHOWROOM_CENTRE.x - turnedX,
        SHOWROOM_CENTRE.y - turnedY, SHOWROOM_CENTRE.z, 0, 0, yawDegrees, SHOWROOM_SCALE,
        tractor.frontWheelOffset, tractor.rearWheelOffset, nullptr);
    // Drawn after the tractor, which hides it under its tyres.
    const RenderItem shadow = p.draw().drawModel(PEDESTAL_MODEL, "Shadow", PEDESTAL_TEX,
                                                 SHOWROOM_CENTRE, 1, Vec3{0, 0, 0});
    const Size view = scaleForUI(p, MODEL_VIEW_WIDTH, MODEL_VIEW_HEIGHT);
    const Point corner = carouselPoint(p, MODEL_VIEW_LEFT, MODEL_VIEW_TOP);
    for (RenderItem item : {pedestal, items.body, items.rearWheels, items.frontWheels, shadow}) {
        if (item >= 0)
            p.draw().confineToViewport(item, corner.x, corner.y, view.width, view.height);
    }
}

void drawIncomingPicture(GameContext& ctx, const Carousel& carousel, const std::string& texture) {
    Platform& p = ctx.platform;
    if (std::optional<Size> backdrop = textureSize(ctx, BUTTON_IDLE_TEX)) {
        const double k = uiScale(p);
        const Point centre = carouselPoint(p, CAROUSEL_REST_X, CAROUSEL_REST_Y + 70);
        p.draw().drawBackgroundQuad(BUTTON_IDLE_TEX, centre.x, centre.y, backdrop->width * k,
                                    backdrop->height * k * 2);
    }
    drawPicture(ctx, texture, 225 + 75 * carousel.itemT, carousel.itemPos, carousel.itemT);
}

void drawOutgoingPicture(GameContext& ctx, const Carousel& carousel) {
    if (carousel.oldItem.empty() || carousel.oldItemIsModel || carousel.itemT >= 1) return;
    drawPicture(ctx, carousel.oldItem, 300 - 75 * carousel.itemT, carousel.oldItemPos,
                1 - carousel.itemT);
}

}  // namespace tg
