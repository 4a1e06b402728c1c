// One frame (update and render submission) of the pull selection screen on
// the recording platform: the class view at rest, and the event view with
// its nine captions wrapped and a trophy on every event.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/catalogue.h"
#include "headless/headless_platform.h"
#include "screens/race_selection.h"
#include "shell/boot.h"
#include "shell/game.h"

namespace {

void selectionFrame(benchmark::State& state, bool eventView) {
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
        game->record.cars().set("Red Eye", tg::defaultVehicleSave());
        game->record.setSelectedCar("Red Eye");
        for (int n = 1; n <= 9; ++n) {
            if (tg::Value* r = game->record.resultRecord("Hot Farm", n))
                r->set("status", "complete");
        }
        game->mainMenuModule->cleanUp();
        game->setMode(tg::MODE_RACESELECTION);
        auto& selection = dynamic_cast<tg::RaceSelection&>(*game->raceSelectionModule);
        if (eventView) selection.selectRaceClass("Hot Farm");
        // Let the slide finish: the steady frame is what is measured.
        for (int i = 0; i < 30; ++i) {
            platform.beginFrame();
            game->update(1.0 / 60);
            game->render();
            platform.endFrame();
        }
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

void classView(benchmark::State& state) {
    selectionFrame(state, false);
}
void eventView(benchmark::State& state) {
    selectionFrame(state, true);
}
BENCHMARK(classView);
BENCHMARK(eventView);

}  // namespace
