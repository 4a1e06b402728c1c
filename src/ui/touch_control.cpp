#include "ui/touch_control.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "data/asset_registry.h"
#include "ui/layout.h"
#include "ui/screen_control.h"
#include "ui/text_wrap.h"

namespace tg {

TouchControl::TouchControl(UiContext& ui, double x_, double y_, double width_, double height_)
    : x(x_), y(y_), width(width_), height(height_), ui_(ui) {}

Rect TouchControl::drawnRect() const {
    const Point centre{x + width / 2, y + height / 2};
    return placeRect(ui_.platform, anchor.value_or(centre), centre, Size{width, height});
}

Rect TouchControl::hitRect() const {
    return touchArea(ui_.platform, drawnRect(), touchEdges);
}

DrawnControl TouchControl::drawnControl() const {
    const Rect d = drawnRect();
    const Rect h = hitRect();
    DrawnControl c{name.empty() ? label : name,
                   d.left,
                   d.top,
                   d.right,
                   d.bottom,
                   h.left,
                   h.top,
                   h.right,
                   h.bottom};
    c.focusName = focusName;
    return c;
}

void TouchControl::render() const {
    Platform& platform = ui_.platform;
    const Rect r = drawnRect();
    const double left = r.left;
    const double top = r.top;
    const double w = r.width();
    const double h = r.height();
    const double cx = left + w / 2;
    const double cy = top + h / 2;

    std::string texture = normalAsset;
    if (isPressed && !pressedAsset.empty()) texture = pressedAsset;
    if (!enabled && !disabledAsset.empty()) texture = disabledAsset;
    if (!texture.empty()) {
        const double radians = rotation * std::numbers::pi / 180;
        if (uvs) {
            platform.draw().drawQuad(texture, cx, cy, w, h, radians, 1.0, (*uvs)[0], (*uvs)[1],
                                     (*uvs)[2], (*uvs)[3]);
        } else {
            platform.draw().drawQuad(texture, cx, cy, w, h, radians);
        }
    }

    if (!label.empty()) {
        const std::string font = fontTag.empty() ? DEFAULT_FONT : fontTag;
        // Text is drawn at the UI scale: measured at its inverse, widths come
        // out in layout units.
        const double s = uiScale(platform);
        const double scale = s > 0 ? 1.0 / s : 1.0;
        const double lineLayout = platform.draw().measureText(font, label, scale).height;
        // Lines are placed in pixels, so the line height goes back to pixels.
        const double linePx = lineLayout / scale;
        const auto lines = parseStringForMultiLine(platform, label, 0.9 * width, font, scale);
        const double start = cy - (static_cast<double>(lines.size()) / 2) * linePx;
        // The platform places text by the middle of its line, so each line
        // sits half a line above its lower edge: the block is centred on the
        // control instead of hanging half a line below its middle.
        for (size_t i = 0; i < lines.size(); ++i) {
            platform.draw().drawText(font, lines[i], cx,
                                     start + (static_cast<double>(i) + 0.5) * linePx, true);
        }
    }

    if (badge && !badgeAsset.empty()) {
        const double bh = 0.35 * h;
        const Size declared = ui_.textures.getTextureDimensions(badgeAsset).value_or(Size{1, 1});
        const double bw = declared.height > 0 ? bh * declared.width / declared.height : bh;
        platform.draw().drawQuad(badgeAsset, left + w, top + h, bw, bh, 0);
    }
}

UIButton::UIButton(UiContext& ui, double x_, double y_, double width_, double height_)
    : TouchControl(ui, x_, y_, width_, height_) {}

void UIButton::update(double /*delta*/) {
    if (!enabled) return;
    const PointerState p = ui_.platform.input().pointer(0);
    const Point pos = layoutXY(ui_.platform, p.x, p.y);

    Action* fire = nullptr;
    if (p.down && !pointerWasDown) {
        // Under the options overlay only its own buttons take a touch; the
        // touch is not recorded, so it is looked at again next update.
        if (modalUp && !isModal) return;
        if (hitRect().contains(p.x, p.y)) {
            ui_.platform.audio().playSound(CLICK_SOUND);
            isPressed = true;
            fire = &onClickDown;
        }
    } else if (!p.down && pointerWasDown) {
        // Judged by where the pointer itself was last seen: lastX/lastY may
        // hold a corner left there by moveButtonByCenter.
        if (isPressed && hitRect().contains(pointerX_, pointerY_)) fire = &onClickUp;
        isPressed = false;
    }
    pointerWasDown = p.down;
    lastX = pos.x;
    lastY = pos.y;
    pointerX_ = p.x;
    pointerY_ = p.y;
    // Last, because a handler may close the dialog that owns this button.
    if (fire != nullptr && *fire) {
        Action action = *fire;
        action(*this);
    }
}

std::unique_ptr<UIButton> makeButton(UiContext& ui, double left, double top, double width,
                                     double height, const std::string& label,
                                     const std::string& normalAsset,
                                     const std::string& pressedAsset) {
    auto b = std::make_unique<UIButton>(ui, left, top, width, height);
    b->label = label;
    b->normalAsset = normalAsset;
    b->pressedAsset = pressedAsset;
    return b;
}

std::unique_ptr<UIButton> makeButtonCentered(UiContext& ui, double x, double y, double width,
                                             double height, const std::string& label,
                                             const std::string& normalAsset,
                                             const std::string& pressedAsset) {
    return makeButton(ui, x - width / 2, y - height / 2, width, height, label, normalAsset,
                      pressedAsset);
}

void moveButtonByCenter(UIButton& button, double x, double y) {
    button.lastX = button.x;
    button.lastY = button.y;
    button.x = x - button.width / 2;
    button.y = y - button.height / 2;
}

AnimControl::AnimControl(const std::string& animName_, double x_, double y_, int frames_)
    : animName(animName_),
      x(x_),
      y(y_),
      frames(frames_ > 0 ? frames_ : 1),
      animDuration(frames / ANIM_FRAMES_PER_SECOND) {}

void AnimControl::reset() {
    animTime = 0;
    isFinished = false;
}

void AnimControl::update(double delta) {
    if (paused) return;
    animTime += delta;
    if (animTime >= animDuration && !loop) {
        isFinished = true;
        return;
    }
    animTime = std::fmod(animTime, animDuration);
    frame = static_cast<int>(std::floor(animTime * ANIM_FRAMES_PER_SECOND)) + 1;
    // Rounding at the very end of the series must not name a frame past it.
    if (frame > frames) frame = frames;
    if (frame < 1) frame = 1;
}

std::string AnimControl::frameTexture() const {
    return animName + std::to_string(frame) + ".png";
}

void AnimControl::render(Platform& platform) const {
    const std::string texture = frameTexture();
    const Size loaded = platform.draw().loadedTextureSize(texture).value_or(Size{});
    const Size size = scaleForUI(platform, loaded.width, loaded.height);
    const Point centre = fromLayout(platform, x, y);
    platform.draw().drawQuad(texture, centre.x, centre.y, size.width * scaleX, size.height * scaleY,
                             rot);
}

}  // namespace tg
