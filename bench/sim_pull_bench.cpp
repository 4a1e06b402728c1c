// Speed of the tractor simulation on the headless platform: one whole pull
// from the set-up to the finish (about 700 updates at 1/60 s), and a single
// tractor update in the middle of a pull.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "../tests/sim/pull_fixture.h"
#include "headless/headless_platform.h"

namespace {

std::string benchStorage() {
    return (std::filesystem::temp_directory_path() / "tg_sim_bench").string();
}

void BM_WholePull(benchmark::State& state) {
    tg::HeadlessPlatform platform(benchStorage());
    tg::Random random(1);
    const double dt = 1.0 / 60;
    int frames = 0;
    for (auto _ : state) {
        tg::testing::PullFixture pull(platform, random);
        pull.setUp(tg::testing::referenceTractor(platform), dt);
        pull.run(dt, [](tg::testing::PullFixture& p) { p.car.setAccelerating(1); });
        benchmark::DoNotOptimize(pull.car.maxDistance);
        frames = pull.frames;
        pull.car.cleanUp(platform);
        platform.clearEvents();
    }
    state.counters["updates"] = frames;
}
BENCHMARK(BM_WholePull)->Unit(benchmark::kMicrosecond);

void BM_TractorUpdate(benchmark::State& state) {
    tg::HeadlessPlatform platform(benchStorage());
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
