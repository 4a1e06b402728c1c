#pragma once

#include <memory>

#include "shell/game.h"

namespace tg {

class Platform;

// Starts the game in its fixed order: the menu assets are declared, then the
// player record is loaded (the catalogue it needs is built-in data), then
// the one controller is made. The host calls init() and reset() next.
std::unique_ptr<Game> bootGame(Platform& platform, PromotionSettings promotions = {});

}  // namespace tg
