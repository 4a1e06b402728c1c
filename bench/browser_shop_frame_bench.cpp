// One frame of the shop with a tractor turning in the carousel: the update
// (controls, lineup, slide, spin) and the render submission to the
// recording platform.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "headless/headless_platform.h"
#include "screens/shop.h"
#include "shell/boot.h"
#include "shell/game.h"

namespace {

// mkdtemp replaces the six X's in place, so the string handed back is the path of the directory it
// made, or empty when it failed.
std::string scratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tg-bench-XXXXXX").string();
    return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

// Taps the centre of the named control, then runs 20 frames (a third of a second of game time) so
// the screen can act on the tap before the next one. A name with no control does nothing.
void release(tg::HeadlessPlatform& platform, tg::Game& game, const std::string& name) {
    const tg::ScreenControlValues* c = platform.screenControl(name);
    if (c == nullptr) return;
    const double x = (c->drawLeft + c->drawRight) / 2;
    const double y = (c->drawTop + c->drawBottom) / 2;
    platform.pointerDown(0, x, y);
    platform.pointerUp(0, x, y);
    for (int i = 0; i < 20; ++i) {
        platform.beginFrame();
        game.update(1.0 / 60);
        game.render();
        platform.endFrame();
    }
}

void BM_ShopFrameWithSpinningTractor(benchmark::State& state) {
    const std::string dir = scratchDirectory();
    tg::HeadlessPlatform platform(dir);
    platform.setClock(1700000000);
    std::unique_ptr<tg::Game> game = tg::bootGame(platform);
    game->init();
    game->reset();
    game->record.setMoney(100000);
    game->currentModule->cleanUp();
    // The old screen is cleaned up before the mode changes, and both taps need the shop to be
    // showing.
    game->setMode(tg::MODE_SHOP);
    release(platform, *game, "Tractors");
    release(platform, *game, "Hot Farm");  // the carousel shows a tractor model

    for (auto _ : state) {
        platform.beginFrame();
        game->update(1.0 / 60);
        game->render();
        platform.endFrame();
        benchmark::DoNotOptimize(platform.models().size());
    }
    // The platform still holds the last frame's models here, so a set-up that never reached a
    // tractor reports an error, not a time.
    if (platform.models().empty()) state.SkipWithError("no tractor drawn");

    // The game refers to the platform, so it is destroyed first.
    game.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}
BENCHMARK(BM_ShopFrameWithSpinningTractor)->Unit(benchmark::kMicrosecond);

}  // namespace
