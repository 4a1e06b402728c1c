#pragma once

// Small pieces the garage, the shop and the gear panel share: how their
// platform controls are made and changed, the showroom tractor, sizes and
// the price order of a list. Internal to the screens folder.

#include <optional>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "screens/carousel.h"
#include "ui/screen_control.h"

namespace tg {

class Game;
class Platform;

// --- controls -------------------------------------------------------------------
// A category button: named and labelled `name`, idle look, interactive.
ScreenControl makeCategoryControl(Game& game, const std::string& name, double x, double y);
// An arrow of the carousel, unavailable at first; `mirrored` for "previous".
ScreenControl makeArrowControl(Game& game, const std::string& name, double x, bool mirrored);
ScreenControl makeActionControl(Game& game, const std::string& label);
// A gear knob at reference (x, y).
ScreenControl makeKnobControl(Game& game, const std::string& name, double x, double y);

double controlX(const ScreenControl& c);
void moveControlTo(Game& game, ScreenControl& c, double x);
void moveControlToY(Game& game, ScreenControl& c, double y);
void setControlAsset(Game& game, ScreenControl& c, const std::string& texture);
bool controlAvailable(const ScreenControl& c);
// A category button available (idle look) or not (pressed look, no touches).
void setCategoryAvailable(Game& game, ScreenControl& c, bool available);
// An arrow available ("ui/shop/Arrow.png", touches) or not (disabled look).
void setArrowAvailable(Game& game, ScreenControl& c, bool available);
// The same, once a frame: a removed arrow is skipped, and a pressed one keeps
// its look until the press ends.
void refreshArrow(Game& game, std::optional<ScreenControl>& arrow, bool available);
void setActionControl(Game& game, ScreenControl& c, const ActionButtonState& state);
// The pressed look for 0.25 s with the click.
void pressControl(Game& game, ScreenControl& c);
void tickControl(Game& game, ScreenControl& c, double delta);

// --- drawing --------------------------------------------------------------------
// Declared size of a texture (else the loaded size); none when unknown.
std::optional<Size> textureSize(Game& game, const std::string& texture);
// A size fitted into a square box of side `box`: width first, then height.
Size fitIntoSquare(double width, double height, double box);
// The turning tractor of the carousel, confined to the model viewport.
void drawShowroomTractor(Game& game, const TractorItem& tractor, double yawDegrees);
// The carousel's incoming picture on its backdrop panel, growing as it
// slides in.
void drawIncomingPicture(Game& game, const Carousel& carousel, const std::string& texture);
// The outgoing picture, shrinking and fading as the next one comes in.
void drawOutgoingPicture(Game& game, const Carousel& carousel);

// --- lists ----------------------------------------------------------------------
// Names of `category` sorted by price, cheapest first.
std::vector<std::string> sortedByPrice(const std::string& category, std::vector<std::string> names);

}  // namespace tg
