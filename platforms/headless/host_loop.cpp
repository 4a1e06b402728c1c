#include "headless/host_loop.h"

#include "data/number_text.h"
#include "shell/boot.h"

namespace tg {

std::unique_ptr<Game> startGame(HeadlessPlatform& platform, std::optional<unsigned long long> seed,
                                bool noteModes) {
    std::unique_ptr<Game> game = bootGame(platform);
    if (noteModes) {
        game->modeObserver = [&platform](int mode) { platform.note("mode " + formatNumber(mode)); };
    }
    game->init();
    if (seed) game->random.seed(*seed);
    game->reset();
    return game;
}

void runFrame(HeadlessPlatform& platform, Game& game, double dt) {
    platform.beginFrame();
    game.update(dt);
    game.render();
    platform.endFrame();
    platform.advanceClock(dt);
}

bool answerRequests(HeadlessPlatform& platform, Game& game) {
    if (platform.quitRequested()) return false;
    if (platform.resetRequested()) {
        platform.clearRequests();
        game.reset();
    }
    return !platform.quitRequested();
}

bool runHostFrame(HeadlessPlatform& platform, Game& game, double dt) {
    runFrame(platform, game, dt);
    return answerRequests(platform, game);
}

}  // namespace tg
