#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/scratch_directory.h"
#include "headless/headless_platform.h"
#include "shell/game.h"
#include "ui/dialogs.h"

namespace tg {

// Counts what reaches the platform's screen-control calls.
class CountingPlatform : public HeadlessPlatform {
public:
    using HeadlessPlatform::HeadlessPlatform;
    void addScreenControl(const ScreenControlValues& v) override {
        ++adds;
        HeadlessPlatform::addScreenControl(v);
    }
    void updateScreenControl(const ScreenControlValues& v) override {
        ++updates;
        HeadlessPlatform::updateScreenControl(v);
    }
    int adds = 0;
    int updates = 0;
};

// A bare controller (no screens made) on a headless platform over a fresh
// storage directory.
class UiTest : public ::testing::Test {
protected:
    UiTest() : platform(storage.path()), controller(platform) { platform.setClock(1700000000); }

    int countEvents(const std::string& line) const {
        const auto& e = platform.events();
        return static_cast<int>(std::count(e.begin(), e.end(), line));
    }

    // Pointer 0 as the game-drawn controls read it, in pixels.
    void pointer(bool down, double x, double y) { platform.setPointer(0, {down, x, y}); }

    ScratchDirectory storage;
    CountingPlatform platform;
    Game controller;
    GameContext& ctx = controller.context();
};

// Remembers every result a dialog hands back.
struct RecordingOwner : DialogOwner {
    std::vector<std::string> messages;
    std::vector<std::string> options;
    void MessageMenuCallback(const std::string& m) override { messages.push_back(m); }
    void optionsMenuCallback(const std::string& i) override { options.push_back(i); }
};

}  // namespace tg
