// One frame of the shop with a tractor turning in the carousel: the update
// (controls, lineup, slide, spin) and the render submission to the
// recording platform.

#include <benchmark/benchmark.h>

#include <string>

#include "bench_game.h"
#include "screens/shop.h"

namespace {

void release(tg::BenchGame& bench, const std::string& name) {
    const tg::ScreenControlValues* c = bench.platform().screenControl(name);
    if (c == nullptr) return;
    const double x = (c->drawLeft + c->drawRight) / 2;
    const double y = (c->drawTop + c->drawBottom) / 2;
    bench.platform().pointerDown(0, x, y);
    bench.platform().pointerUp(0, x, y);
    bench.frames(20);
}

void BM_ShopFrameWithSpinningTractor(benchmark::State& state) {
    tg::BenchGame bench;
    if (!bench.ok()) {
        state.SkipWithError("cannot make a storage directory");
        return;
    }
    tg::Game& game = bench.game();
    game.record().setMoney(100000);
    game.currentModule()->cleanUp();
    game.setMode(tg::MODE_SHOP);
    release(bench, "Tractors");
    release(bench, "Hot Farm");  // the carousel shows a tractor model

    for (auto _ : state) {
        bench.frame();
        benchmark::DoNotOptimize(bench.platform().models().size());
    }
    if (bench.platform().models().empty()) state.SkipWithError("no tractor drawn");
}
BENCHMARK(BM_ShopFrameWithSpinningTractor)->Unit(benchmark::kMicrosecond);

}  // namespace
