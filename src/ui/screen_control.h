#pragma once

// Platform screen controls: touch controls that the platform draws and
// hit-tests itself, addressed by name. The screen keeps the record, changes
// its fields, sets `modified` and pushes it with updateScreenControl.
//
// Texture names are plain strings; an empty string means "no texture".

#include <optional>
#include <string>

#include "platform/platform.h"
#include "ui/layout.h"

namespace tg {

class Game;

inline constexpr double PRESSED_LOOK_SECONDS = 0.25;
inline constexpr const char* CLICK_SOUND = "sound/click.ogg";

struct ScreenControl {
    std::string name;
    std::string label;
    Point position;  // centre, layout units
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
    bool preserveAspect = false;
    bool modified = false;
    bool ispressed = false;
    bool isDown = false;
    double pressedTime = PRESSED_LOOK_SECONDS;  // seconds of pressed look left
    // Swaps places with asset while pressed or held down.
    std::string pressedAsset;
    std::string normAsset;         // asset as created
    std::string normPressedAsset;  // pressedAsset as created
    std::string disabledAsset;     // none unless a screen sets it

    // The pressed look for PRESSED_LOOK_SECONDS; ignored while showing or disabled.
    void press(Game& game);
    void unpress(Game& game);
    // The pressed look while a pointer is held (the control keeps reporting).
    void holdDown(Game& game);
    void popUp(Game& game);
    void enable(Game& game);
    void disable(Game& game);
    bool isDisabled() const;
    void deSelect(Game& game);
    void updateSettings(Game& game);
    // Runs the pressed-look timer; call every frame with the frame time in seconds.
    void update(Game& game, double dt);

private:
    bool bothTextures() const { return !asset.empty() && !pressedAsset.empty(); }
    void push(Game& game);
};

// Adds the control to the platform and returns its record.
ScreenControl makeScreenControl(Game& game, const std::string& name, const std::string& label,
                                Point position, const std::string& asset, bool isInteractive,
                                bool flippedH, bool flippedV, std::optional<double> scaleX,
                                std::optional<double> scaleY, const std::string& pressedAsset,
                                bool preserveAspect = false);
// The same, sized by the height ratio alone so the art keeps its proportions.
ScreenControl makeAspectCorrectScreenControl(Game& game, const std::string& name,
                                             const std::string& label, Point position,
                                             const std::string& asset, bool isInteractive,
                                             bool flippedH, bool flippedV,
                                             std::optional<double> scaleX,
                                             std::optional<double> scaleY,
                                             const std::string& pressedAsset);

// Pushes the control to the platform if it is modified, and clears the flag.
void updateScreenControl(Game& game, ScreenControl& sct);

// The sixteen values the platform gets for a control as it stands now.
ScreenControlValues screenControlValues(Game& game, const ScreenControl& sct);

}  // namespace tg
