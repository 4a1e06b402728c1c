// Speed of a pull on the headless platform: one whole pull of the real pull
// screen from the set-up to the judged result (about 700 updates at 1/60 s,
// the save at the end included), and a single tractor update in the middle
// of a pull.

#include <benchmark/benchmark.h>

#include "../tests/sim/reference_tractor.h"
#include "bench_game.h"
#include "data/catalogue.h"
#include "data/player_record.h"
#include "headless/pull_fingers.h"
#include "pull/race.h"

namespace {

void BM_WholePullOnThePullScreen(benchmark::State& state) {
    tg::BenchGame bench;
    if (!bench.ok()) {
        state.SkipWithError("cannot make a storage directory");
        return;
    }
    tg::Game& game = bench.game();
    game.record.cars().set("Big Yeller", tg::defaultVehicleSave());
    game.record.addCarPartsBin("Big Yeller");
    game.record.setSelectedCar("Big Yeller");
    tg::Race& race = *game.raceModule();
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        game.record.getActiveCarServiceItems()->set("Gas", [] {
            tg::Value gas = tg::Value::table();
            gas.set("Diesel", 10);
            return gas;
        }());
        game.startPull(tg::PullStart{.entry = {}, .trackRandomness = 1.0});
        tg::PullFingers fingers(bench.platform(), game.pullSnapshot()->places);
        state.ResumeTiming();

        frames = 0;
        bench.frame();
        fingers.throttle(1);
        while (race.state() != tg::Race::State::Replay && frames < 10000) {
            bench.frame();
            ++frames;
        }
        benchmark::DoNotOptimize(race.tractor().maxDistance);

        state.PauseTiming();
        fingers.throttle(0);
        race.cleanUp();
        bench.platform().clearEvents();
        state.ResumeTiming();
    }
    state.counters["updates"] = frames + 1;
}
BENCHMARK(BM_WholePullOnThePullScreen)->Unit(benchmark::kMicrosecond);

void BM_TractorUpdate(benchmark::State& state) {
    tg::ScratchDirectory storage{"tg-bench-"};
    tg::HeadlessPlatform platform(storage.path());
    tg::Random random(1);
    tg::Car car = tg::testing::referenceTractor(platform);
    car.gear = 1;
    car.setRaceMode(tg::CAR_RACE_MODE_RACE);
    car.setAccelerating(1);
    car.isSlipping = true;
    car.rpm = 6000;
    car.dt = 1.0 / 60;
    tg::CarContext context{platform, random, false};
    for (auto _ : state) {
        // Held mid-pull, slipping at full throttle: the busiest path.
        car.distance = 120;
        car.speed = 30;
        car.update(context, 1.0 / 60);
        benchmark::DoNotOptimize(car.speed);
    }
}
BENCHMARK(BM_TractorUpdate)->Unit(benchmark::kNanosecond);

}  // namespace
