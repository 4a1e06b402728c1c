#pragma once

// Platform screen controls: touch controls that the platform draws and
// hit-tests itself, addressed by name. The screen keeps the record, changes
// its fields, sets `modified` and pushes it with updateScreenControl. The
// record holds the control's place in layout units, so pushing it again
// after the viewport has changed lays it out afresh (updateSettings).
//
// Texture names are plain strings; an empty string means "no texture".

#include <optional>
#include <string>

#include "base/game_context.h"
#include "platform/platform.h"
#include "ui/layout.h"

namespace tg {

inline constexpr double PRESSED_LOOK_SECONDS = 0.25;
inline constexpr const char* CLICK_SOUND = "sound/click.ogg";

struct ScreenControl {
    std::string name;
    std::string label;
    Point position;  // centre, layout units
    // The anchor of the group the control moves with (layout units); none:
    // the control is a group of its own, anchored at its centre.
    std::optional<Point> anchor;
    std::string asset;
    bool isInteractive = false;
    // False while a press shows its pressed look; the control reports
    // pointer events only when this and isInteractive are both set.
    bool secretInteractive = true;
    bool flippedH = false;
    bool flippedV = false;
    // Factors on the texture's size; without a texture the size itself, in pixels.
    std::optional<double> scaleX;
    std::optional<double> scaleY;
    unsigned touchEdges = TOUCH_EDGE_NONE;  // screen edges the hit area reaches out to
    bool modified = false;
    bool ispressed = false;
    bool isDown = false;
    double pressedTime = PRESSED_LOOK_SECONDS;  // seconds of pressed look left
    // Swaps places with asset while pressed or held down.
    std::string pressedAsset;
    std::string normAsset;         // asset as created
    std::string normPressedAsset;  // pressedAsset as created
    std::string disabledAsset;     // none unless a screen sets it
    bool silent = false;           // presses make no click sound

    // The pressed look for PRESSED_LOOK_SECONDS; ignored while showing or disabled.
    void press(UiContext& ui);
    void unpress(UiContext& ui);
    // The pressed look while a pointer is held (the control keeps reporting).
    void holdDown(UiContext& ui);
    void popUp(UiContext& ui);
    void enable(UiContext& ui);
    void disable(UiContext& ui);
    bool isDisabled() const;
    void deSelect(UiContext& ui);
    void updateSettings(UiContext& ui);
    // Runs the pressed-look timer; call every frame with the frame time in seconds.
    void update(UiContext& ui, double dt);

private:
    bool bothTextures() const { return !asset.empty() && !pressedAsset.empty(); }
    void push(UiContext& ui);
};

// How a screen control is made; every field but the name may be left out.
struct ScreenControlDef {
    std::string name{};
    std::string label{};
    Point position{};  // centre, layout units
    // The anchor of the group the control moves with; none: its own centre.
    std::optional<Point> anchor{};
    std::string asset{};
    std::string pressedAsset{};  // swaps with asset while pressed; empty: no pressed look
    bool isInteractive = false;
    bool flippedH = false;
    bool flippedV = false;
    // Factors on the texture's size (at the UI scale, so the art keeps its
    // proportions); without a texture the size itself, in pixels.
    std::optional<double> scaleX{};
    std::optional<double> scaleY{};
    unsigned touchEdges = TOUCH_EDGE_NONE;  // screen edges the hit area reaches out to
    bool silent = false;                    // no click sound (the pull has its own sounds)
};

// Adds the control to the platform and returns its record.
ScreenControl makeScreenControl(UiContext& ui, const ScreenControlDef& def);

// Pushes the control to the platform if it is modified, and clears the flag.
void updateScreenControl(UiContext& ui, ScreenControl& sct);

// The sixteen values the platform gets for a control as it stands now: the
// picture where its group puts it, the hit area grown for a finger.
ScreenControlValues screenControlValues(UiContext& ui, const ScreenControl& sct);

}  // namespace tg
