#pragma once

// Sizes the hosts declare for themselves (their fonts, boxes and toasts) are
// for a 1280x768 screen; on another they grow with it as the game's pictures
// do, by the smaller of the two ratios.

#include <algorithm>

namespace tg {

inline constexpr double REFERENCE_WIDTH = 1280;  // pixels
inline constexpr double REFERENCE_HEIGHT = 768;  // pixels
inline double referenceScale(double widthPixels, double heightPixels) {
    return std::min(widthPixels / REFERENCE_WIDTH, heightPixels / REFERENCE_HEIGHT);
}

}  // namespace tg
