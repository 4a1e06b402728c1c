#pragma once

// Controls the game draws and hit-tests itself: the base TouchControl, the
// UIButton (menu buttons, navigation row, dialog buttons) and the frame
// animation AnimControl. Positions and sizes are layout units.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/game_context.h"
#include "platform/platform.h"

namespace tg {

inline constexpr double ANIM_FRAMES_PER_SECOND = 15;
inline constexpr const char* DEFAULT_FONT = "ui";

class TouchControl {
public:
    TouchControl(UiContext& ui, double x, double y, double width, double height);
    virtual ~TouchControl() = default;

    // True when the layout point lies outside the rectangle; edges count as inside.
    bool isOutside(double px, double py) const;
    void enable(bool flag) { enabled = flag; }
    virtual void update(double /*delta*/) {}
    // Background, then the wrapped label, then the badge.
    virtual void render() const;

    double x = 0;  // top-left corner, layout units
    double y = 0;
    double width = 0;
    double height = 0;
    std::string normalAsset;  // empty: no background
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
    // Where pointer 0 really was at the previous update, layout units.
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
