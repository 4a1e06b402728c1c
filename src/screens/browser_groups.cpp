/*
 * Converts between pixels and the layout units of three screen groups, each with its own anchor.
 * Limits known in pixels go back through groupY, so rows can be spread in their group's own units.
 */
#include "screens/browser_groups.h"

#include "data/asset_registry.h"
#include "screens/browser_controls.h"
#include "screens/carousel.h"
#include "screens/navigation_row.h"

namespace tg {

Point columnPoint(const Platform& p, double x, double y) {
    return placeOnScreen(p, COLUMN_ANCHOR, {x, y});
}

Point carouselPoint(const Platform& p, double x, double y) {
    return placeOnScreen(p, CAROUSEL_ANCHOR, {x, y});
}

Point infoPoint(const Platform& p, double x, double y) {
    return placeOnScreen(p, INFO_ANCHOR, {x, y});
}

double groupY(const Platform& p, Point anchor, double pixelY) {
    return placeInLayout(p, anchor, {0, pixelY}).y;
}

std::vector<double> columnRows(GameContext& ctx, const std::vector<double>& reference) {
    const Platform& p = ctx.platform;
    return spreadRows(reference, categoryButtonHeight(ctx), touchUnits(p),
                      groupY(p, COLUMN_ANCHOR, 0),
                      groupY(p, COLUMN_ANCHOR, navigationRowHitTop(p)));
}

// The drawn button, at two fifths of its texture's height, is first widened to its touch area in
// pixels; only that area's top returns to carousel units, where gearRows uses it as a lower limit.
double actionHitTop(GameContext& ctx) {
    const Platform& p = ctx.platform;
    const Size idle = ctx.textures.getTextureDimensions(BUTTON_IDLE_TEX).value_or(Size{});
    const Rect drawn =
        placeRect(p, CAROUSEL_ANCHOR, {ACTION_X, ACTION_Y}, {idle.width * 1.0, idle.height * 0.4});
    return groupY(p, CAROUSEL_ANCHOR, touchArea(p, drawn).top);
}

}  // namespace tg
