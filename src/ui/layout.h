#pragma once

// The reference layout: every screen position and size is given in a frame
// 1280 units wide and 768 high (origin top left, y down) and converted to the
// viewport's pixels when drawn or hit-tested. Each conversion reads the
// viewport size at the moment it is made, so a resize takes effect at once.
//
// Positions follow the layout conversion (x by the width ratio, y by the
// height ratio); sizes follow one uniform UI scale, so no picture is
// stretched on a screen of another shape. Elements that belong together are
// placed as a group: the group's anchor, a point of the reference layout,
// goes through the layout conversion and every element keeps its offset from
// the anchor, scaled by the UI scale. A group anchored on an edge or a corner
// stays against it. On a 1280x768 viewport all of it is the identity.

#include <vector>

#include "base/point.h"
#include "platform/platform.h"

namespace tg {

inline constexpr double LAYOUT_WIDTH = 1280;  // layout units
inline constexpr double LAYOUT_HEIGHT = 768;  // layout units

// Group anchors on the edges and corners of the reference layout.
inline constexpr Point ANCHOR_TOP_LEFT{0, 0};
inline constexpr Point ANCHOR_TOP_RIGHT{LAYOUT_WIDTH, 0};
inline constexpr Point ANCHOR_BOTTOM_LEFT{0, LAYOUT_HEIGHT};
inline constexpr Point ANCHOR_BOTTOM_RIGHT{LAYOUT_WIDTH, LAYOUT_HEIGHT};
inline constexpr Point ANCHOR_LEFT{0, LAYOUT_HEIGHT / 2};
inline constexpr Point ANCHOR_RIGHT{LAYOUT_WIDTH, LAYOUT_HEIGHT / 2};
inline constexpr Point ANCHOR_CENTRE{LAYOUT_WIDTH / 2, LAYOUT_HEIGHT / 2};

// Layout units to pixels.
Point fromLayout(const Platform& platform, double x, double y);
inline Point scaleXY(const Platform& platform, double x, double y) {
    return fromLayout(platform, x, y);
}
double fromLayoutX(const Platform& platform, double x);
double fromLayoutY(const Platform& platform, double y);
inline double scaleX(const Platform& platform, double x) {
    return fromLayoutX(platform, x);
}
inline double scaleY(const Platform& platform, double y) {
    return fromLayoutY(platform, y);
}

// Pixels to layout units.
Point layoutXY(const Platform& platform, double x, double y);
double toLayoutY(const Platform& platform, double y);

// Pixels per layout unit for sizes: the largest scale, the same across and
// down, at which the whole reference layout fits the viewport.
double uiScale(const Platform& platform);
// A size (layout units) at the UI scale, in pixels: it keeps its proportions.
Size scaleForUI(const Platform& platform, double w, double h);

// A point (layout units) of the group anchored at `anchor`, in pixels.
Point placeOnScreen(const Platform& platform, Point anchor, Point p);
// The same for a rectangle given by its centre and size (layout units).
Rect placeRect(const Platform& platform, Point anchor, Point centre, Size size);
// Pixels back to the layout units of the group anchored at `anchor`.
Point placeInLayout(const Platform& platform, Point anchor, Point pixels);

// The smallest screen, in points, on which every screen's rows stand whole
// with the room a finger needs: a phone 390 points high held sideways, the
// reference layout at a little over half its size (the gear panel's six
// rows, 44 points each, still fit above its button). Hosts that can keep
// their window from getting smaller do.
inline constexpr Size SMALLEST_SCREEN_POINTS{650, 390};

// Pixels of the smallest side a fingertip can be trusted to find (44 points,
// about 7 mm, at the platform's density).
inline constexpr double TOUCH_POINTS = 44;
double minTouchPixels(const Platform& platform);
// The same in layout units at the UI scale.
double touchUnits(const Platform& platform);

// Screen edges a hit area may reach out to (a thumb at the edge still finds a
// control the layout puts beside it).
enum TouchEdge : unsigned {
    TOUCH_EDGE_NONE = 0,
    TOUCH_EDGE_LEFT = 1,
    TOUCH_EDGE_RIGHT = 2,
    TOUCH_EDGE_TOP = 4,
    TOUCH_EDGE_BOTTOM = 8,
};
// Where a finger counts for a control drawn at `drawn` (pixels): the picture
// grown about its centre to minTouchPixels where it is smaller, moved back
// inside the screen where the growth poked past an edge, then reaching out
// to the edges in `edges`.
Rect touchArea(const Platform& platform, Rect drawn, unsigned edges = TOUCH_EDGE_NONE);

// Centres of rows a finger must tell apart (layout units, down the screen):
// the reference layout's `rows` (in order), kept as they are where they give a
// finger room enough, else spread to `touch` apart and lifted, no higher than
// the first hit area's top at `top`, so that the last row's hit area (rows are
// `rowHeight` high, hit areas at least `touch`) ends by `bottom`.
std::vector<double> spreadRows(const std::vector<double>& rows, double rowHeight, double touch,
                               double top, double bottom);

// Fits a size into a maxW by maxH box, keeping its proportions; a size that
// fits is returned unchanged. Callers pass a square box.
Size resizePreserveAspectRatio(double w, double h, double maxW, double maxH);

}  // namespace tg
