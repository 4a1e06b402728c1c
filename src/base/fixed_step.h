#pragma once

// The game updates at a fixed 1/60 s, so a pull goes the same on any screen:
// the pull physics changes by fixed amounts per update, and the hosts pay
// real time out in these steps (platforms/common/frame_step.h). A ranked
// pull played at any other step is refused.

namespace tg {

inline constexpr double UPDATE_STEP_SECONDS = 1.0 / 60.0;

}  // namespace tg
