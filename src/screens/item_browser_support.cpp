/*
 * Makes, moves and restyles the controls of the item browser and draws what its carousel shows.
 * Positions are kept in layout units; the point helpers turn them into screen positions through
 * the anchor of their group, and groupY goes the other way. A change is written into the
 * ScreenControl first and then sent on by push, in most setters only when something differs, so
 * calls repeated every frame cost little. The drawing functions near the end work from the tractor
 * or carousel state handed to them and keep none of their own.
 */
#include "screens/item_browser_support.h"

#include <map>

#include "data/asset_registry.h"
#include "data/player_record.h"
#include "screens/navigation_row.h"
#include "sim/car.h"
#include "ui/layout.h"
#include "ui/util.h"

namespace tg {

namespace {

// These two paths equal BROWSER_IDLE_TEX and BROWSER_PRESSED_TEX in item_browser.h and must change
// with them: looks set here are compared with and replaced by those.
inline constexpr const char* IDLE_TEX = "ui/RaceSelection/RaceSelectionIdle.png";
inline constexpr const char* PRESSED_TEX = "ui/RaceSelection/RaceSelectionPressed.png";
inline constexpr const char* KNOB_TEX = "ui/shop/gear_adjust_slider.png";

// The showroom: the tractor turns about the middle of its wheelbase on a
// lit pedestal, far and low enough in front of the camera that at every
// turn it stays wholly inside its window and below its name (a tractor is
// up to 33 feet long and 16 high, stacks and all).
inline constexpr Vec3 SHOWROOM_CENTRE{1.09, 27.5, -13.0};  // the pedestal's top, feet
inline constexpr double SHOWROOM_SCALE = 5.5;              // ignored by the drawing, kept as asked
inline constexpr const char* PEDESTAL_MODEL = "Menu System/Pedestal.obj";
inline constexpr const char* PEDESTAL_TEX = "Menu System/Pedestal.png";
// The window runs from 440 to 840 across, so its middle is 640, where the item's name is centred,
// and from 150 to 500 down.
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
    // A texture without a known size cannot be fitted, so nothing is drawn for it.
    std::optional<Size> declared = textureSize(ctx, texture);
    if (!declared) return;
    const double s = uiScale(p);
    // With a box of 300 the picture fits into 300 units a side and is drawn in at most 240, after
    // the factor of 0.8.
    Size fitted = fitIntoSquare(declared->width, declared->height, boxSide);
    const Point centre = carouselPoint(p, at.x, at.y + 70);
    p.draw().drawQuad(texture, centre.x, centre.y, fitted.width * 0.8 * s, fitted.height * 0.8 * s,
                      0, opacity);
}

void push(GameContext& ctx, ScreenControl& c) {
    // The setters change their field before calling this, so the update works with the new value.
    // A field changed without it would leave the shown control behind.
    c.modified = true;
    updateScreenControl(ctx, c);
}

}  // namespace

// Column, carousel and information area each have their own anchor, so a point must go through the
// helper of the group it belongs to. With another one it could drift away from its neighbours when
// the window changes shape.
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
    // Only the height is wanted, so the x passed in is a dummy and the x that comes back is
    // dropped.
    return placeInLayout(p, anchor, {0, pixelY}).y;
}

std::vector<double> columnRows(GameContext& ctx, const std::vector<double>& reference) {
    const Platform& p = ctx.platform;
    // The rows may use the space from the top of the window, pixel 0, down to where the navigation
    // row starts to take touches. Both limits are converted to the column's layout units to match
    // the rows and the button height. Callers index the result like the input, so it needs one row
    // for each one given.
    return spreadRows(reference, categoryButtonHeight(ctx), touchUnits(p),
                      groupY(p, COLUMN_ANCHOR, 0),
                      groupY(p, COLUMN_ANCHOR, navigationRowHitTop(p)));
}

double categoryButtonHeight(GameContext& ctx) {
    // The 0.4 is the vertical scale that makeCategoryControl uses; if only one of them changes,
    // the rows are spread for the wrong height.
    return ctx.textures.getTextureDimensions(IDLE_TEX).value_or(Size{}).height * 0.4;
}

double actionHitTop(GameContext& ctx) {
    const Platform& p = ctx.platform;
    const Size idle = ctx.textures.getTextureDimensions(IDLE_TEX).value_or(Size{});
    // Position and scales repeat those of makeActionControl and have to follow them. The result is
    // the top of the touch area, not of the drawn button.
    const Rect drawn =
        placeRect(p, CAROUSEL_ANCHOR, {ACTION_X, ACTION_Y}, {idle.width * 1.0, idle.height * 0.4});
    return groupY(p, CAROUSEL_ANCHOR, touchArea(p, drawn).top);
}

ScreenControl makeCategoryControl(GameContext& ctx, const std::string& name, double x, double y) {
    // The name doubles as the label, and the browser compares it with category names, so changing
    // the caption alone would need the two to be separated.
    return makeScreenControl(ctx, {.name = name,
                                   .label = name,
                                   .position = {x, y},
                                   .anchor = COLUMN_ANCHOR,
                                   .asset = IDLE_TEX,
                                   .pressedAsset = PRESSED_TEX,
                                   .isInteractive = true,
                                   .scaleX = 0.8,
                                   .scaleY = 0.4});
}

ScreenControl makeArrowControl(GameContext& ctx, const std::string& name, double x, bool mirrored) {
    // One picture serves both arrows, flipped for the one that points the other way. It starts
    // with the disabled look.
    return makeScreenControl(ctx, {.name = name,
                                   .position = {x, ARROW_Y},
                                   .anchor = CAROUSEL_ANCHOR,
                                   .asset = ARROW_DISABLED_TEX,
                                   .pressedAsset = ARROW_PRESSED_TEX,
                                   .flippedH = mirrored,
                                   .scaleX = ARROW_SCALE,
                                   .scaleY = ARROW_SCALE});
}

ScreenControl makeActionControl(GameContext& ctx, const std::string& label) {
    return makeScreenControl(ctx, {.name = ACTION_NAME,
                                   .label = label,
                                   .position = {ACTION_X, ACTION_Y},
                                   .anchor = CAROUSEL_ANCHOR,
                                   .asset = IDLE_TEX,
                                   .pressedAsset = PRESSED_TEX,
                                   .isInteractive = true,
                                   .scaleX = 1.0,
                                   .scaleY = 0.4});
}

ScreenControl makeKnobControl(GameContext& ctx, const std::string& name, double x, double y) {
    // Both looks are the same picture, so a knob does not change while it is held.
    return makeScreenControl(ctx, {.name = name,
                                   .position = {x, y},
                                   .anchor = CAROUSEL_ANCHOR,
                                   .asset = KNOB_TEX,
                                   .pressedAsset = KNOB_TEX,
                                   .isInteractive = true,
                                   .scaleX = 0.8,
                                   .scaleY = 0.8});
}

double controlX(const ScreenControl& c) {
    return c.position.x;
}

void moveControlTo(GameContext& ctx, ScreenControl& c, double x) {
    // The exact comparison is enough here: a lineup at rest has been given the very constant it is
    // compared with, so no rounding comes in.
    if (c.position.x == x) return;
    c.position.x = x;
    push(ctx, c);
}

void moveControlToY(GameContext& ctx, ScreenControl& c, double y) {
    if (c.position.y == y) return;
    // As in moveControlTo, an unchanged row never gets this far, so laying out all lineups again
    // updates only the buttons that moved.
    c.position.y = y;
    push(ctx, c);
}

void setControlAsset(GameContext& ctx, ScreenControl& c, const std::string& texture) {
    if (c.asset == texture) return;
    c.asset = texture;
    push(ctx, c);
}

bool controlAvailable(const ScreenControl& c) {
    return c.isInteractive;
}

void setCategoryAvailable(GameContext& ctx, ScreenControl& c, bool available) {
    // There is no test for a change here, and the look is replaced whatever it was, the selected
    // one included. Callers check controlAvailable first where that matters. Availability is read
    // from isInteractive, since the pressed look alone can also mean a press.
    c.isInteractive = available;
    c.asset = available ? IDLE_TEX : PRESSED_TEX;
    push(ctx, c);
}

void setArrowAvailable(GameContext& ctx, ScreenControl& c, bool available) {
    c.isInteractive = available;
    c.asset = available ? ARROW_TEX : ARROW_DISABLED_TEX;
    push(ctx, c);
}

void refreshArrow(GameContext& ctx, std::optional<ScreenControl>& arrow, bool available,
                  bool shown) {
    // An arrow in the middle of a press is left alone, so its pressed look is not cut short; a
    // later frame catches up.
    if (!arrow || arrow->ispressed) return;
    if (!shown) {
        // An empty asset marks an arrow that is already hidden, which saves a push on every frame
        // without a list.
        if (arrow->asset.empty()) return;
        arrow->isInteractive = false;
        arrow->asset.clear();
        push(ctx, *arrow);
    } else if (arrow->asset.empty() || controlAvailable(*arrow) != available) {
        // The test for an empty asset is needed as well: a hidden arrow is not interactive, so one
        // that returns as unavailable would show no difference and stay invisible.
        setArrowAvailable(ctx, *arrow, available);
    }
}

void setActionControl(GameContext& ctx, ScreenControl& c, const ActionButtonState& state) {
    // An unavailable action wears the pressed look, as unavailable category
    // buttons do, so "Selected" or "-150" does not look like a live button.
    // An action with no label and nothing to do is not drawn: an empty dark
    // bar reads as a placeholder.
    const char* look = state.available ? IDLE_TEX : (state.label.empty() ? "" : PRESSED_TEX);
    // While a press shows, the look it returns to waits in pressedAsset.
    std::string& resting = c.ispressed ? c.pressedAsset : c.asset;
    // All three are compared, because a label can change, say from one price to another, while
    // availability and look stay the same.
    if (c.label == state.label && c.isInteractive == state.available && resting == look) return;
    c.label = state.label;
    c.isInteractive = state.available;
    resting = look;
    // Only at rest does pressedAsset go back to the pressed look. During a press it holds the look
    // to return to, which was just written there.
    if (!c.ispressed) c.pressedAsset = PRESSED_TEX;
    push(ctx, c);
}

void pressControl(GameContext& ctx, ScreenControl& c) {
    c.press(ctx);
}

void tickControl(GameContext& ctx, ScreenControl& c, double delta) {
    c.update(ctx, delta);
}

std::optional<Size> textureSize(GameContext& ctx, const std::string& texture) {
    return ctx.textures.getTextureDimensions(texture);
}

Size fitIntoSquare(double width, double height, double box) {
    // Both limits are the same, so the longer side decides: 400 by 200 in a box of 300 becomes 300
    // by 150.
    return resizePreserveAspectRatio(width, height, box, box);
}

void drawShowroomTractor(GameContext& ctx, const TractorItem& tractor, double yawDegrees) {
    Platform& p = ctx.platform;
    // The model's origin is under its rear axle; the turn is about the
    // middle of the wheelbase, so the tractor spins in place on the pedestal.
    const double middleX = (tractor.frontWheelOffset.x + tractor.rearWheelOffset.x) / 2;
    const double middleY = (tractor.frontWheelOffset.y + tractor.rearWheelOffset.y) / 2;
    // The turned middle is subtracted from the centre to find the model's origin. With the rear
    // axle at 0 and the front at y 8 the middle is 4: at 0 degrees the origin stands at 27.5 - 4 =
    // 23.5, at 180 degrees at 31.5, and the middle stays at 27.5 both times.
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
    // Size and corner are both converted from layout units, so the window keeps its place among
    // the other carousel parts. All five models share it.
    const Size view = scaleForUI(p, MODEL_VIEW_WIDTH, MODEL_VIEW_HEIGHT);
    const Point corner = carouselPoint(p, MODEL_VIEW_LEFT, MODEL_VIEW_TOP);
    for (RenderItem item : {pedestal, items.body, items.rearWheels, items.frontWheels, shadow}) {
        // A negative handle stands for nothing to confine and is passed over.
        if (item >= 0)
            p.draw().confineToViewport(item, corner.x, corner.y, view.width, view.height);
    }
}

void drawIncomingPicture(GameContext& ctx, const Carousel& carousel, const std::string& texture) {
    Platform& p = ctx.platform;
    // The card is the button picture at twice its height. It stays at the resting place and does
    // not follow the moving picture.
    if (std::optional<Size> backdrop = textureSize(ctx, IDLE_TEX)) {
        const double k = uiScale(p);
        const Point centre = carouselPoint(p, CAROUSEL_REST_X, CAROUSEL_REST_Y + 70);
        p.draw().drawBackgroundQuad(IDLE_TEX, centre.x, centre.y, backdrop->width * k,
                                    backdrop->height * k * 2);
    }
    // As itemT goes from 0 to 1 the box grows from 225 to 300 and the picture fades in. Halfway it
    // is 262.5 at half opacity, the same as the outgoing one, so the two cross over evenly.
    drawPicture(ctx, texture, 225 + 75 * carousel.itemT, carousel.itemPos, carousel.itemT);
}

void drawOutgoingPicture(GameContext& ctx, const Carousel& carousel) {
    // A leaving tractor is a model and not a texture, so it cannot be drawn here. At itemT 1 the
    // old picture would be fully transparent anyway.
    if (carousel.oldItem.empty() || carousel.oldItemIsModel || carousel.itemT >= 1) return;
    drawPicture(ctx, carousel.oldItem, 300 - 75 * carousel.itemT, carousel.oldItemPos,
                1 - carousel.itemT);
}

std::vector<std::string> sortedByPrice(const std::string& category,
                                       std::vector<std::string> names) {
    std::map<std::string, double> prices;
    for (const std::string& n : names) {
        const Item* item = catalogue().find(category, n);
        // A name the catalogue does not know counts as price 0 and is not dropped. The map holds
        // each name once, so duplicates in the input merge.
        prices[n] = item != nullptr ? item->price : 0;
    }
    return orderedKeysByPrice(prices);
}

}  // namespace tg
