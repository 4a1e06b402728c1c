// One frame of a running pull: the pull screen's update (controls, tractor,
// recording, state) and its render submission (scene, sled, gauges) to the
// recording platform, with the throttle held down.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_game.h"
#include "data/catalogue.h"
#include "headless/headless_platform.h"
#include "pull/race.h"
#include "shell/boot.h"
#include "shell/game.h"

namespace {

void frame(tg::HeadlessPlatform& platform, tg::Game& game) {
    tg::runFrame(platform, game, tg::BENCH_FRAME_SECONDS);
}

// Starts a quick pull and runs it to the green light, throttle held.
void startPull(tg::HeadlessPlatform& platform, tg::Game& game, tg::Race& race) {
    if (race.state() != tg::Race::State::None) {
        platform.pointerUp(0, 100, 140);
        race.cleanUp();
    }
    game.record.getActiveCarServiceItems()->set("Gas", [] {
        tg::Value gas = tg::Value::table();
        gas.set("Diesel", 10);
        return gas;
    }());
    game.startPull(tg::PullEntry{});
    frame(platform, game);
    platform.pointerDown(0, 100, 140);  // full throttle
    while (race.state() != tg::Race::State::Racing) frame(platform, game);
}

void BM_PullFrame(benchmark::State& state) {
    const tg::ScratchDirectory dir{"tg-bench-"};
    {
        tg::HeadlessPlatform platform(dir.path());
        platform.setClock(1700000000);
        std::unique_ptr<tg::Game> game = tg::bootGame(platform);
        game->init();
        game->record.cars().set("Big Yeller", tg::defaultVehicleSave());
        game->record.addCarPartsBin("Big Yeller");
        game->record.setSelectedCar("Big Yeller");
        tg::Race& race = *game->raceModule();
        startPull(platform, *game, race);

        for (auto _ : state) {
            frame(platform, *game);
            if (race.state() != tg::Race::State::Racing) {
                // The pull has ended: start another one off the clock.
                state.PauseTiming();
                startPull(platform, *game, race);
                state.ResumeTiming();
            }
        }
    }
}
BENCHMARK(BM_PullFrame);

}  // namespace
