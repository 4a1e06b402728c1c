// Save and load of a full player record: every tractor owned, every part
// bought for each of them (one installed per category, the rest in the bin),
// custom gears, and a result for every event.
//
// SaveText / LoadText are the game's own work (writing and reading the
// text); the Storage variants add the platform's file access, where a save
// also flushes the file and its directory to disk.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_game.h"
#include "data/catalogue.h"
#include "data/player_record.h"
#include "headless/headless_platform.h"

namespace {

tg::PlayerRecord fullRecord() {
    const tg::Catalogue& items = tg::catalogue();
    tg::PlayerRecord record;
    record.setMoney(123456);
    for (const auto& tractor : items.tractors()) {
        record.cars()[tractor->name] = tg::defaultVehicleSave();
        record.addCarPartsBin(tractor->name);
        tg::Value& car = record.cars()[tractor->name];
        tg::Value& bin = record.root["Parts"][tractor->name];
        for (const auto& part : items.parts()) {
            if (!car.has(part->category))
                car[part->category] = part->name;
            else
                bin[part->category][part->name] = part->name;
        }
        car["CustomGears"] = tg::defaultGearsFor(tractor->gears);
        car["CustomGears"][tg::Key(1)] = 2.8345678901234567;
    }
    record.setSelectedCar(items.tractors().front()->name);
    for (const auto& [raceClass, hp] : tg::CAR_ACTUAL_HP) {
        for (int n = 1; n <= 9; ++n) {
            tg::Value* result = record.resultRecord(std::string(raceClass), n);
            (*result)["status"] = tg::RACE_STATUS_COMPLELTE;
            (*result)["besttime"] = 152.25 + n;
            (*result)["bestvehicle"] = items.tractors().back()->name;
        }
    }
    for (const char* flag : {"soundEnabled", "musicEnabled", "showFPS", "flippedGauges"})
        record.setFlag(flag, true);
    record.root["lastGiftTime"] = 1766455200;
    record.root["races"] = 412;
    return record;
}

void BM_SaveText(benchmark::State& state) {
    const tg::PlayerRecord record = fullRecord();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = record.saveText();
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveText)->Unit(benchmark::kMicrosecond);

void BM_LoadText(benchmark::State& state) {
    const std::string text = fullRecord().saveText();
    for (auto _ : state) {
        auto parsed = tg::parseSaveText(text);
        if (!parsed) state.SkipWithError("the full record did not read back");
        benchmark::DoNotOptimize(parsed);
    }
}
BENCHMARK(BM_LoadText)->Unit(benchmark::kMicrosecond);

void BM_SaveGameToStorage(benchmark::State& state) {
    const tg::ScratchDirectory dir{"tg-bench-"};
    tg::HeadlessPlatform platform(dir.path());
    tg::PlayerRecord record = fullRecord();
    for (auto _ : state) {
        if (!record.save(platform)) state.SkipWithError("save failed");
        platform.clearEvents();
    }
}
BENCHMARK(BM_SaveGameToStorage)->Unit(benchmark::kMicrosecond);

void BM_LoadGameFromStorage(benchmark::State& state) {
    const tg::ScratchDirectory dir{"tg-bench-"};
    tg::HeadlessPlatform platform(dir.path());
    tg::PlayerRecord saved = fullRecord();
    saved.save(platform);
    for (auto _ : state) {
        tg::PlayerRecord record;
        record.load(platform);
        benchmark::DoNotOptimize(record);
        platform.clearEvents();
    }
}
BENCHMARK(BM_LoadGameFromStorage)->Unit(benchmark::kMicrosecond);

}  // namespace
