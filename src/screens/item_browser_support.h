#pragma once

// Small pieces the garage, the shop and the gear panel share: how their
// platform controls are made and changed, the showroom tractor, sizes and
// the price order of a list. Internal to the screens folder.

#include <optional>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "screens/carousel.h"
#include "ui/layout.h"
#include "ui/screen_control.h"

namespace tg {

struct GameContext;
class Platform;

// --- groups ---------------------------------------------------------------------
// The column of category buttons stands against the left edge; the carousel
// (arrows, item, name, cost, action button, gear panel) about the middle; the
// information area (horse power, power chart, meters) against the right edge.
inline constexpr Point COLUMN_ANCHOR = ANCHOR_LEFT;
inline constexpr Point CAROUSEL_ANCHOR = ANCHOR_CENTRE;
inline constexpr Point INFO_ANCHOR = ANCHOR_RIGHT;

// A point of a group in pixels, and a pixel y back in a group's units.
Point columnPoint(const Platform& p, double x, double y);
Point carouselPoint(const Platform& p, double x, double y);
Point infoPoint(const Platform& p, double x, double y);
double groupY(const Platform& p, Point anchor, double pixelY);

// Rows of category buttons from the reference rows, spread where a finger
// needs more room and kept above the navigation row.
std::vector<double> columnRows(GameContext& ctx, const std::vector<double>& reference);

// The top of the action button's hit area in the carousel's units.
double actionHitTop(GameContext& ctx);

// --- controls -------------------------------------------------------------------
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

// --- drawing --------------------------------------------------------------------
// Declared size of a texture (else the loaded size); none when unknown.
std::optional<Size> textureSize(GameContext& ctx, const std::string& texture);
// A size fitted into a square box of side `box`: width first, then height.
Size fitIntoSquare(double width, double height, double box);
// The turning tractor of the carousel, confined to the model viewport.
void drawShowroomTractor(GameContext& ctx, const TractorItem& tractor, double yawDegrees);
// The carousel's incoming picture on its backdrop panel, growing as it
// slides in.
void drawIncomingPicture(GameContext& ctx, const Carousel& carousel, const std::string& texture);
// The outgoing picture, shrinking and fading as the next one comes in.
void drawOutgoingPicture(GameContext& ctx, const Carousel& carousel);

// --- lists ----------------------------------------------------------------------
// Names of `category` sorted by price, cheapest first.
std::vector<std::string> sortedByPrice(const std::string& category, std::vector<std::string> names);

}  // namespace tg
