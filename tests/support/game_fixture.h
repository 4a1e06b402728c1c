#pragma once

// A real game on the headless platform over a fresh storage directory, run
// by frames the way a host runs it. The area fixtures build on this.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "common/scratch_directory.h"
#include "data/player_record.h"
#include "headless/headless_platform.h"
#include "headless/host_loop.h"
#include "shell/game.h"
#include "ui/layout.h"
#include "ui/touch_control.h"

namespace tg {

inline constexpr double TEST_CLOCK = 1700000000;  // seconds
inline constexpr double TEST_FRAME = 1.0 / 60;    // seconds, the hosts' step

// A finger down on a layout point for one frame, lifted the next.
inline void tapLayoutPoint(HeadlessPlatform& platform, Game& game, double x, double y) {
    Point p = fromLayout(platform, x, y);
    platform.pointerDown(0, p.x, p.y);
    runFrame(platform, game, TEST_FRAME);
    platform.pointerUp(0, p.x, p.y);
    runFrame(platform, game, TEST_FRAME);
}

// The same on the middle of a game-drawn button, wherever its group puts it.
inline void tapButton(HeadlessPlatform& platform, Game& game, const UIButton& b) {
    const Rect r = b.hitRect();
    const double x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    platform.pointerDown(0, x, y);
    runFrame(platform, game, TEST_FRAME);
    platform.pointerUp(0, x, y);
    runFrame(platform, game, TEST_FRAME);
}

class HeadlessGameTest : public ::testing::Test {
protected:
    HeadlessGameTest() : platform(storage.path()) { platform.setClock(TEST_CLOCK); }

    // Writes a save file holding the default record changed by `edit`.
    template <typename Edit>
    void writeSave(Edit edit) {
        HeadlessPlatform writer(storage.path());
        PlayerRecord record;
        edit(record);
        ASSERT_TRUE(record.save(writer));
    }

    // Boots a run of the game over the storage directory, as the host does;
    // every mode switch is recorded as the event "mode N".
    void start() { game = startGame(platform, std::nullopt, {}, noteModes(platform)); }

    void frame(double dt = TEST_FRAME) { runFrame(platform, *game, dt); }
    void frames(int n, double dt = TEST_FRAME) {
        for (int i = 0; i < n; ++i) frame(dt);
    }
    void tapAt(double x, double y) { tapLayoutPoint(platform, *game, x, y); }
    void tap(const UIButton& b) { tapButton(platform, *game, b); }

    int countEvents(const std::string& line) const {
        const auto& e = platform.events();
        return static_cast<int>(std::count(e.begin(), e.end(), line));
    }

    ScratchDirectory storage;
    HeadlessPlatform platform;
    std::unique_ptr<Game> game;
};

}  // namespace tg
