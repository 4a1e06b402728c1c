#pragma once

// The platform controls of the garage, the shop and the gear panel: how
// their category buttons, arrows, action button and gear knobs are made,
// and how their look and place change.

#include <optional>
#include <string>

#include "screens/carousel.h"
#include "ui/screen_control.h"

namespace tg {

struct GameContext;

// A category or action button's idle and pressed looks.
inline constexpr const char* BUTTON_IDLE_TEX = "ui/RaceSelection/RaceSelectionIdle.png";
inline constexpr const char* BUTTON_PRESSED_TEX = "ui/RaceSelection/RaceSelectionPressed.png";

// A category button: named and labelled `name`, idle look, interactive.
ScreenControl makeCategoryControl(GameContext& ctx, const std::string& name, double x, double y);
// An arrow of the carousel, unavailable at first; `mirrored` for "previous".
ScreenControl makeArrowControl(GameContext& ctx, const std::string& name, double x, bool mirrored);
ScreenControl makeActionControl(GameContext& ctx, const std::string& label);
// A gear knob at reference (x, y).
ScreenControl makeKnobControl(GameContext& ctx, const std::string& name, double x, double y);
// The drawn height of a category button, layout units.
double categoryButtonHeight(GameContext& ctx);

double controlX(const ScreenControl& c);
void moveControlTo(GameContext& ctx, ScreenControl& c, double x);
void moveControlToY(GameContext& ctx, ScreenControl& c, double y);
void setControlAsset(GameContext& ctx, ScreenControl& c, const std::string& texture);
bool controlAvailable(const ScreenControl& c);
// A category button available (idle look) or not (pressed look, no touches).
void setCategoryAvailable(GameContext& ctx, ScreenControl& c, bool available);
// An arrow available ("ui/shop/Arrow.png", touches) or not (disabled look).
void setArrowAvailable(GameContext& ctx, ScreenControl& c, bool available);
// The same, once a frame: a removed arrow is skipped, and a pressed one keeps
// its look until the press ends. Without a list to browse (no category
// chosen yet) the arrows are not drawn at all: grey arrows over nothing look
// like a screen still loading.
void refreshArrow(GameContext& ctx, std::optional<ScreenControl>& arrow, bool available,
                  bool shown = true);
void setActionControl(GameContext& ctx, ScreenControl& c, const ActionButtonState& state);
// The pressed look for 0.25 s with the click.
void pressControl(GameContext& ctx, ScreenControl& c);
void tickControl(GameContext& ctx, ScreenControl& c, double delta);

}  // namespace tg
