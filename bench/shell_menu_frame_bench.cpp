// One frame (update and render) of the main menu on the headless platform.

#include <benchmark/benchmark.h>

#include "bench_game.h"

namespace {

void menuFrame(benchmark::State& state) {
    tg::BenchGame bench;
    if (!bench.ok()) {
        state.SkipWithError("cannot make a storage directory");
        return;
    }
    for (auto _ : state) {
        bench.frame();
        bench.platform().clearEvents();
        benchmark::DoNotOptimize(bench.platform().quads().data());
    }
}
BENCHMARK(menuFrame);

}  // namespace
