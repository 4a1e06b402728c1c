#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "headless/headless_platform.h"
#include "shell/boot.h"
#include "shell/game.h"
#include "support/game_fixture.h"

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

// One game on the headless platform over a fresh storage directory, booted
// alone where a test wants to look before init.
class GameTest : public HeadlessGameTest {
protected:
    void boot() {
        game = bootGame(platform);
        game->modeObserver = [this](Mode mode) {
            platform.note("mode " + std::to_string(modeNumber(mode)));
        };
    }

    // Replaces every screen by a recording one, as init would have made them.
    void useRecordingScreens() {
        for (int n = 0; n < MODE_COUNT; ++n) {
            const Mode mode = static_cast<Mode>(n);
            auto screen = std::make_unique<RecordingScreen>();
            screens[mode] = screen.get();
            game->useScreen(mode, std::move(screen));
        }
    }

    std::map<Mode, RecordingScreen*> screens;
};

}  // namespace tg
