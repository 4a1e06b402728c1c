#include "shell/boot.h"

namespace tg {

std::unique_ptr<Game> bootGame(Platform& platform, PromotionSettings promotions) {
    auto game = std::make_unique<Game>(platform, std::move(promotions));
    game->textures.declareBootAssets();
    game->record.load(platform);
    return game;
}

}  // namespace tg
