/*
 * Builds the buttons, arrows and knobs of the browsing screens and changes them afterwards. The
 * make functions return a ScreenControl that the caller owns and hands back to the setters, which
 * edit its fields and then push the change on. Several setters compare first, so a screen can
 * state the wanted look every frame and cause work only when something differs. Availability has
 * no field of its own: isInteractive stands for it, and the asset is kept in step.
 */
#include "screens/browser_controls.h"

#include "data/asset_registry.h"
#include "screens/browser_groups.h"

namespace tg {

namespace {

inline constexpr const char* KNOB_TEX = "ui/shop/gear_adjust_slider.png";

// Setters end here after editing fields, since an edit to the struct is not handed to
// updateScreenControl by itself.
void push(GameContext& ctx, ScreenControl& c) {
    c.modified = true;
    updateScreenControl(ctx, c);
}

}  // namespace

double categoryButtonHeight(GameContext& ctx) {
    // The factor 0.4 is the scaleY of makeCategoryControl; the two must change together, or
    // layouts based on this height no longer fit the drawn buttons. Without known texture
    // dimensions a default Size is used.
    return ctx.textures.getTextureDimensions(BUTTON_IDLE_TEX).value_or(Size{}).height * 0.4;
}

ScreenControl makeCategoryControl(GameContext& ctx, const std::string& name, double x, double y) {
    return makeScreenControl(ctx, {.name = name,
                                   .label = name,
                                   .position = {x, y},
                                   .anchor = COLUMN_ANCHOR,
                                   .asset = BUTTON_IDLE_TEX,
                                   .pressedAsset = BUTTON_PRESSED_TEX,
                                   .isInteractive = true,
                                   .scaleX = 0.8,
                                   .scaleY = 0.4});
}

// Starts with the disabled look; setArrowAvailable or refreshArrow brings it to life.
ScreenControl makeArrowControl(GameContext& ctx, const std::string& name, double x, bool mirrored) {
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
                                   .asset = BUTTON_IDLE_TEX,
                                   .pressedAsset = BUTTON_PRESSED_TEX,
                                   .isInteractive = true,
                                   .scaleX = 1.0,
                                   .scaleY = 0.4});
}

// Both looks are the same texture, so a press does not change how the knob is drawn.
ScreenControl makeKnobControl(GameContext& ctx, const std::string& name, double x, double y) {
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
    // Exact comparison is enough because the value is stored as given: repeating a call with the
    // same x finds it equal and pushes nothing.
    if (c.position.x == x) return;
    c.position.x = x;
    push(ctx, c);
}

void moveControlToY(GameContext& ctx, ScreenControl& c, double y) {
    if (c.position.y == y) return;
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

// Look and touch are set together so they cannot disagree. There is no comparison here, so each
// call pushes, even when nothing changes.
void setCategoryAvailable(GameContext& ctx, ScreenControl& c, bool available) {
    c.isInteractive = available;
    c.asset = available ? BUTTON_IDLE_TEX : BUTTON_PRESSED_TEX;
    push(ctx, c);
}

void setArrowAvailable(GameContext& ctx, ScreenControl& c, bool available) {
    c.isInteractive = available;
    c.asset = available ? ARROW_TEX : ARROW_DISABLED_TEX;
    push(ctx, c);
}

void refreshArrow(GameContext& ctx, std::optional<ScreenControl>& arrow, bool available,
                  bool shown) {
    // Skipping a pressed arrow loses nothing when this runs every frame: the wanted state is
    // passed in again, and the first call after the press applies it.
    if (!arrow || arrow->ispressed) return;
    if (!shown) {
        // An empty asset marks an arrow as hidden, so one that is already hidden is not pushed
        // again.
        if (arrow->asset.empty()) return;
        arrow->isInteractive = false;
        arrow->asset.clear();
        push(ctx, *arrow);
    } else if (arrow->asset.empty() || controlAvailable(*arrow) != available) {
        // The test for an empty asset matters when an arrow returns unavailable: hiding left
        // isInteractive false, so comparing availability alone would see no change and leave it
        // undrawn.
        setArrowAvailable(ctx, *arrow, available);
    }
}

void setActionControl(GameContext& ctx, ScreenControl& c, const ActionButtonState& state) {
    // An unavailable action wears the pressed look, as unavailable category
    // buttons do, so "Selected" or "-150" does not look like a live button.
    // An action with no label and nothing to do is not drawn: an empty dark
    // bar reads as a placeholder.
    const char* look =
        state.available ? BUTTON_IDLE_TEX : (state.label.empty() ? "" : BUTTON_PRESSED_TEX);
    // While a press shows, the look it returns to waits in pressedAsset.
    std::string& resting = c.ispressed ? c.pressedAsset : c.asset;
    // Comparing the resting look, not the one on show, keeps a press from counting as a difference
    // and causing a push every frame.
    if (c.label == state.label && c.isInteractive == state.available && resting == look) return;
    c.label = state.label;
    c.isInteractive = state.available;
    resting = look;
    // During a press this field holds the look to return to, so writing the pressed texture here
    // would leave the button looking pressed afterwards.
    if (!c.ispressed) c.pressedAsset = BUTTON_PRESSED_TEX;
    push(ctx, c);
}

void pressControl(GameContext& ctx, ScreenControl& c) {
    c.press(ctx);
}

void tickControl(GameContext& ctx, ScreenControl& c, double delta) {
    c.update(ctx, delta);
}

}  // namespace tg
