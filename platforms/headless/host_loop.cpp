/*
 * Plays the host's part around each update: input that waited since the last frame goes in first,
 * then update and render run between the platform's frame brackets, and the clock moves on last.
 * runHostFrame answers the game's requests once the frame is over, so a reset never lands between
 * its update and its render.
 */
#include "headless/host_loop.h"

#include "base/number_text.h"

namespace tg {

std::function<void(Game&)> noteModes(HeadlessPlatform& platform) {
    return [&platform](Game& game) {
        game.modeObserver = [&platform](Mode mode) {
            platform.note("mode " + formatNumber(modeNumber(mode)));
        };
    };
}

void applyGameInput(HeadlessPlatform& platform, Game& game) {
    const std::optional<std::string> pullState = game.pullState();
    const GameInput::Step step = platform.input().beforeUpdate(
        focusTargets(platform.screenControls(), game.drawnControls(), platform.viewportWidth(),
                     platform.viewportHeight()),
        focusWanted(pullState), modeNumber(game.mode()));
    // Release and press share pointer 0, so the old touch is let go before a new one goes down.
    if (step.release) platform.pointerUp(0, step.release->x, step.release->y);
    if (step.back) platform.setSpecialKey(SPECIAL_KEY_BACK);
    if (step.press) platform.pointerDown(0, step.press->x, step.press->y);
    if (step.adjust) game.adjust(step.adjust->name, step.adjust->steps, step.adjust->fine);
}

void runFrame(HeadlessPlatform& platform, Game& game, double dt) {
    applyGameInput(platform, game);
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
    // Read again because reset runs game code, which may itself ask to quit.
    return !platform.quitRequested();
}

bool runHostFrame(HeadlessPlatform& platform, Game& game, double dt) {
    runFrame(platform, game, dt);
    return answerRequests(platform, game);
}

}  // namespace tg
