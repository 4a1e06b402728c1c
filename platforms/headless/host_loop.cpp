#include "headless/host_loop.h"

#include "base/number_text.h"

namespace tg {

std::function<void(Game&)> noteModes(HeadlessPlatform& platform) {
    return [&platform](Game& game) {
        game.modeObserver = [&platform](int mode) { platform.note("mode " + formatNumber(mode)); };
    };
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
