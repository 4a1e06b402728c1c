#pragma once

// How big text is drawn. Declared sizes are for a 1280x768 screen and grow
// and shrink with it, but never below what a player reads on a phone at
// arm's length: 11 CSS pixels (points) of em. The renderer and the headless
// stand-in size text by this one rule, so what the tests measure is drawn.

#include <algorithm>

namespace tg {

inline constexpr double MIN_TEXT_POINTS = 11;
// Fonts are sized by their line (ascent to descent, stb's pixel height);
// DejaVu's em is this share of that line.
inline constexpr double EM_PER_LINE = 2048.0 / (1901 + 483);

// The line height in pixels of a font declared `declaredLine` pixels high at
// 1280x768, on a screen `scale` times that size with `pixelsPerPoint`.
inline double textLinePixels(double declaredLine, double scale, double pixelsPerPoint) {
    const double floor = MIN_TEXT_POINTS / EM_PER_LINE * (pixelsPerPoint > 0 ? pixelsPerPoint : 1);
    return std::max(declaredLine * scale, floor);
}

}  // namespace tg
