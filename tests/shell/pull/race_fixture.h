#pragma once

// One game on the headless platform with the real pull screen, a tractor
// owned and selected, and a listener standing in for the pull selection.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/catalogue.h"
#include "headless/headless_platform.h"
#include "pull/race.h"
#include "shell/boot.h"
#include "shell/game.h"
#include "support/game_fixture.h"

namespace tg {

struct RecordedResults : RaceResultListener {
    std::vector<std::pair<int, double>> calls;
    void postRaceUpdate(int result, double distanceFeet) override {
        calls.emplace_back(result, distanceFeet);
    }
};

class RaceTest : public HeadlessGameTest {
protected:
    void SetUp() override {
        game = bootGame(platform);
        game->init();
        game->random.seed(1);
        game->modeObserver = [this](Mode mode) { modes.push_back(mode); };
        own("Big Yeller");
        race = game->raceModule();
        race->resultListener = &results;
    }

    // A fresh tractor record for `name`, selected.
    Value& own(const std::string& name) {
        game->record.cars().set(name, defaultVehicleSave());
        game->record.addCarPartsBin(name);
        game->record.setSelectedCar(name);
        return *game->record.carRecord(name);
    }

    void startQuickPull() {
        game->startPull(PullEntry{});
        frame();  // the set-up update
    }

    void startEventPull(double goal, std::optional<double> payout) {
        game->startPull(PullEntry{.quick = false, .goalDistance = goal, .fixedPayout = payout});
        frame();
    }

    // Runs frames until the pull screen is in `state`; fails after a limit so
    // a fault cannot hang the test.
    void runUntil(Race::State state, int maxFrames = 20000) {
        for (int i = 0; i < maxFrames && race->state() != state; ++i) frame();
        ASSERT_EQ(race->state(), state);
    }

    // Ends the running pull with the tractor standing at `feet`.
    void finishAt(double feet) {
        runUntil(Race::State::Racing);
        Car& car = race->tractor();
        car.setAccelerating(0);
        car.rpm = 0;
        car.speed = 0;
        car.distance = feet;
        car.maxDistance = feet;
        car.isFinished = true;
        frame();
        ASSERT_EQ(race->state(), Race::State::Replay);
        ASSERT_DOUBLE_EQ(race->tractor().maxDistance, feet);
    }

    // Through the replay (skipped) onto the result board, `seconds` into it.
    void onResultBoardFor(double seconds) {
        if (race->state() == Race::State::Replay) tapControl("skip");
        runUntil(Race::State::Postrace);
        for (double t = 0; t < seconds - 1e-9; t += TEST_FRAME) frame();
    }

    const ScreenControlValues* control(const std::string& name) const {
        return platform.screenControl(name);
    }
    static double centreX(const ScreenControlValues& c) { return (c.drawLeft + c.drawRight) / 2; }
    static double centreY(const ScreenControlValues& c) { return (c.drawTop + c.drawBottom) / 2; }

    // A finger down and up on the middle of a live control.
    void tapControl(const std::string& name, int pointer = 0) {
        const ScreenControlValues* c = control(name);
        ASSERT_NE(c, nullptr) << name;
        const double x = centreX(*c), y = centreY(*c);
        platform.pointerDown(pointer, x, y);
        platform.pointerUp(pointer, x, y);
    }

    const std::vector<std::string>& hostCommands() const { return platform.hostCommands(); }
    int countHost(const std::string& command) const {
        const auto& h = platform.hostCommands();
        return static_cast<int>(std::count(h.begin(), h.end(), command));
    }
    bool logged(const std::string& line) const {
        const auto& l = platform.logLines();
        return std::find(l.begin(), l.end(), line) != l.end();
    }

    Race* race = nullptr;
    RecordedResults results;
    std::vector<Mode> modes;
};

}  // namespace tg
