/*
 * Gives the shell tests one game on the headless platform, with its save file in a directory of
 * its own and a clock that moves only when told. A test that needs a stored record calls writeSave
 * first, then boot, then init and reset on the game; start does those last three together.
 * useRecordingScreens swaps the screens once init has run, and the pointers it keeps in screens
 * are borrowed from the game. frame drives one update and render, and countEvents searches what
 * the platform has noted meanwhile.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "headless/headless_platform.h"
#include "shell/boot.h"
#include "shell/game.h"
#include "temp_dir.h"

namespace tg {

// A screen that only counts what the controller asks of it.
struct RecordingScreen : Screen {
    std::vector<std::string> calls;
    void show() override { calls.push_back("show"); }
    void update(double) override { calls.push_back("update"); }
    void render() override { calls.push_back("render"); }
    void cleanUp() override { calls.push_back("cleanUp"); }
    void screenControlPointerDown(const std::string& n, double, double) override {
        calls.push_back("down " + n);
    }
    void screenControlPointerMove(const std::string& n, double, double) override {
        calls.push_back("move " + n);
    }
    void screenControlPointerUp(const std::string& n, double, double) override {
        calls.push_back("up " + n);
    }
    int count(const std::string& call) const {
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }
};

inline constexpr double START_CLOCK = 1700000000;  // seconds

// One game on the headless platform over a fresh storage directory.
class GameTest : public ::testing::Test {
protected:
    GameTest() : platform(storage.path()) { platform.setClock(START_CLOCK); }

    // Writes a save file holding the default record changed by `edit`.
    template <typename Edit>
    void writeSave(Edit edit) {
        HeadlessPlatform writer(storage.path());
        PlayerRecord record;
        edit(record);
        ASSERT_TRUE(record.save(writer));
    }

    void boot() {
        game = bootGame(platform);
        // Mode changes go into the platform's event list, so a test can check their order against
        // saves and music.
        game->modeObserver = [this](int mode) { platform.note("mode " + std::to_string(mode)); };
    }

    void start() {
        boot();
        game->init();
        game->reset();
    }

    // Replaces every screen by a recording one, as init would have made them.
    void useRecordingScreens() {
        auto make = [this](std::unique_ptr<Screen>& slot, int mode) {
            auto screen = std::make_unique<RecordingScreen>();
            // The raw pointer is taken before the move hands the screen to the game, which owns it
            // from then on.
            screens[mode] = screen.get();
            slot = std::move(screen);
        };
        make(game->garageModule, MODE_GARAGE);
        make(game->raceSelectionModule, MODE_RACESELECTION);
        make(game->raceModule, MODE_RACE);
        make(game->mainMenuModule, MODE_MAINMENU);
        make(game->serviceModule, MODE_SERVICE);
        make(game->shopModule, MODE_SHOP);
    }

    void frame(double dt = 1.0 / 60) {
        platform.beginFrame();
        game->update(dt);
        game->render();
        platform.endFrame();
        platform.advanceClock(dt);
    }

    int countEvents(const std::string& line) const {
        const auto& e = platform.events();
        return static_cast<int>(std::count(e.begin(), e.end(), line));
    }

    TempDir storage;
    HeadlessPlatform platform;
    // Declared after platform and so destroyed before it, as the game was booted on that platform.
    std::unique_ptr<Game> game;
    RecordingScreen* screens[6] = {};
};

}  // namespace tg
