#include "ui/screen_control.h"

#include <utility>

#include "shell/game.h"

namespace tg {

namespace {

void clickSound(Game& game, const ScreenControl& sc) {
    // The pull has its own engine and tyre sounds; clicks there would only
    // clutter them.
    if (!sc.pressedAsset.empty() && game.mode != MODE_RACE) game.platform.playSound(CLICK_SOUND);
}

}  // namespace

ScreenControlValues screenControlValues(Game& game, const ScreenControl& sc) {
    Platform& platform = game.platform;
    double width = 0;
    double height = 0;
    if (!sc.asset.empty()) {
        const Size declared = game.textures.getTextureDimensions(sc.asset).value_or(Size{});
        const Size px = sc.preserveAspect ? scaleForUI(platform, declared.width, declared.height)
                                          : Size{fromLayoutX(platform, declared.width),
                                                 fromLayoutY(platform, declared.height)};
        width = px.width * sc.scaleX.value_or(1.0);
        height = px.height * sc.scaleY.value_or(1.0);
    } else {
        width = sc.scaleX.value_or(0.0);
        height = sc.scaleY.value_or(0.0);
    }
    const Point centre = fromLayout(platform, sc.position.x, sc.position.y);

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
    v.drawLeft = v.touchLeft = centre.x - width / 2;
    v.drawTop = v.touchTop = centre.y - height / 2;
    v.drawRight = v.touchRight = centre.x + width / 2;
    v.drawBottom = v.touchBottom = centre.y + height / 2;
    v.interactive = sc.isInteractive && sc.secretInteractive;
    return v;
}

void updateScreenControl(Game& game, ScreenControl& sct) {
    if (!sct.modified) return;
    sct.modified = false;
    game.platform.updateScreenControl(screenControlValues(game, sct));
}

ScreenControl makeScreenControl(Game& game, const std::string& name, const std::string& label,
                                Point position, const std::string& asset, bool isInteractive,
                                bool flippedH, bool flippedV, std::optional<double> scaleX,
                                std::optional<double> scaleY, const std::string& pressedAsset,
                                bool preserveAspect) {
    ScreenControl sc;
    sc.name = name;
    sc.label = label;
    sc.position = position;
    sc.asset = asset;
    sc.isInteractive = isInteractive;
    sc.flippedH = flippedH;
    sc.flippedV = flippedV;
    sc.scaleX = scaleX;
    sc.scaleY = scaleY;
    sc.pressedAsset = pressedAsset;
    sc.normAsset = asset;
    sc.normPressedAsset = pressedAsset;
    sc.preserveAspect = preserveAspect;
    game.platform.addScreenControl(screenControlValues(game, sc));
    return sc;
}

ScreenControl makeAspectCorrectScreenControl(Game& game, const std::string& name,
                                             const std::string& label, Point position,
                                             const std::string& asset, bool isInteractive,
                                             bool flippedH, bool flippedV,
                                             std::optional<double> scaleX,
                                             std::optional<double> scaleY,
                                             const std::string& pressedAsset) {
    return makeScreenControl(game, name, label, position, asset, isInteractive, flippedH,
                             flippedV, scaleX, scaleY, pressedAsset, true);
}

void ScreenControl::push(Game& game) {
    modified = true;
    updateScreenControl(game, *this);
}

bool ScreenControl::isDisabled() const {
    // A control with no disabled look can never be disabled, even when it
    // has no texture at all.
    return !disabledAsset.empty() && asset == disabledAsset;
}

void ScreenControl::press(Game& game) {
    if (ispressed || isDisabled()) return;
    clickSound(game, *this);
    ispressed = true;
    if (!bothTextures()) return;
    std::swap(asset, pressedAsset);
    secretInteractive = false;
    push(game);
}

void ScreenControl::unpress(Game& game) {
    if (isDisabled() || !ispressed) return;
    ispressed = false;
    pressedTime = PRESSED_LOOK_SECONDS;
    if (!bothTextures()) return;
    std::swap(asset, pressedAsset);
    secretInteractive = true;
    push(game);
}

void ScreenControl::holdDown(Game& game) {
    if (isDown) return;
    clickSound(game, *this);
    isDown = true;
    if (!bothTextures()) return;
    std::swap(asset, pressedAsset);
    push(game);
}

void ScreenControl::popUp(Game& game) {
    if (!isDown) return;
    isDown = false;
    if (!bothTextures()) return;
    std::swap(asset, pressedAsset);
    push(game);
}

void ScreenControl::enable(Game& game) {
    asset = normAsset;
    pressedAsset = normPressedAsset;
    push(game);
}

void ScreenControl::disable(Game& game) {
    if (disabledAsset.empty()) return;
    asset = disabledAsset;
    pressedAsset.clear();
    push(game);
}

void ScreenControl::deSelect(Game& game) {
    if (!bothTextures()) return;
    std::swap(asset, pressedAsset);
    push(game);
}

void ScreenControl::updateSettings(Game& game) { push(game); }

void ScreenControl::update(Game& game, double dt) {
    if (!ispressed) return;
    pressedTime -= dt;
    if (pressedTime < 0) unpress(game);
}

}  // namespace tg
