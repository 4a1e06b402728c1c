#include "headless/script_runner.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "data/number_text.h"
#include "headless/headless_platform.h"
#include "shell/boot.h"
#include "shell/game.h"

namespace tg {

namespace {

inline constexpr double DEFAULT_FRAME_SECONDS = 1.0 / 60.0;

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

std::optional<double> parseNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<int> parseInt(const std::string& text) {
    std::optional<double> value = parseNumber(text);
    if (!value || *value != std::floor(*value) || std::fabs(*value) > 1e9) return std::nullopt;
    return static_cast<int>(*value);
}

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
            std::optional<int> w = parseInt(text.substr(0, x));
            std::optional<int> h =
                x == std::string::npos ? std::nullopt : parseInt(text.substr(x + 1));
            if (!w || !h || *w <= 0 || *h <= 0) {
                std::fprintf(stderr, "tillgrove: --viewport wants WxH, got %s\n", text.c_str());
                return false;
            }
            options.width = *w;
            options.height = *h;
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

std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

// The text after the first `count` words of a line, leading blanks removed.
std::string restAfter(const std::string& line, int count) {
    std::size_t pos = 0;
    for (int i = 0; i < count; ++i) {
        pos = line.find_first_not_of(" \t", pos);
        if (pos == std::string::npos) return "";
        pos = line.find_first_of(" \t", pos);
        if (pos == std::string::npos) return "";
    }
    pos = line.find_first_not_of(" \t", pos);
    return pos == std::string::npos ? "" : line.substr(pos);
}

class Runner {
public:
    explicit Runner(HeadlessPlatform& platform) : platform_(platform) {}
    void attach(Game& game) { game_ = &game; }

    // Lines that only set up the host (and blanks and comments): those at the
    // top of a script run before the game boots, so that a reply or a clock
    // is in place for the first showing of the main menu.
    static bool setsUpHostOnly(const std::string& text) {
        std::vector<std::string> words = splitWords(text);
        if (words.empty() || words[0][0] == '#') return true;
        return words[0] == "reply" || words[0] == "clock" || words[0] == "viewport" ||
               words[0] == "tilt";
    }

    // Runs one frame; false once the game has asked to quit.
    bool frame(double dt) {
        platform_.beginFrame();
        game_->update(dt);
        game_->render();
        platform_.endFrame();
        platform_.advanceClock(dt);
        return settle();
    }

    // Answers the game's requests between frames: a reset request resets the
    // game before the next frame; false once it has asked to quit.
    bool settle() {
        if (platform_.quitRequested()) return false;
        if (platform_.resetRequested()) {
            platform_.clearRequests();
            game_->reset();
        }
        return !platform_.quitRequested();
    }

    // Returns 0 to go on, 1 when the game quit, 2 on a bad line.
    int line(const std::string& raw, int number) {
        std::string text = raw;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        std::vector<std::string> words = splitWords(text);
        if (words.empty() || words[0][0] == '#') return 0;
        const std::string& verb = words[0];
        auto bad = [&](const char* why) {
            std::fprintf(stderr, "tillgrove: script line %d: %s: %s\n", number, why, text.c_str());
            return 2;
        };
        auto number_at = [&](std::size_t i) -> std::optional<double> {
            return i < words.size() ? parseNumber(words[i]) : std::nullopt;
        };

        if (verb == "frames") {
            std::optional<int> count = words.size() > 1 ? parseInt(words[1]) : std::nullopt;
            double dt = DEFAULT_FRAME_SECONDS;
            if (words.size() > 2) {
                std::optional<double> given = number_at(2);
                if (!given || *given < 0) return bad("frames wants N [DT]");
                dt = *given;
            }
            if (!count || *count < 0 || words.size() > 3) return bad("frames wants N [DT]");
            for (int i = 0; i < *count; ++i) {
                if (!frame(dt)) return 1;
            }
            return 0;
        }
        if (verb == "down" || verb == "move" || verb == "up") {
            std::optional<double> x = number_at(1), y = number_at(2);
            std::optional<int> pointer = words.size() > 3 ? parseInt(words[3]) : 0;
            if (!x || !y || !pointer || words.size() > 4) return bad("wants X Y [P]");
            if (verb == "down") platform_.pointerDown(*pointer, *x, *y);
            if (verb == "move") platform_.pointerMove(*pointer, *x, *y);
            if (verb == "up") platform_.pointerUp(*pointer, *x, *y);
            return settle() ? 0 : 1;
        }
        if (verb == "tap") {
            std::optional<double> x = number_at(1), y = number_at(2);
            if (!x || !y || words.size() != 3) return bad("tap wants X Y");
            platform_.pointerDown(0, *x, *y);
            if (!settle() || !frame(DEFAULT_FRAME_SECONDS)) return 1;
            platform_.pointerUp(0, *x, *y);
            if (!settle() || !frame(DEFAULT_FRAME_SECONDS)) return 1;
            return 0;
        }
        if (verb == "key") {
            if (words.size() != 2 || words[1] != "back") return bad("key wants back");
            platform_.setSpecialKey(SPECIAL_KEY_BACK);
            return 0;
        }
        if (verb == "char") {
            std::optional<int> code = words.size() == 2 ? parseInt(words[1]) : std::nullopt;
            if (!code || *code < 0) return bad("char wants a character code");
            platform_.setTypedCharacter(*code);
            return 0;
        }
        if (verb == "tilt") {
            std::optional<double> ax = number_at(1), ay = number_at(2), az = number_at(3);
            if (!ax || !ay || !az || words.size() != 4) return bad("tilt wants AX AY AZ");
            platform_.setAccelerometer(Vec3{*ax, *ay, *az});
            return 0;
        }
        if (verb == "host") {
            game_->callback(restAfter(text, 1));
            return settle() ? 0 : 1;
        }
        if (verb == "reply") {
            if (words.size() < 2) return bad("reply wants COMMAND TEXT");
            platform_.setHostReply(words[1], restAfter(text, 2));
            return 0;
        }
        if (verb == "clock") {
            std::optional<double> t = number_at(1);
            if (!t || words.size() != 2) return bad("clock wants seconds");
            platform_.setClock(*t);
            return 0;
        }
        if (verb == "viewport") {
            std::optional<int> w = words.size() > 1 ? parseInt(words[1]) : std::nullopt;
            std::optional<int> h = words.size() > 2 ? parseInt(words[2]) : std::nullopt;
            if (!w || !h || *w <= 0 || *h <= 0 || words.size() != 3)
                return bad("viewport wants W H");
            platform_.setViewport(*w, *h);
            return 0;
        }
        if (verb == "print" && words.size() == 2) {
            const std::string& what = words[1];
            if (what == "money") {
                emit("money " + formatNumber(game_->record.money()));
                return 0;
            }
            if (what == "selected") {
                emit("selected " + game_->record.selectedCar());
                return 0;
            }
            if (what == "mode") {
                emit("mode " + formatNumber(game_->mode));
                return 0;
            }
            if (what == "record") {
                emit(game_->record.saveText());
                return 0;
            }
        }
        return bad("unknown script line");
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
    if (options.storage.empty()) {
        options.storage = makeTemporaryStorage();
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
    auto start = [&] {
        game = bootGame(platform);
        game->modeObserver = [&platform](int mode) { platform.note("mode " + formatNumber(mode)); };
        game->init();
        if (options.seed) game->random.seed(*options.seed);
        game->reset();
    };

    Runner runner(platform);
    std::string text;
    int number = 0;
    int status = 0;
    while (status == 0 && std::getline(*script, text)) {
        if (!game && !Runner::setsUpHostOnly(text)) {
            start();
            runner.attach(*game);
        }
        status = runner.line(text, ++number);
    }
    if (!game && status == 0) start();
    std::fflush(stdout);
    return status == 2 ? 2 : 0;
}

}  // namespace tg
