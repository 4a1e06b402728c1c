// The soak test: many sessions of random but legal input through the real
// game on the recording platform. Input goes only where a player could put
// it: the centres of the controls and pictures on screen, the throttle and
// clutch held for a while, the back key. After every session the points are
// a finite number, no part ever owned is lost, and the save file reads back.
//
//   tillgrove-soak SESSIONS [SEED]

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "common/file_store.h"
#include "common/scratch_directory.h"
#include "data/player_record.h"
#include "headless/headless_platform.h"
#include "headless/host_loop.h"
#include "shell/game.h"

namespace fs = std::filesystem;

namespace {

using Owned = std::tuple<std::string, std::string, std::string>;  // tractor, category, part

// Every (tractor, category, part) the record holds, installed or in a bin.
std::set<Owned> ownedParts(const tg::Value& record) {
    std::set<Owned> owned;
    for (const tg::TableEntry& car : record.get("Cars").entries()) {
        for (const tg::TableEntry& slot : car.value.entries())
            if (slot.value.isString())
                owned.insert({car.key.text, slot.key.text, slot.value.asString()});
        for (const tg::TableEntry& bin : record.get("Parts").get(car.key.text).entries())
            for (const tg::TableEntry& part : bin.value.entries())
                owned.insert({car.key.text, bin.key.text, part.key.text});
    }
    return owned;
}

class Soak {
public:
    Soak(const fs::path& dir, unsigned seed) : dir_(dir), random_(seed) {}

    // One session: start the game from the storage directory, play at random,
    // close it. False when an invariant broke (it says which).
    bool session(int number, int& pulls) {
        tg::HeadlessPlatform platform(dir_.string());
        platform.setClock(1700000000 + number * 4000.0);
        std::unique_ptr<tg::Game> game = tg::startGame(platform, random_());

        std::set<Owned> before = ownedParts(game->record.root);
        for (const Owned& o : everOwned_)
            if (!before.count(o)) return fail(number, "a part owned before the restart is gone", o);

        int steps = 40 + static_cast<int>(random_() % 80);
        for (int step = 0; step < steps && !platform.quitRequested(); ++step) {
            bool wasRace = game->mode() == tg::MODE_RACE;
            act(platform, *game);
            if (!wasRace && game->mode() == tg::MODE_RACE) ++pulls;
            if (!std::isfinite(game->record.money()))
                return fail(number, "points are not finite", {});
            std::set<Owned> now = ownedParts(game->record.root);
            for (const Owned& o : everOwned_)
                if (!now.count(o)) return fail(number, "a part was lost", o);
            everOwned_.insert(now.begin(), now.end());
        }
        game->saveGame();
        std::string text = tg::readWholeFile((dir_ / "savegame.data").string()).value_or("");
        if (!tg::parseSaveText(text)) return fail(number, "the save file does not read back", {});
        return true;
    }

private:
    void frames(tg::HeadlessPlatform& platform, tg::Game& game, int n) {
        for (int i = 0; i < n && !platform.quitRequested(); ++i)
            tg::runHostFrame(platform, game, 1.0 / 60);
    }

    void tap(tg::HeadlessPlatform& platform, tg::Game& game, double x, double y) {
        platform.pointerDown(0, x, y);
        frames(platform, game, 1);
        platform.pointerUp(0, x, y);
        frames(platform, game, 1);
    }

    void act(tg::HeadlessPlatform& platform, tg::Game& game) {
        frames(platform, game, 1);
        unsigned roll = random_() % 100;
        if (game.mode() == tg::MODE_RACE && roll < 60) {
            // Drive: throttle (and sometimes the clutch) held for a while.
            const tg::ScreenControlValues* throttle = platform.screenControl("scrollBg");
            const tg::ScreenControlValues* clutch = platform.screenControl("clutchBg");
            if (throttle) {
                double x = (throttle->drawLeft + throttle->drawRight) / 2;
                double y = throttle->drawTop +
                           (throttle->drawBottom - throttle->drawTop) * (random_() % 100) / 100.0;
                platform.pointerDown(0, x, y);
                if (clutch && random_() % 4 == 0)
                    platform.pointerDown(1, (clutch->drawLeft + clutch->drawRight) / 2,
                                         clutch->drawTop + 10);
                frames(platform, game, 30 + static_cast<int>(random_() % 400));
                platform.pointerUp(0, x, y);
                if (clutch)
                    platform.pointerUp(1, (clutch->drawLeft + clutch->drawRight) / 2,
                                       clutch->drawBottom);
            } else {
                frames(platform, game, 60 + static_cast<int>(random_() % 300));
                tap(platform, game, 640, 300);  // the result board takes a tap anywhere
            }
            return;
        }
        if (roll < 3) {
            platform.setSpecialKey(tg::SPECIAL_KEY_BACK);
            frames(platform, game, 1);
            return;
        }
        // Tap something on screen: an interactive control, or a drawn picture
        // (the game's own buttons are pictures the game hit-tests itself).
        // Controls are favoured: that is where most of a player's taps go.
        std::vector<std::pair<double, double>> controls, pictures;
        auto onScreen = [&](double x, double y) {
            return x >= 0 && y >= 0 && x < platform.viewportWidth() &&
                   y < platform.viewportHeight();
        };
        for (const tg::ScreenControlValues& c : platform.screenControls().controls()) {
            double x = (c.drawLeft + c.drawRight) / 2, y = (c.drawTop + c.drawBottom) / 2;
            if (c.interactive && onScreen(x, y)) controls.push_back({x, y});
        }
        for (const auto& q : platform.quads())
            if (!q.background && q.width > 20 && q.height > 20 && q.width < 700 &&
                onScreen(q.cx, q.cy))
                pictures.push_back({q.cx, q.cy});
        // Labels drawn by the game mark its text-only buttons (dialogs, options).
        for (const auto& t : platform.texts())
            if (onScreen(t.x, t.y)) pictures.push_back({t.x, t.y});
        const auto& pool =
            (!controls.empty() && (pictures.empty() || random_() % 10 < 7)) ? controls : pictures;
        if (pool.empty()) {
            frames(platform, game, 10);
            return;
        }
        auto [x, y] = pool[random_() % pool.size()];
        if (trace_)
            std::fprintf(stderr, "mode %d: tap %.0f %.0f of %zu controls, %zu pictures\n",
                         tg::modeNumber(game.mode()), x, y, controls.size(), pictures.size());
        tap(platform, game, x, y);
        // Give sliding buttons and carousels time to settle, as a player would.
        frames(platform, game, 15 + static_cast<int>(random_() % 30));
    }

    bool fail(int number, const char* what, const Owned& o) {
        std::fprintf(stderr, "soak: session %d: %s (%s / %s / %s)\n", number, what,
                     std::get<0>(o).c_str(), std::get<1>(o).c_str(), std::get<2>(o).c_str());
        return false;
    }

    fs::path dir_;
    std::mt19937 random_;
    std::set<Owned> everOwned_;
    bool trace_ = std::getenv("SOAK_TRACE") != nullptr;  // prints every tap, for a failing seed
};

}  // namespace

int main(int argc, char** argv) {
    int sessions = argc > 1 ? std::atoi(argv[1]) : 10000;
    unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 2026;
    // A directory of its own, so that two runs at once never share a save.
    tg::ScratchDirectory scratch("tillgrove-soak-" + std::to_string(seed) + "-");
    if (scratch.path().empty()) {
        std::printf("soak: cannot make a storage directory under %s\n",
                    fs::temp_directory_path().c_str());
        return 1;
    }
    const fs::path dir = scratch.path();
    Soak soak(dir, seed);
    int pulls = 0;
    for (int i = 1; i <= sessions; ++i) {
        if (!soak.session(i, pulls)) {
            std::printf("soak: failed in session %d (storage kept in %s)\n", i, dir.c_str());
            scratch.keep();
            return 1;
        }
    }
    std::optional<tg::ParsedSave> last =
        tg::parseSaveText(tg::readWholeFile((dir / "savegame.data").string()).value_or(""));
    std::printf(
        "soak: %d sessions, %d pulls, every invariant held; %zu tractors and %zu parts owned, %g "
        "points\n",
        sessions, pulls, last ? last->record.get("Cars").size() : 0,
        last ? ownedParts(last->record).size() : 0,
        last ? last->record.get("Money").asNumber() : 0.0);
    return 0;
}
