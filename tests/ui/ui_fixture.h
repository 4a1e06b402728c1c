#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/game_context.h"
#include "common/scratch_directory.h"
#include "data/asset_registry.h"
#include "data/player_record.h"
#include "headless/headless_platform.h"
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

// Stands for the game's controller: remembers what the widgets asked of it.
struct RecordingController : Controller {
    std::vector<Mode> modes;
    std::vector<PullEntry> pulls;
    PullEntry entry;
    bool music = true;  // the music setting, on at the start as the game's
    std::vector<bool> soundSwitches;
    void setMode(Mode mode) override { modes.push_back(mode); }
    void startPull(const PullEntry& e) override {
        entry = e;
        pulls.push_back(e);
    }
    const PullEntry& pullEntry() const override { return entry; }
    void musicEnabled(bool enabled) override { music = enabled; }
    void soundEnabled(bool enabled) override { soundSwitches.push_back(enabled); }
};

// What the widgets share, as a run of the game holds it, on a headless
// platform over a fresh storage directory; no screens, no game.
class UiTest : public ::testing::Test {
protected:
    UiTest() : platform(storage.path()), textures(platform) { platform.setClock(1700000000); }

    int countEvents(const std::string& line) const {
        const auto& e = platform.events();
        return static_cast<int>(std::count(e.begin(), e.end(), line));
    }

    // Pointer 0 as the game-drawn controls read it, in pixels.
    void pointer(bool down, double x, double y) { platform.setPointer(0, {down, x, y}); }

    ScratchDirectory storage;
    CountingPlatform platform;
    AssetRegistry textures;
    PlayerRecord record;
    Random random;
    Settings settings;
    RecordingController controller;
    GameContext context{{platform, textures}, record, random, settings, controller};
    GameContext& ctx = context;
};

// Remembers every result a dialog hands back.
struct RecordingOwner : DialogOwner {
    std::vector<std::string> messages;
    std::vector<std::string> options;
    void MessageMenuCallback(const std::string& m) override { messages.push_back(m); }
    void optionsMenuCallback(const std::string& i) override { options.push_back(i); }
};

}  // namespace tg
