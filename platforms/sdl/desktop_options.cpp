/*
 * Turns the command line into a DesktopOptions and works out two things the host asks for later:
 * the asset folder and the page that challenge links start from. Parsing stops at the first bad
 * argument with a line on stderr, so the options may be half filled when it returns false. A
 * repeated option replaces its earlier value, but screenshots gather in a list, each paired with
 * the frame number that follows it. The two helpers at the end keep no state.
 */
#include "sdl/desktop_options.h"

#include <cstdio>
#include <cstdlib>

#include "base/number_text.h"

namespace tg {

namespace {

// Takes plain digits only. The first-character test refuses the sign or leading space that strtoll
// would accept, and the end test refuses "12x". A number too large comes back as the largest long
// long, which callers with an upper limit then refuse.
std::optional<long long> wholeNumber(const std::string& text) {
    if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0') return std::nullopt;
    return v;
}

}  // namespace

void printDesktopUsage() {
    std::fprintf(
        stderr,
        "usage: tillgrove [--assets DIR] [--storage DIR] [--old-storage DIR]\n"
        "                 [--window WxH] [--density N] [--fullscreen] [--seed N]\n"
        "                 [--script FILE [--keep-open]] [--screenshot FILE --at-frame N]...\n"
        "                 [--bench-frames N]\n"
        "                 [--promoted-page URL] [--promoted-app ID] [--server URL|off]\n"
        "                 [--challenge LINK|PULL_ID] [--site URL]\n"
        "       tillgrove --headless --script FILE ...   (the scripted runner)\n");
}

bool parseDesktopOptions(int argc, char** argv, DesktopOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string value;
        auto take = [&]() {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "tillgrove: %s needs a value\n", arg.c_str());
                return false;
            }
            // Moves the loop's own index, so the value is not read again as an option. The next
            // argument is taken whatever it looks like, even one that starts with dashes.
            value = argv[++i];
            return true;
        };
        auto bad = [&](const char* wants) {
            std::fprintf(stderr, "tillgrove: %s wants %s, got %s\n", arg.c_str(), wants,
                         value.c_str());
            return false;
        };
        if (arg == "--assets") {
            if (!take()) return false;
            options.assets = value;
        } else if (arg == "--storage") {
            if (!take()) return false;
            options.storage = value;
        } else if (arg == "--old-storage") {
            if (!take()) return false;
            options.oldStorage = value;
        } else if (arg == "--script") {
            if (!take()) return false;
            options.script = value;
        } else if (arg == "--keep-open") {
            options.keepOpen = true;
        } else if (arg == "--fullscreen") {
            options.fullScreen = true;
        } else if (arg == "--screenshot") {
            if (!take()) return false;
            // Frames count from 1, so 0 marks a screenshot still waiting for its --at-frame. The
            // check after the loop refuses one left at 0.
            options.screenshots.push_back(Screenshot{value, 0});
        } else if (arg == "--at-frame") {
            if (!take()) return false;
            std::optional<long long> n = wholeNumber(value);
            if (!n || *n < 1 || *n > 100000000) return bad("a frame number from 1");
            // The number goes to the latest screenshot, and only once. In "--screenshot a
            // --screenshot b --at-frame 5", b gets 5 and a stays at 0, so the final check refuses
            // the line.
            if (options.screenshots.empty() || options.screenshots.back().frame != 0) {
                std::fprintf(stderr, "tillgrove: --at-frame follows a --screenshot FILE\n");
                return false;
            }
            options.screenshots.back().frame = static_cast<int>(*n);
        } else if (arg == "--bench-frames") {
            if (!take()) return false;
            std::optional<long long> n = wholeNumber(value);
            if (!n || *n < 1 || *n > 100000000) return bad("a number of frames");
            options.benchFrames = static_cast<int>(*n);
        } else if (arg == "--seed") {
            if (!take()) return false;
            std::optional<long long> n = wholeNumber(value);
            if (!n) return bad("a whole number");
            options.seed = static_cast<unsigned long long>(*n);
        } else if (arg == "--window") {
            if (!take()) return false;
            const std::size_t x = value.find('x');
            // With no x, substr gives the whole text as the width and the height stays empty, so
            // "1280" is refused. "1280x768x2" fails too, because "768x2" is not all digits.
            std::optional<long long> w = wholeNumber(value.substr(0, x));
            std::optional<long long> h =
                x == std::string::npos ? std::nullopt : wholeNumber(value.substr(x + 1));
            if (!w || !h || *w < 64 || *h < 64 || *w > 16384 || *h > 16384) return bad("WxH");
            options.width = static_cast<int>(*w);
            options.height = static_cast<int>(*h);
        } else if (arg == "--density") {
            if (!take()) return false;
            std::optional<double> d = parseNumber(value);
            if (!d || *d < 0.5 || *d > 8) return bad("pixels per point from 0.5 to 8");
            options.density = *d;
        } else if (arg == "--promoted-page") {
            if (!take()) return false;
            options.promotions.promotedPageAddress = value;
        } else if (arg == "--server") {
            if (!take()) return false;
            std::string why;
            // Parsed here only to refuse a bad address early; the text itself is stored, and "off"
            // passes through as a word.
            if (value != "off" && !parseServerAddress(value, &why)) {
                std::fprintf(stderr, "tillgrove: --server: %s\n", why.c_str());
                return false;
            }
            options.server = value;
        } else if (arg == "--challenge") {
            if (!take()) return false;
            if (!challengeIdFrom(value))
                return bad("a challenge link (...?challenge=PULL_ID) or a pull's id");
            options.challenge = value;
        } else if (arg == "--site") {
            if (!take()) return false;
            // rfind from position 0 can match only at the start, so this is a prefix test.
            if (value.rfind("https://", 0) != 0 && value.rfind("http://", 0) != 0)
                return bad("the web address of the game's page");
            options.site = value;
        } else if (arg == "--promoted-app") {
            if (!take()) return false;
            options.promotions.promotedAppId = value;
        } else {
            std::fprintf(stderr, "tillgrove: unknown option %s\n", arg.c_str());
            return false;
        }
    }
    for (const Screenshot& s : options.screenshots)
        if (s.frame == 0) {
            std::fprintf(stderr, "tillgrove: --screenshot %s needs --at-frame N\n", s.file.c_str());
            return false;
        }
    return true;
}

std::string findAssetPack(const std::string& programDir, const std::string& fromProgram,
                          const std::string& installed,
                          const std::function<bool(const std::string&)>& exists) {
    // The parts are joined as they stand, which is why programDir must end in a slash. When it is
    // empty, the first candidate is "assets" in the working directory.
    const std::string candidates[] = {programDir + "assets", programDir + fromProgram, installed};
    for (const std::string& c : candidates)
        if (!c.empty() && exists(c)) return c;
    // Nothing exists here, but the caller still gets a path to name in its message.
    return candidates[0];
}

std::string challengeSite(const std::string& siteOption, const ServerAddress& server) {
    // Never empty, since the origin gets a slash, so back() below has a character to read. A site
    // ending in "/play" becomes "/play/", while one that already holds a query is left alone.
    std::string site = siteOption.empty() ? server.origin() + "/" : siteOption;
    // A link is the page and its query: the page's address ends its path.
    if (site.find('?') == std::string::npos && site.back() != '/') site += '/';
    return site;
}

}  // namespace tg
