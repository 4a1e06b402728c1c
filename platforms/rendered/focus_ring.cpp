#include "rendered/focus_ring.h"

#include <cmath>

namespace tg {

namespace {

inline constexpr double RING_THICKNESS = 5;  // layout units
inline constexpr double RING_GAP = 4;        // layout units between button and ring
inline constexpr double PULSE_PER_SECOND = 1.5;
// The farm's yellow; bright enough on the dirt and on the sky.
inline constexpr Color RING_COLOUR{1.0, 0.85, 0.2, 1};

}  // namespace

void FocusRing::draw(GlRenderer& renderer, const FocusTarget& t, double scale) const {
    const double k = RING_THICKNESS * scale, gap = RING_GAP * scale;
    const double left = t.left - gap - k, top = t.top - gap - k;
    const double width = t.right - t.left + 2 * (gap + k);
    const double height = t.bottom - t.top + 2 * (gap + k);
    Color c = RING_COLOUR;
    // A slow pulse draws the eye without flashing.
    c.a = 0.75 + 0.25 * std::sin(time_ * PULSE_PER_SECOND * 2 * 3.14159265358979);
    renderer.drawRect(left, top, width, k, c);
    renderer.drawRect(left, top + height - k, width, k, c);
    renderer.drawRect(left, top + k, k, height - 2 * k, c);
    renderer.drawRect(left + width - k, top + k, k, height - 2 * k, c);
}

}  // namespace tg
