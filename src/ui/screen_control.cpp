/*
 * Keeps a control's record and the platform's copy in step: a state change edits the record, then
 * push sends a full set of values worked out from the current viewport. The pressed look is a swap
 * of asset and pressedAsset, and a second swap brings the normal look back. ispressed and isDown
 * keep those swaps paired, and update has to run for a timed press to end.
 */
#include "ui/screen_control.h"

#include <utility>

#include "data/asset_registry.h"

namespace tg {

namespace {

void clickSound(UiContext& ui, const ScreenControl& sc) {
    if (!sc.pressedAsset.empty() && !sc.silent) ui.platform.audio().playSound(CLICK_SOUND);
}

}  // namespace

ScreenControlValues screenControlValues(UiContext& ui, const ScreenControl& sc) {
    Platform& platform = ui.platform;
    double width = 0;
    double height = 0;
    if (!sc.asset.empty()) {
        // A texture without known dimensions counts as zero-sized; touchArea still grows its hit
        // area to fingertip size.
        const Size declared = ui.textures.getTextureDimensions(sc.asset).value_or(Size{});
        const Size px = scaleForUI(platform, declared.width, declared.height);
        width = px.width * sc.scaleX.value_or(1.0);
        height = px.height * sc.scaleY.value_or(1.0);
    } else {
        width = sc.scaleX.value_or(0.0);
        height = sc.scaleY.value_or(0.0);
    }
    // On a 2560x768 viewport, x 1180 anchored at 1280 lands at 2460, still 100 pixels from the
    // right edge; with no anchor it lands at 2360.
    const Point centre = placeOnScreen(platform, sc.anchor.value_or(sc.position), sc.position);

    ScreenControlValues v;
    v.name = sc.name;
    v.label = sc.label;
    v.texture = sc.asset;
    v.texLeft = 0;
    v.texTop = 0;
    v.texRight = 1;
    v.texBottom = 1;
    if (sc.flippedH) {
        v.texLeft = 1;
        v.texRight = 0;
    } else if (sc.flippedV) {
        v.texTop = 1;
        v.texBottom = 0;
    }
    v.drawLeft = centre.x - width / 2;
    v.drawTop = centre.y - height / 2;
    v.drawRight = centre.x + width / 2;
    v.drawBottom = centre.y + height / 2;
    const Rect touch =
        touchArea(platform, {v.drawLeft, v.drawTop, v.drawRight, v.drawBottom}, sc.touchEdges);
    v.touchLeft = touch.left;
    v.touchTop = touch.top;
    v.touchRight = touch.right;
    v.touchBottom = touch.bottom;
    v.interactive = sc.isInteractive && sc.secretInteractive;
    return v;
}

void updateScreenControl(UiContext& ui, ScreenControl& sct) {
    if (!sct.modified) return;
    sct.modified = false;
    ui.platform.controls().updateScreenControl(screenControlValues(ui, sct));
}

ScreenControl makeScreenControl(UiContext& ui, const ScreenControlDef& def) {
    ScreenControl sc;
    sc.name = def.name;
    sc.label = def.label;
    sc.position = def.position;
    sc.anchor = def.anchor;
    sc.asset = def.asset;
    sc.isInteractive = def.isInteractive;
    sc.flippedH = def.flippedH;
    sc.flippedV = def.flippedV;
    sc.scaleX = def.scaleX;
    sc.scaleY = def.scaleY;
    sc.pressedAsset = def.pressedAsset;
    // Kept apart from the swapping pair so that enable can restore both names after disable has
    // cleared pressedAsset.
    sc.normAsset = def.asset;
    sc.normPressedAsset = def.pressedAsset;
    sc.touchEdges = def.touchEdges;
    sc.silent = def.silent;
    ui.platform.controls().addScreenControl(screenControlValues(ui, sc));
    return sc;
}

void ScreenControl::push(UiContext& ui) {
    modified = true;
    updateScreenControl(ui, *this);
}

bool ScreenControl::isDisabled() const {
    // A control with no disabled look can never be disabled, even when it
    // has no texture at all.
    return !disabledAsset.empty() && asset == disabledAsset;
}

void ScreenControl::press(UiContext& ui) {
    if (ispressed || isDisabled()) return;
    clickSound(ui, *this);
    ispressed = true;
    // Without both textures nothing is swapped or pushed, but ispressed stays set, so further
    // presses are ignored until the timer runs out.
    if (!bothTextures()) return;
    std::swap(asset, pressedAsset);
    secretInteractive = false;
    push(ui);
}

void ScreenControl::unpress(UiContext& ui) {
    if (isDisabled() || !ispressed) return;
    ispressed = false;
    // Refilled here so the next press starts with its full time.
    pressedTime = PRESSED_LOOK_SECONDS;
    if (!bothTextures()) return;
    std::swap(asset, pressedAsset);
    secretInteractive = true;
    push(ui);
}

void ScreenControl::holdDown(UiContext& ui) {
    if (isDown) return;
    clickSound(ui, *this);
    isDown = true;
    if (!bothTextures()) return;
    std::swap(asset, pressedAsset);
    push(ui);
}

void ScreenControl::popUp(UiContext& ui) {
    if (!isDown) return;
    isDown = false;
    if (!bothTextures()) return;
    std::swap(asset, pressedAsset);
    push(ui);
}

void ScreenControl::enable(UiContext& ui) {
    asset = normAsset;
    pressedAsset = normPressedAsset;
    push(ui);
}

void ScreenControl::disable(UiContext& ui) {
    if (disabledAsset.empty()) return;
    asset = disabledAsset;
    // With no pressedAsset, bothTextures fails, so holdDown, which does not check isDisabled, can
    // neither swap the disabled picture away nor click.
    pressedAsset.clear();
    push(ui);
}

void ScreenControl::deSelect(UiContext& ui) {
    if (!bothTextures()) return;
    std::swap(asset, pressedAsset);
    push(ui);
}

void ScreenControl::updateSettings(UiContext& ui) {
    push(ui);
}

void ScreenControl::update(UiContext& ui, double dt) {
    if (!ispressed) return;
    pressedTime -= dt;
    // Zero is not yet over: with frames of 0.125 s the time goes 0.25, 0.125, 0, -0.125, and the
    // third update ends the press.
    if (pressedTime < 0) unpress(ui);
}

}  // namespace tg
