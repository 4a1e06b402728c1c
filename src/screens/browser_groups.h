#pragma once

// Where the garage's, the shop's and the gear panel's groups stand: the
// column of category buttons, the carousel and the information area.

#include <vector>

#include "ui/layout.h"

namespace tg {

struct GameContext;
class Platform;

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

}  // namespace tg
