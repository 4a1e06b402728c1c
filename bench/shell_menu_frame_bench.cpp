// One frame (update and render) of the main menu on the headless platform.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "headless/headless_platform.h"
#include "shell/boot.h"
#include "shell/game.h"

namespace {

void menuFrame(benchmark::State& state) {
    std::string storage = (std::filesystem::temp_directory_path() / "tg-bench-XXXXXX").string();
    if (::mkdtemp(storage.data()) == nullptr) {
        state.SkipWithError("cannot make a storage directory");
        return;
    }
    {
        tg::HeadlessPlatform platform(storage);
        platform.setClock(1700000000);
        auto game = tg::bootGame(platform);
        game->init();
        game->reset();
        for (auto _ : state) {
            platform.beginFrame();
            game->update(1.0 / 60);
            game->render();
            platform.endFrame();
            platform.clearEvents();
            benchmark::DoNotOptimize(platform.quads().data());
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(storage, ignored);
}
BENCHMARK(menuFrame);

}  // namespace
