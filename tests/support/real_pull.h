#pragma once

// One pull of the real pull screen on the headless platform, for a new
// player who owns and has selected one tractor: the game as a host starts
// it, a quick pull handed over as the pull selection hands it, and fingers
// on the real sliders. Tests read the pull screen itself; hosts and tools
// only its snapshot.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/scratch_directory.h"
#include "data/catalogue.h"
#include "data/player_record.h"
#include "headless/headless_platform.h"
#include "headless/host_loop.h"
#include "headless/pull_fingers.h"
#include "pull/race.h"
#include "shell/game.h"
#include "support/reference_pull.h"

namespace tg {

class RealPull {
public:
    explicit RealPull(const std::string& tractor = REFERENCE_TRACTOR) : platform(storage.path()) {
        platform.setClock(1700000000);
        game = startGame(platform, 7);
        PlayerRecord& record = game->record;
        record.cars().set(tractor, defaultVehicleSave());
        record.addCarPartsBin(tractor);
        record.setSelectedCar(tractor);
    }

    // Hands `entry` to the pull (by default a quick pull on an even track)
    // and runs the update that sets it up.
    void start(double dt, PullStart entry = PullStart{.entry = {}, .trackRandomness = 1.0}) {
        game->startPull(entry);
        fingers.emplace(platform, snapshot().places);
        frame(dt);
    }

    void frame(double dt) {
        runFrame(platform, *game, dt);
        ++frames;
    }

    // Runs frames of the given times in turn, `input` before each, until
    // the pull is judged (the replay begins) or `maxFrames` have run.
    void run(const std::vector<double>& frameTimes, const std::function<void(RealPull&)>& input,
             int maxFrames = 100000) {
        for (std::size_t k = 0; frames < maxFrames; ++k) {
            const Race::State state = race().state();
            if (state == Race::State::Replay || state == Race::State::Postrace) return;
            if (input) input(*this);
            frame(frameTimes[k % frameTimes.size()]);
        }
    }
    void run(double dt, const std::function<void(RealPull&)>& input, int maxFrames = 100000) {
        run(std::vector<double>{dt}, input, maxFrames);
    }

    Race& race() { return *game->raceModule(); }
    Car& car() { return race().tractor(); }
    PullSnapshot snapshot() const { return game->pullSnapshot().value_or(PullSnapshot{}); }

    ScratchDirectory storage;
    HeadlessPlatform platform;
    std::unique_ptr<Game> game;
    std::optional<PullFingers> fingers;
    int frames = 0;
};

}  // namespace tg
