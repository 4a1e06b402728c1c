// One frame (update and render submission) of the pull selection screen on
// the recording platform: the class view at rest, and the event view with
// its nine captions wrapped and a trophy on every event.

#include <benchmark/benchmark.h>

#include "bench_game.h"
#include "data/catalogue.h"
#include "screens/main_menu.h"
#include "screens/race_selection.h"

namespace {

void selectionFrame(benchmark::State& state, bool eventView) {
    tg::BenchGame bench;
    if (!bench.ok()) {
        state.SkipWithError("cannot make a storage directory");
        return;
    }
    tg::Game& game = bench.game();
    game.record().cars().set("Red Eye", tg::defaultVehicleSave());
    game.record().setSelectedCar("Red Eye");
    for (int n = 1; n <= 9; ++n) {
        if (tg::Value* r = game.record().resultRecord("Hot Farm", n)) r->set("status", "complete");
    }
    game.mainMenuModule()->cleanUp();
    game.setMode(tg::MODE_RACESELECTION);
    tg::RaceSelection& selection = *game.raceSelectionModule();
    if (eventView) selection.selectRaceClass("Hot Farm");
    // Let the slide finish: the steady frame is what is measured.
    bench.frames(30);
    for (auto _ : state) {
        bench.frame();
        bench.platform().clearEvents();
        benchmark::DoNotOptimize(bench.platform().quads().data());
    }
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
