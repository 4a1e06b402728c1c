#pragma once

// Set-up shared by the benchmarks: a scratch storage directory that goes
// with the benchmark, and a game started on the headless platform over it.

#include <memory>

#include "common/scratch_directory.h"
#include "headless/headless_platform.h"
#include "headless/host_loop.h"
#include "shell/game.h"

namespace tg {

inline constexpr double BENCH_CLOCK = 1700000000;        // seconds
inline constexpr double BENCH_FRAME_SECONDS = 1.0 / 60;  // the hosts' fixed step

// A game started (init, reset) on the headless platform over its own
// storage, at a fixed clock. Check ok() first: without storage there is no
// game.
class BenchGame {
public:
    BenchGame() {
        if (storage_.path().empty()) return;
        platform_ = std::make_unique<HeadlessPlatform>(storage_.path());
        platform_->setClock(BENCH_CLOCK);
        game_ = startGame(*platform_);
    }
    ~BenchGame() {
        game_.reset();  // the game goes before its platform and storage
        platform_.reset();
    }
    BenchGame(const BenchGame&) = delete;
    BenchGame& operator=(const BenchGame&) = delete;

    bool ok() const { return game_ != nullptr; }
    HeadlessPlatform& platform() { return *platform_; }
    Game& game() { return *game_; }

    void frame() { runFrame(*platform_, *game_, BENCH_FRAME_SECONDS); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }

private:
    ScratchDirectory storage_{"tg-bench-"};
    std::unique_ptr<HeadlessPlatform> platform_;
    std::unique_ptr<Game> game_;
};

}  // namespace tg
