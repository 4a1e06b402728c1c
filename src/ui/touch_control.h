#pragma once

// Controls the game draws and hit-tests itself: the base TouchControl, the
// UIButton (menu buttons, navigation row, dialog buttons) and the frame
// animation AnimControl. Positions and sizes are layout units; a control is
// placed on the screen with its group (ui/layout.h) and hit-tested in pixels,
// where a finger counts over at least minTouchPixels.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/game_context.h"
#include "base/screen.h"
#include "platform/platform.h"
#include "ui/layout.h"

namespace tg {

inline constexpr double ANIM_FRAMES_PER_SECOND = 15;
inline constexpr const char* DEFAULT_FONT = "ui";

class TouchControl {
public:
    TouchControl(UiContext& ui, double x, double y, double width, double height);
    virtual ~TouchControl() = default;

    void enable(bool flag) { enabled = flag; }
    virtual void update(double /*delta*/) {}
    // Background, then the wrapped label, then the badge.
    virtual void render() const;

    // Where the control stands on the screen now (pixels), and where a
    // finger counts for it.
    Rect drawnRect() const;
    Rect hitRect() const;
    // Both, under the control's name, for tests and the browser page.
    DrawnControl drawnControl() const;

    std::string name;  // what tools call it; the label when empty
    // What the keyboard's focus knows it by while its label changes; the
    // name (or label) when empty.
    std::string focusName;
    double x = 0;  // top-left corner, layout units
    double y = 0;
    double width = 0;
    double height = 0;
    // The anchor of the group the control moves with (layout units); none:
    // the control is a group of its own, anchored at its centre.
    std::optional<Point> anchor;
    unsigned touchEdges = TOUCH_EDGE_NONE;  // screen edges the hit area reaches out to
    std::string normalAsset;                // empty: no background
    std::string pressedAsset;
    std::string disabledAsset;
    std::string label;
    std::string fontTag;  // empty: DEFAULT_FONT
    bool isPressed = false;
    bool enabled = true;
    double rotation = 0;                       // degrees
    std::optional<std::array<double, 4>> uvs;  // left, top, right, bottom
    bool badge = false;
    std::string badgeAsset;

protected:
    UiContext& ui_;
};

// A standard button: the touch must begin inside (sliding in does nothing),
// only pointer 0 counts, and a click is a touch that began inside and was
// last seen inside before its release.
class UIButton : public TouchControl {
public:
    using Action = std::function<void(UIButton&)>;

    UIButton(UiContext& ui, double x, double y, double width, double height);

    void update(double delta) override;

    bool pointerWasDown = false;
    // Remembered pointer position (layout units). moveButtonByCenter sets it
    // to the old corner; releases are judged by pointerX/pointerY instead.
    double lastX = 0;
    double lastY = 0;
    Action onClickDown;
    Action onClickUp;
    bool isModal = false;  // works while the options overlay is open
    // Set by the owner while an overlay above it takes the touches; only an
    // isModal button then hears a touch begin.
    bool modalUp = false;

private:
    // Where pointer 0 really was at the previous update, pixels.
    double pointerX_ = 0;
    double pointerY_ = 0;
};

std::unique_ptr<UIButton> makeButton(UiContext& ui, double left, double top, double width,
                                     double height, const std::string& label,
                                     const std::string& normalAsset,
                                     const std::string& pressedAsset);
// Centred on (x, y). Without textures the button shows its label only.
std::unique_ptr<UIButton> makeButtonCentered(UiContext& ui, double x, double y, double width,
                                             double height, const std::string& label,
                                             const std::string& normalAsset = "",
                                             const std::string& pressedAsset = "");
void moveButtonByCenter(UIButton& button, double x, double y);

// A numbered series of textures "<animName><n>.png" played at 15 frames per
// second, centred on (x, y) in layout units.
class AnimControl {
public:
    AnimControl(const std::string& animName, double x, double y, int frames);

    void reset();
    void update(double delta);
    void render(Platform& platform) const;
    // The current frame's texture name.
    std::string frameTexture() const;

    std::string animName;
    double x = 0;
    double y = 0;
    int frames = 1;
    double animDuration = 0;  // seconds
    double animTime = 0;      // seconds
    int frame = 1;
    double scaleX = 1;
    double scaleY = 1;
    double rot = 0;  // radians
    bool loop = true;
    bool paused = false;
    bool isFinished = false;
};

}  // namespace tg
