/*
 * Builds a Game on the platform and, through startGame(), takes it on to the main menu.
 */
#include "shell/boot.h"

namespace tg {

std::unique_ptr<Game> bootGame(Platform& platform, PromotionSettings promotions) {
    auto game = std::make_unique<Game>(platform, std::move(promotions));
    game->textures().declareBootAssets();
    game->record().load(platform);
    return game;
}

std::unique_ptr<Game> startGame(Platform& platform, std::optional<std::uint64_t> seed,
                                PromotionSettings promotions,
                                const std::function<void(Game&)>& beforeInit) {
    std::unique_ptr<Game> game = bootGame(platform, std::move(promotions));
    if (beforeInit) beforeInit(*game);
    game->init();
    // Must follow init(), which seeds the generator from the clock and would overwrite a seed
    // given earlier.
    if (seed) game->random().seed(*seed);
    game->reset();
    return game;
}

}  // namespace tg
