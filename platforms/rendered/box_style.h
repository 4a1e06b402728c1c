#pragma once

// How the host's own boxes look (message boxes, panels, the boards' panel
// with its buttons): one place, so they all look alike.

#include "platform/platform.h"

namespace tg {

inline constexpr Color BOX_SHADE{0, 0, 0, 0.55};
inline constexpr Color BOX_PANEL{0.13, 0.14, 0.17, 0.97};
inline constexpr Color BOX_EDGE{0.95, 0.67, 0.3, 1};
inline constexpr Color BOX_BUTTON{0.95, 0.67, 0.3, 1};
inline constexpr Color TEXT_LIGHT{1, 1, 1, 1};
inline constexpr Color TEXT_DARK{0.1, 0.1, 0.1, 1};

}  // namespace tg
