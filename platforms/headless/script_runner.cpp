#include "headless/script_runner.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/script_line.h"
#include "data/catalogue.h"
#include "data/number_text.h"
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
    std::optional<double> clock;     // seconds
    std::optional<unsigned long long> seed;
    bool catalogue = false;
};

void usage() {
    std::fprintf(stderr,
                 "usage: tillgrove --headless --script FILE [--storage DIR] [--old-storage DIR]\n"
                 "                 [--viewport WxH] [--clock SECONDS] [--seed N] [--assets DIR]\n"
                 "       tillgrove --catalogue\n");
}

// Returns false (after saying why) on a bad command line.
bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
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
        } else if (arg == "--clock") {
            if (!value(text)) return false;
            options.clock = parseScriptNumber(text);
            if (!options.clock) {
                std::fprintf(stderr, "tillgrove: --clock wants seconds, got %s\n", text.c_str());
                return false;
            }
        } else if (arg == "--seed") {
            if (!value(text)) return false;
            char* end = nullptr;
            unsigned long long seed = std::strtoull(text.c_str(), &end, 10);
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
    if (!options.catalogue && options.script.empty()) {
        std::fprintf(stderr, "tillgrove: --headless needs --script FILE\n");
        return false;
    }
    return true;
}

std::string makeTemporaryStorage() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/tillgrove-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) return "";
    return buffer.data();
}

void emit(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
}

class Runner {
public:
    explicit Runner(HeadlessPlatform& platform) : platform_(platform) {}
    void attach(Game& game) { game_ = &game; }

    // Runs one frame; false once the game has asked to quit.
    bool frame(double dt) { return runHostFrame(platform_, *game_, dt); }
    bool settle() { return answerRequests(platform_, *game_); }

    // Returns false once the game has asked to quit. Host set-up lines work
    // before a game is attached.
    bool run(const ScriptLine& line) {
        using Kind = ScriptLine::Kind;
        switch (line.kind) {
            case Kind::Nothing:
                return true;
            case Kind::Frames:
                for (int i = 0; i < line.count; ++i) {
                    if (!frame(line.dt)) return false;
                }
                return true;
            case Kind::Down:
                platform_.pointerDown(line.pointer, line.x, line.y);
                return settle();
            case Kind::Move:
                platform_.pointerMove(line.pointer, line.x, line.y);
                return settle();
            case Kind::Up:
                platform_.pointerUp(line.pointer, line.x, line.y);
                return settle();
            case Kind::Tap:
                platform_.pointerDown(0, line.x, line.y);
                if (!settle() || !frame(SCRIPT_FRAME_SECONDS)) return false;
                platform_.pointerUp(0, line.x, line.y);
                return settle() && frame(SCRIPT_FRAME_SECONDS);
            case Kind::KeyBack:
                platform_.setSpecialKey(SPECIAL_KEY_BACK);
                return true;
            case Kind::Char:
                platform_.setTypedCharacter(line.code);
                return true;
            case Kind::Tilt:
                platform_.setAccelerometer(Vec3{line.x, line.y, line.z});
                return true;
            case Kind::Host:
                game_->callback(line.text);
                return settle();
            case Kind::Reply:
                platform_.setHostReply(line.command, line.text);
                return true;
            case Kind::Clock:
                platform_.setClock(line.seconds);
                return true;
            case Kind::Viewport:
                platform_.setViewport(line.width, line.height);
                return true;
            case Kind::Print:
                if (line.text == "money") emit("money " + formatNumber(game_->record.money()));
                if (line.text == "selected") emit("selected " + game_->record.selectedCar());
                if (line.text == "mode") emit("mode " + formatNumber(game_->mode));
                if (line.text == "record") emit(game_->record.saveText());
                return true;
        }
        return true;
    }

private:
    HeadlessPlatform& platform_;
    Game* game_ = nullptr;  // attached once booted
};

int printCatalogue() {
    emit(catalogueJson());
    return 0;
}

}  // namespace

int runHeadless(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        usage();
        return 2;
    }
    if (options.catalogue) return printCatalogue();

    std::ifstream file;
    std::istream* script = &std::cin;
    if (options.script != "-") {
        file.open(options.script);
        if (!file) {
            std::fprintf(stderr, "tillgrove: cannot read script %s\n", options.script.c_str());
            return 2;
        }
        script = &file;
    }
    // A storage directory made for this run alone goes with it.
    std::string temporaryStorage;
    if (options.storage.empty()) {
        options.storage = makeTemporaryStorage();
        temporaryStorage = options.storage;
        if (options.storage.empty()) {
            std::fprintf(stderr, "tillgrove: cannot make a temporary storage directory\n");
            return 2;
        }
    }

    HeadlessPlatform platform(options.storage, options.oldStorage, options.assets);
    platform.setViewport(options.width, options.height);
    if (options.clock) platform.setClock(*options.clock);
    platform.setEventSink(emit);

    std::unique_ptr<Game> game;
    auto start = [&] { game = startGame(platform, options.seed, true); };

    Runner runner(platform);
    std::string text;
    int number = 0;
    int status = 0;
    while (status == 0 && std::getline(*script, text)) {
        ++number;
        std::string error;
        std::optional<ScriptLine> line = parseScriptLine(text, &error);
        if (!line) {
            std::fprintf(stderr, "tillgrove: script line %d: %s: %s\n", number, error.c_str(),
                         text.c_str());
            status = 2;
            break;
        }
        if (!game && !setsUpHostOnly(*line)) {
            start();
            runner.attach(*game);
        }
        if (!runner.run(*line)) status = 1;
    }
    if (!game && status == 0) start();
    std::fflush(stdout);
    game = nullptr;  // the game goes before its storage
    if (!temporaryStorage.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(temporaryStorage, ignored);
    }
    return status == 2 ? 2 : 0;
}

}  // namespace tg
