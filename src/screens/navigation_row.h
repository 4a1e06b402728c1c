#pragma once

// The navigation row along the bottom of the menu screens and the point
// footer above it. A row button leaves `screen` (its cleanUp first) for
// another mode; `slot` counts from 0 at the left.

#include <memory>
#include <string>
#include <vector>

#include "base/game_context.h"
#include "base/screen.h"
#include "ui/touch_control.h"

namespace tg {

// What a screen that needs a tractor says when none is selected.
inline constexpr const char* NO_VEHICLE_TEXT =
    "You must purchase and select a vehicle from the shop first!";

std::unique_ptr<UIButton> setUpServiceButton(GameContext& ctx, int slot, Screen& screen);
std::unique_ptr<UIButton> setUpShopButton(GameContext& ctx, int slot, Screen& screen);
std::unique_ptr<UIButton> setUpGarageButton(GameContext& ctx, int slot, Screen& screen);
std::unique_ptr<UIButton> setUpBackButton(GameContext& ctx, int slot, Screen& screen);

// The coin and the point balance, top right; also places the menu camera.
void drawFooter(GameContext& ctx);

// A menu screen's background picture over the whole screen, keeping its
// proportions.
void drawMenuBackground(GameContext& ctx, const std::string& texture);

// The top of the row's hit areas, pixels: what stands above the row ends there.
double navigationRowHitTop(const Platform& platform);

// The places of a screen's navigation buttons, for its drawnControls.
std::vector<DrawnControl> navigationPlaces(const std::vector<std::unique_ptr<UIButton>>& buttons);

}  // namespace tg
