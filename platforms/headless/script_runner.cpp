/*
 * Turns the command line into a run of the real game driven by a script. The options settle on a
 * storage directory, and its lock is tried before anything plays. The player then gives its set-up
 * lines to the Runner, the game boots, and the loop plays one frame for each frame length the
 * player hands out. The Runner passes script lines to the platform or the game and keeps one
 * stopped flag, set from the game's answered requests, which ends the run. With --catalogue
 * neither script nor storage is touched.
 */
#include "headless/script_runner.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "base/number_text.h"
#include "common/file_store.h"
#include "common/scratch_directory.h"
#include "common/script_game.h"
#include "common/script_line.h"
#include "common/script_player.h"
#include "common/storage_lock.h"
#include "data/catalogue.h"
#include "headless/headless_platform.h"
#include "headless/host_loop.h"
#include "shell/game.h"

namespace tg {

namespace {

struct Options {
    std::string script;
    std::string storage;
    std::string oldStorage;
    std::string assets;
    int width = 1280, height = 768;  // pixels
    double density = 1;              // pixels per point
    // Left empty, the platform's clock is not set here at all, which differs from setting it to 0.
    std::optional<double> clock;     // seconds
    std::optional<unsigned long long> seed;
    bool catalogue = false;
};

void usage() {
    std::fprintf(stderr,
                 "usage: tillgrove --headless --script FILE [--storage DIR] [--old-storage DIR]\n"
                 "                 [--viewport WxH] [--density N] [--clock SECONDS] [--seed N]\n"
                 "                 [--assets DIR]\n"
                 "       tillgrove --catalogue\n");
}

// Returns false (after saying why) on a bad command line.
bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument as this option's value and moves i past it, so the loop does not
        // read it as an option too. The value is taken as it stands, dashes or not: `--script
        // --seed` names a script called "--seed".
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "tillgrove: %s needs a value\n", arg.c_str());
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string text;
        if (arg == "--headless") {
            continue;
        } else if (arg == "--catalogue") {
            options.catalogue = true;
        } else if (arg == "--script") {
            if (!value(options.script)) return false;
        } else if (arg == "--storage") {
            if (!value(options.storage)) return false;
        } else if (arg == "--old-storage") {
            if (!value(options.oldStorage)) return false;
        } else if (arg == "--assets") {
            if (!value(options.assets)) return false;
        } else if (arg == "--viewport") {
            if (!value(text)) return false;
            // "640x480" splits at the first x into 640 and 480. Without an x, substr(0, npos) is
            // the whole text and h stays empty, so "640" alone is refused.
            std::size_t x = text.find('x');
            std::optional<int> w = parseScriptInt(text.substr(0, x));
            std::optional<int> h =
                x == std::string::npos ? std::nullopt : parseScriptInt(text.substr(x + 1));
            if (!w || !h || *w <= 0 || *h <= 0) {
                std::fprintf(stderr, "tillgrove: --viewport wants WxH, got %s\n", text.c_str());
                return false;
            }
            options.width = *w;
            options.height = *h;
        } else if (arg == "--density") {
            if (!value(text)) return false;
            std::optional<double> d = parseNumber(text);
            if (!d || *d <= 0 || *d > 8) {
                std::fprintf(stderr, "tillgrove: --density wants pixels per point, got %s\n",
                             text.c_str());
                return false;
            }
            options.density = *d;
        } else if (arg == "--clock") {
            if (!value(text)) return false;
            options.clock = parseNumber(text);
            if (!options.clock) {
                std::fprintf(stderr, "tillgrove: --clock wants seconds, got %s\n", text.c_str());
                return false;
            }
        } else if (arg == "--seed") {
            if (!value(text)) return false;
            char* end = nullptr;
            unsigned long long seed = std::strtoull(text.c_str(), &end, 10);
            // strtoull alone would skip leading spaces and accept a minus sign, wrapping the
            // number round, so the first character must be a digit. The check on end refuses
            // trailing text, as in "12a".
            if (text.empty() || text[0] < '0' || text[0] > '9' || *end != '\0') {
                std::fprintf(stderr, "tillgrove: --seed wants a whole number, got %s\n",
                             text.c_str());
                return false;
            }
            options.seed = seed;
        } else {
            std::fprintf(stderr, "tillgrove: unknown option %s\n", arg.c_str());
            return false;
        }
    }
    // A script is required even when --headless was not given; the catalogue is the one run
    // without it.
    if (!options.catalogue && options.script.empty()) {
        std::fprintf(stderr, "tillgrove: --headless needs --script FILE\n");
        return false;
    }
    return true;
}

void emit(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
}

// The headless platform as a script's target: each line acts on it at once,
// and the game's requests are answered after every line that can raise one.
class Runner : public ScriptTarget {
public:
    explicit Runner(HeadlessPlatform& platform) : platform_(platform) {}
    void attach(Game& game) { game_ = &game; }

    // Runs one frame; false once the game has asked to quit.
    bool frame(double dt) {
        // The result is kept as well as returned, because the player and the end of runHeadless
        // ask for it through scriptStopped.
        stopped_ = !runHostFrame(platform_, *game_, dt);
        return !stopped_;
    }

    void scriptPointer(const std::string& verb, int pointer, double x, double y) override {
        platform_.input().pointerUsed();
        if (verb == "down") platform_.pointerDown(pointer, x, y);
        if (verb == "move") platform_.pointerMove(pointer, x, y);
        if (verb == "up") platform_.pointerUp(pointer, x, y);
        // A touch can make the game ask for a reset or a quit at once, without a frame in between,
        // so it is answered before the next line runs.
        settle();
    }
    void scriptSpecialKey(int key) override { platform_.setSpecialKey(key); }
    void scriptCharacter(int code) override { platform_.setTypedCharacter(code); }
    void scriptTilt(Vec3 reading) override { platform_.setAccelerometer(reading); }
    void scriptHostMessage(const std::string& text) override {
        game_->callback(text);
        settle();
    }
    void scriptReply(const std::string& command, const std::string& text) override {
        platform_.setHostReply(command, text);
    }
    void scriptClock(double seconds) override { platform_.setClock(seconds); }
    void scriptViewport(int width, int height, double density) override {
        // Size and density are both set before the game looks, so it never lays out a new size
        // with the old density. During set-up there is no game yet, and the values simply wait for
        // the boot.
        platform_.setViewport(width, height);
        platform_.setPixelsPerPoint(density);
        // Laid out again before the next line can touch the screen.
        if (game_ != nullptr) game_->checkViewport();
    }
    std::optional<Point> scriptPlace(const std::string& name) override {
        // Before the boot there are no controls to find, so a named place has no answer.
        if (game_ == nullptr) return std::nullopt;
        return gamePlace(*game_, platform_.screenControls(), name);
    }
    void scriptPrint(const std::string& what) override {
        emit(printedLine(*game_, platform_.input().focus(), what));
    }
    void scriptKey(const std::string& name, bool down) override {
        // A name that is not a known key changes nothing here, and the same goes for the pad's
        // buttons and axes below.
        if (std::optional<InputKey> k = inputKeyNamed(name)) platform_.input().key(*k, down);
    }
    void scriptPad(const std::string& verb, const std::string& name, int raw) override {
        // Key and pad lines only feed the input state. The game feels them when applyGameInput
        // runs at the start of the next frame, so nothing needs settling here.
        GameInput& in = platform_.input();
        if (verb == "detach") in.padRemoved();
        if (verb == "down" || verb == "up")
            if (std::optional<PadButton> b = padButtonNamed(name)) in.padButton(*b, verb == "down");
        if (verb == "axis")
            if (std::optional<PadAxis> a = padAxisNamed(name))
                in.padAxis(*a, padAxisValue(*a, controllerAxisFromRaw(*a, raw)));
    }
    bool scriptStopped() const override { return stopped_; }

private:
    // For lines that run game code outside a frame. It needs an attached game, and it overwrites
    // the flag with the latest answer.
    void settle() { stopped_ = !answerRequests(platform_, *game_); }

    HeadlessPlatform& platform_;
    Game* game_ = nullptr;  // attached once booted; host set-up lines need none
    bool stopped_ = false;
};

int printCatalogue() {
    emit(catalogueJson());
    return 0;
}

}  // namespace

// The exit status is 0 after a full run or the catalogue, 2 for a bad command line, an unreadable
// or faulty script or no storage, and 3 when another copy holds the storage.
int runHeadless(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        usage();
        return 2;
    }
    if (options.catalogue) return printCatalogue();

    std::ifstream file;
    std::istream* script = &std::cin;
    // A script named "-" is read from standard input. Otherwise `script` points at the local
    // stream, which therefore has to live as long as the reading does.
    if (options.script != "-") {
        file.open(options.script);
        if (!file) {
            std::fprintf(stderr, "tillgrove: cannot read script %s\n", options.script.c_str());
            return 2;
        }
        script = &file;
    }
    // A storage directory made for this run alone goes with it.
    std::optional<ScratchDirectory> temporaryStorage;
    if (options.storage.empty()) {
        // The path is copied into the options, so everything below treats a scratch directory like
        // a named one. An empty path means it could not be made.
        options.storage = temporaryStorage.emplace().path();
        if (options.storage.empty()) {
            std::fprintf(stderr, "tillgrove: cannot make a temporary storage directory\n");
            return 2;
        }
    }

    // Locals are destroyed in reverse order, so the platform outlives the lock and the runner that
    // refer to it, and the scratch directory outlives them all.
    HeadlessPlatform platform(options.storage, options.oldStorage, options.assets);
    platform.setViewport(options.width, options.height);
    platform.setPixelsPerPoint(options.density);
    if (options.clock) platform.setClock(*options.clock);
    // Events share emit with the script's print lines, so both reach stdout as one stream, while
    // command line and script errors go to stderr.
    platform.setEventSink(emit);

    // As on the desktop: one game per storage directory.
    StorageLock storageLock([&platform](const std::string& line) { platform.log(line); });
    std::string lockProblem;
    switch (storageLock.claim(options.storage, &lockProblem)) {
        case StorageClaim::Held:
            break;
        case StorageClaim::HeldElsewhere:
            platform.log("not starting: another copy of the game is using " + options.storage +
                         " (" + lockProblem + ")");
            platform.messageBox(ALREADY_RUNNING_TITLE, ALREADY_RUNNING_TEXT);
            std::fflush(stdout);
            return 3;
        case StorageClaim::Unlockable:
            // Storage that cannot be locked does not stop the run; only a lock held by another
            // copy does.
            platform.log("running without the storage lock: " + lockProblem);
            platform.messageBox(NO_LOCK_TITLE, NO_LOCK_TEXT);
            break;
    }
    platform.setStorageLock(&storageLock);

    // A bad line ends the run where it stands: the lines before it play.
    ScriptPlayer player;
    std::string error;
    // A failed load is remembered rather than reported here, since the lines read before the bad
    // one still have to play.
    const bool loaded = player.load(*script, &error);
    Runner runner(platform);
    // Set-up lines run before the game exists, so the clock, viewport and host replies they set
    // are already in place when it boots.
    player.runSetUp(runner);
    std::unique_ptr<Game> game;
    // A script that loaded boots the game even when set-up used up its lines. One that failed with
    // nothing left to play starts no game.
    if (player.linesLeft() || loaded) {
        game = startGame(platform, options.seed, {}, noteModes(platform));
        runner.attach(*game);
    }
    while (std::optional<double> dt = player.nextFrame(runner)) {
        if (!runner.frame(*dt)) break;
    }
    int status = 0;
    // If the game quit first, the run ended before the bad line mattered, so the load error is not
    // reported and the status stays 0.
    if (!loaded && !runner.scriptStopped()) {
        std::fprintf(stderr, "tillgrove: %s\n", error.c_str());
        status = 2;
    }
    // Unlike a load error, an error met while playing is reported even after a quit.
    if (!player.runError().empty()) {
        std::fprintf(stderr, "tillgrove: %s\n", player.runError().c_str());
        status = 2;
    }
    std::fflush(stdout);
    game = nullptr;  // the game goes before its storage
    return status;
}

}  // namespace tg
