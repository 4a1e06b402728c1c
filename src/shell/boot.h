#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "shell/game.h"

namespace tg {

class Platform;

// Starts the game in its fixed order: the menu assets are declared, then the
// player record is loaded (the catalogue it needs is built-in data), then
// the one controller is made. The host calls init() and reset() next.
std::unique_ptr<Game> bootGame(Platform& platform, PromotionSettings promotions = {});

// What every host and tool does to start a game: boot, init, the seed (when
// given, in place of the clock's), reset (the main menu). `beforeInit` runs
// between boot and init, for a host that must know the game first.
std::unique_ptr<Game> startGame(Platform& platform, std::optional<std::uint64_t> seed = {},
                                PromotionSettings promotions = {},
                                const std::function<void(Game&)>& beforeInit = {});

}  // namespace tg
