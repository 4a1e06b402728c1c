// The folders stand in one order and each may include only the ones below
// it: src/ (none of which includes a platform's header: the game knows its
// host only through platform/), the hosts in platforms/ (common below gl and
// al, below rendered, below sdl and web; headless beside them), server/ and
// tools/. The build keeps the same order with its include roots; this also
// catches what a root cannot: a path that climbs out of its folder, an
// include through a macro, a file of any name that is included.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/scratch_directory.h"

namespace tg {
namespace {

namespace fs = std::filesystem;

const std::set<std::string> ALL_OF_SRC = {"platform", "base", "data",    "contract", "ui",
                                          "sim",      "pull", "screens", "shell"};

struct Rule {
    std::set<std::string> src;        // folders of src/ its files may include
    std::set<std::string> platforms;  // folders of platforms/ they may include
    // Where a bare "name.h" may be found besides the file's own folder.
    std::set<std::string> bareFrom;
};

// An area (a folder of src/, platforms/ or tools/, or server/) -> its rule;
// its own folder is always allowed.
const std::map<std::string, Rule> RULES = {
    {"src/platform", {{}, {}, {}}},
    {"src/base", {{"platform"}, {}, {}}},
    {"src/data", {{"platform", "base"}, {}, {}}},
    {"src/contract", {{"platform", "base", "data"}, {}, {}}},
    {"src/ui", {{"platform", "base", "data", "contract"}, {}, {}}},
    {"src/sim", {{"platform", "base", "data", "contract", "ui"}, {}, {}}},
    {"src/pull", {{"platform", "base", "data", "contract", "ui", "sim"}, {}, {}}},
    {"src/screens", {{"platform", "base", "data", "contract", "ui", "sim", "pull"}, {}, {}}},
    {"src/shell",
     {{"platform", "base", "data", "contract", "ui", "sim", "pull", "screens"}, {}, {}}},
    {"platforms/common", {ALL_OF_SRC, {}, {}}},
    {"platforms/gl", {{"platform"}, {"common"}, {}}},
    {"platforms/al", {{"platform"}, {"common"}, {}}},
    {"platforms/headless", {ALL_OF_SRC, {"common"}, {}}},
    {"platforms/rendered", {{"platform", "base", "data", "contract"}, {"common", "gl", "al"}, {}}},
    {"platforms/sdl", {ALL_OF_SRC, {"common", "gl", "al", "rendered"}, {}}},
    {"platforms/web", {ALL_OF_SRC, {"common", "gl", "al", "rendered"}, {}}},
    {"platforms/main", {ALL_OF_SRC, {"common", "gl", "al", "rendered", "headless", "sdl"}, {}}},
    {"server", {ALL_OF_SRC, {"common", "headless"}, {}}},
    {"tools/assetgen", {{"platform", "base", "data", "ui"}, {}, {}}},
    {"tools/sim", {ALL_OF_SRC, {"common", "headless"}, {}}},
    {"tools/balance", {ALL_OF_SRC, {"common", "headless"}, {"tools/sim"}}},
};
const std::set<std::string> PLATFORM_FOLDERS = {"common",   "headless", "gl",  "al",
                                                "rendered", "sdl",      "web", "main"};
// The C++ sources and whatever a C++ file may pull in by name.
const std::set<std::string> SOURCE_EXTENSIONS = {".h",   ".hpp", ".hh",  ".c",   ".cc",
                                                 ".cpp", ".cxx", ".inc", ".ipp", ".def"};

struct Include {
    int line = 0;
    std::string target;  // what stands between the quotes or brackets
    bool angle = false;
    std::string macro;  // set when the include names a macro that resolves to nothing known
};

// "a/b/c" -> "a/b" for areas two deep (src, platforms, tools), "server".
std::string areaOf(const std::string& file) {
    const std::size_t first = file.find('/');
    if (first == std::string::npos) return "";
    const std::string top = file.substr(0, first);
    if (top == "server") return top;
    const std::size_t second = file.find('/', first + 1);
    if (second == std::string::npos) return "";
    return file.substr(0, second);
}

std::string trimmed(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    const std::size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// The quoted or bracketed path at the start of `text`, or none.
bool quotedPath(const std::string& text, std::string& path, bool& angle) {
    if (text.empty() || (text[0] != '"' && text[0] != '<')) return false;
    const char close = text[0] == '"' ? '"' : '>';
    const std::size_t end = text.find(close, 1);
    if (end == std::string::npos) return false;
    path = text.substr(1, end - 1);
    angle = text[0] == '<';
    return true;
}

// The #include lines of a file, with object-like macros that name a path
// followed to the path (through other macros too).
std::vector<Include> includesOf(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string text; std::getline(in, text);) lines.push_back(text);
    std::map<std::string, std::string> defines;  // NAME -> what follows it
    std::vector<Include> found;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string text = trimmed(lines[i]);
        if (text.empty() || text[0] != '#') continue;
        text = trimmed(text.substr(1));
        if (text.rfind("define", 0) == 0 && text.size() > 6 &&
            (text[6] == ' ' || text[6] == '\t')) {
            std::istringstream words(text.substr(6));
            std::string name;
            words >> name;
            if (name.find('(') != std::string::npos) continue;  // a function-like macro
            std::string rest;
            std::getline(words, rest);
            defines[name] = trimmed(rest);
            continue;
        }
        if (text.rfind("include", 0) != 0) continue;
        std::string operand = trimmed(text.substr(7));
        Include inc;
        inc.line = static_cast<int>(i) + 1;
        std::set<std::string> seen;
        while (!quotedPath(operand, inc.target, inc.angle)) {
            if (operand.empty() || !defines.count(operand) || !seen.insert(operand).second) {
                inc.macro = operand;
                break;
            }
            operand = defines[operand];
        }
        found.push_back(inc);
    }
    return found;
}

// Where the compiler would find a quoted include of `file` (repository
// paths): beside the file, then by its first folder.
std::string resolve(const fs::path& root, const std::string& file, const std::string& target) {
    const fs::path beside = fs::path(file).parent_path() / target;
    if (fs::is_regular_file(root / beside)) return beside.lexically_normal().generic_string();
    const std::string folder = target.substr(0, target.find('/'));
    for (const char* top : {"src/", "platforms/"}) {
        const std::string path = top + target;
        if (ALL_OF_SRC.count(folder) + PLATFORM_FOLDERS.count(folder) > 0 &&
            fs::is_regular_file(root / path))
            return path;
    }
    return "";
}

// What breaks the rules under the repository `root`, one line each
// ("file:line: why"); every file reached by an #include is read as well.
std::vector<std::string> violations(const fs::path& root) {
    std::vector<std::string> queue;
    for (const char* top : {"src", "platforms", "server", "tools"}) {
        if (!fs::is_directory(root / top)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            if (entry.is_regular_file() && SOURCE_EXTENSIONS.count(entry.path().extension()) > 0)
                queue.push_back(fs::relative(entry.path(), root).generic_string());
        }
    }
    std::set<std::string> read;
    std::vector<std::string> out;
    while (!queue.empty()) {
        const std::string file = queue.back();
        queue.pop_back();
        if (!read.insert(file).second) continue;
        const std::string area = areaOf(file);
        const auto rule = RULES.find(area);
        const bool inSrc = file.rfind("src/", 0) == 0;
        for (const Include& inc : includesOf(root / file)) {
            const std::string where = file + ":" + std::to_string(inc.line) + ": ";
            if (rule == RULES.end()) {
                out.push_back(where + "a file outside the known folders");
                break;
            }
            if (!inc.macro.empty()) {
                out.push_back(where + "includes through \"" + inc.macro +
                              "\", which names no path the check can follow");
                continue;
            }
            if (inc.angle) {
                // Standard headers have bare names; anything with a path or an
                // extension (<SDL2/SDL.h>, <GLES2/gl2.h>, <AL/al.h>,
                // <emscripten.h>) belongs to a platform.
                if (inSrc && inc.target.find_first_of("./") != std::string::npos)
                    out.push_back(where + "includes <" + inc.target + ">, not a standard header");
                continue;
            }
            if (inc.target.find("..") != std::string::npos) {
                out.push_back(where + "\"" + inc.target + "\" climbs out of its folder");
                continue;
            }
            const std::string found = resolve(root, file, inc.target);
            if (!found.empty()) queue.push_back(found);
            const std::size_t slash = inc.target.find('/');
            // src/ and platforms/ name their own folder; server/ and tools/
            // name their own files bare.
            const bool layered = inSrc || file.rfind("platforms/", 0) == 0;
            const std::string own = layered ? area.substr(area.find('/') + 1) : "";
            if (slash == std::string::npos) {
                // A bare name: a file of the folder itself (not in src/, whose
                // includes name their folder), or stb's single headers.
                const bool beside = !inSrc && fs::is_regular_file(root / area / inc.target);
                bool elsewhere = false;
                for (const std::string& dir : rule->second.bareFrom)
                    elsewhere = elsewhere || fs::is_regular_file(root / dir / inc.target);
                const bool stb = !inSrc && inc.target.rfind("stb_", 0) == 0;
                if (!beside && !elsewhere && !stb)
                    out.push_back(where + "\"" + inc.target + "\": " + area +
                                  " may not include a path without its folder");
                continue;
            }
            const std::string to = inc.target.substr(0, slash);
            if (to == own) continue;
            const bool allowed =
                (ALL_OF_SRC.count(to) > 0 && rule->second.src.count(to) > 0) ||
                (PLATFORM_FOLDERS.count(to) > 0 && rule->second.platforms.count(to) > 0);
            if (!allowed)
                out.push_back(where + "\"" + inc.target + "\": " + area + " may not include " + to);
        }
    }
    return out;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

TEST(IncludeRules, EveryFolderKeepsItsPlaceInTheOrder) {
    const fs::path root = TG_REPOSITORY_ROOT;
    ASSERT_TRUE(fs::is_directory(root / "src" / "shell")) << root;
    const std::vector<std::string> broken = violations(root);
    EXPECT_TRUE(broken.empty()) << joined(broken);
    // Every folder of src/, platforms/ and tools/ has a row in the table.
    for (const char* top : {"src", "platforms", "tools"}) {
        for (const auto& entry : fs::directory_iterator(root / top)) {
            const std::string area = std::string(top) + "/" + entry.path().filename().string();
            if (!entry.is_directory()) continue;
            EXPECT_EQ(RULES.count(area), 1u) << area << " has no place in the order";
        }
    }
}

class IncludeRulesFixture : public ::testing::Test {
protected:
    void write(const std::string& file, const std::string& text) {
        fs::create_directories((root / file).parent_path());
        std::ofstream(root / file) << text;
    }
    std::set<std::string> broken() {
        const std::vector<std::string> lines = violations(root);
        return {lines.begin(), lines.end()};
    }

    ScratchDirectory dir;
    const fs::path root = dir.path();
};

TEST_F(IncludeRulesFixture, CatchesAnUpwardEdgeAndAPlatformHeader) {
    write("src/ui/button.cpp",
          "#include \"ui/button.h\"\n#include <string>\n#include \"data/value.h\"\n"
          "  #  include \"shell/game.h\"\n");
    write("src/sim/car.cpp",
          "#include <SDL2/SDL.h>\n#include <emscripten.h>\n#include \"car.h\"\n"
          "#include \"../shell/game.h\"\n");
    write("src/base/fine.h", "#include <cmath>\n#include \"platform/platform.h\"\n");
    write("src/tools/x.cpp", "#include <vector>\n");
    const std::set<std::string> want = {
        "src/ui/button.cpp:4: \"shell/game.h\": src/ui may not include shell",
        "src/sim/car.cpp:1: includes <SDL2/SDL.h>, not a standard header",
        "src/sim/car.cpp:2: includes <emscripten.h>, not a standard header",
        "src/sim/car.cpp:3: \"car.h\": src/sim may not include a path without its folder",
        "src/sim/car.cpp:4: \"../shell/game.h\" climbs out of its folder",
        "src/tools/x.cpp:1: a file outside the known folders",
    };
    EXPECT_EQ(broken(), want) << joined({broken().begin(), broken().end()});
}

TEST_F(IncludeRulesFixture, FollowsMacrosAndEveryIncludedFile) {
    write("src/shell/game.h", "#pragma once\n");
    write("src/ui/layout.cpp",
          "#define H \"shell/game.h\"\n#define INDIRECT H\n#include INDIRECT\n"
          "#include \"ui/pieces.inc\"\n#include \"ui/table.txt\"\n#include SOMEWHERE\n");
    write("src/ui/pieces.inc", "#include \"shell/game.h\"\n");
    // Not a source file by its name: read because layout.cpp includes it.
    write("src/ui/table.txt", "#include \"screens/shop.h\"\n");
    const std::set<std::string> want = {
        "src/ui/layout.cpp:3: \"shell/game.h\": src/ui may not include shell",
        "src/ui/layout.cpp:6: includes through \"SOMEWHERE\", which names no path the check "
        "can follow",
        "src/ui/pieces.inc:1: \"shell/game.h\": src/ui may not include shell",
        "src/ui/table.txt:1: \"screens/shop.h\": src/ui may not include screens",
    };
    EXPECT_EQ(broken(), want) << joined({broken().begin(), broken().end()});
}

TEST_F(IncludeRulesFixture, KeepsTheHostsServerAndToolsInTheirOrder) {
    write("platforms/gl/gl_renderer.cpp",
          "#include \"gl/gl_renderer.h\"\n#include \"common/file_store.h\"\n"
          "#include \"sdl/desktop_platform.h\"\n#include \"platform/draw.h\"\n"
          "#include \"shell/game.h\"\n#include \"stb_image.h\"\n#include <GLES2/gl2.h>\n");
    write("platforms/common/online_client.cpp", "#include \"rendered/rendered_platform.h\"\n");
    write("platforms/headless/runner.cpp",
          "#include \"shell/game.h\"\n#include \"gl/gl_renderer.h\"\n");
    write("platforms/sdl/desktop_host.cpp",
          "#include \"rendered/rendered_platform.h\"\n#include \"headless/runner.h\"\n");
    write("server/pull_server.cpp",
          "#include \"pull_server.h\"\n#include \"headless/pull_replay.h\"\n"
          "#include \"sdl/http_worker.h\"\n#include \"missing.h\"\n");
    write("server/pull_server.h", "#pragma once\n");
    write("tools/sim/pull_simulation.h", "#pragma once\n");
    write("tools/balance/balance.cpp",
          "#include \"pull_simulation.h\"\n#include \"screens/shop.h\"\n");
    write("tools/assetgen/main.cpp", "#include \"shell/game.h\"\n#include \"ui/strings.h\"\n");
    const std::set<std::string> want = {
        "platforms/gl/gl_renderer.cpp:3: \"sdl/desktop_platform.h\": platforms/gl may not "
        "include sdl",
        "platforms/gl/gl_renderer.cpp:5: \"shell/game.h\": platforms/gl may not include shell",
        "platforms/common/online_client.cpp:1: \"rendered/rendered_platform.h\": "
        "platforms/common may not include rendered",
        "platforms/headless/runner.cpp:2: \"gl/gl_renderer.h\": platforms/headless may not "
        "include gl",
        "platforms/sdl/desktop_host.cpp:2: \"headless/runner.h\": platforms/sdl may not "
        "include headless",
        "server/pull_server.cpp:3: \"sdl/http_worker.h\": server may not include sdl",
        "server/pull_server.cpp:4: \"missing.h\": server may not include a path without its "
        "folder",
        "tools/assetgen/main.cpp:1: \"shell/game.h\": tools/assetgen may not include shell",
    };
    EXPECT_EQ(broken(), want) << joined({broken().begin(), broken().end()});
}

}  // namespace
}  // namespace tg
