// The folders of src/ stand in one order, each may include only the ones
// below it, and none includes a platform's header: the game knows its host
// only through platform/platform.h.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/scratch_directory.h"

namespace tg {
namespace {

namespace fs = std::filesystem;

// Folder -> the folders its files may include (its own always).
const std::map<std::string, std::set<std::string>> ALLOWED_INCLUDES = {
    {"platform", {}},
    {"base", {"platform"}},
    {"data", {"platform", "base"}},
    {"contract", {"platform", "base", "data"}},
    {"ui", {"platform", "base", "data", "contract"}},
    {"sim", {"platform", "base", "data", "contract", "ui"}},
    {"pull", {"platform", "base", "data", "contract", "ui", "sim"}},
    {"screens", {"platform", "base", "data", "contract", "ui", "sim", "pull"}},
    {"shell", {"platform", "base", "data", "contract", "ui", "sim", "pull", "screens"}},
};

struct Include {
    std::string file;  // relative to the source root
    int line = 0;
    std::string target;  // what stands between the quotes or brackets
    bool angle = false;
};

std::vector<Include> includesUnder(const fs::path& root) {
    std::vector<Include> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const fs::path& path = entry.path();
        if (!entry.is_regular_file()) continue;
        if (path.extension() != ".h" && path.extension() != ".cpp") continue;
        std::ifstream in(path);
        std::string text;
        int number = 0;
        while (std::getline(in, text)) {
            ++number;
            const std::size_t hash = text.find_first_not_of(" \t");
            if (hash == std::string::npos || text.compare(hash, 1, "#") != 0) continue;
            const std::size_t word = text.find_first_not_of(" \t", hash + 1);
            if (word == std::string::npos || text.compare(word, 7, "include") != 0) continue;
            const std::size_t open = text.find_first_of("\"<", word + 7);
            if (open == std::string::npos) continue;
            const char close = text[open] == '"' ? '"' : '>';
            const std::size_t end = text.find(close, open + 1);
            if (end == std::string::npos) continue;
            found.push_back({fs::relative(path, root).generic_string(), number,
                             text.substr(open + 1, end - open - 1), text[open] == '<'});
        }
    }
    return found;
}

// What breaks the rules under `root`, one line each ("file:line: why").
std::vector<std::string> violations(const fs::path& root) {
    std::vector<std::string> out;
    for (const Include& inc : includesUnder(root)) {
        const std::string where = inc.file + ":" + std::to_string(inc.line) + ": ";
        const std::string folder = inc.file.substr(0, inc.file.find('/'));
        const auto rule = ALLOWED_INCLUDES.find(folder);
        if (rule == ALLOWED_INCLUDES.end()) {
            out.push_back(where + "a file outside the known folders");
            continue;
        }
        if (inc.angle) {
            // Standard headers have bare names; anything with a path or an
            // extension (<SDL2/SDL.h>, <GLES2/gl2.h>, <AL/al.h>,
            // <emscripten.h>) belongs to a platform.
            if (inc.target.find_first_of("./") != std::string::npos)
                out.push_back(where + "includes <" + inc.target + ">, not a standard header");
            continue;
        }
        const std::size_t slash = inc.target.find('/');
        const std::string to = slash == std::string::npos ? "" : inc.target.substr(0, slash);
        if (to == folder) continue;
        if (rule->second.count(to) == 0)
            out.push_back(where + "\"" + inc.target + "\": " + folder + " may not include " +
                          (to.empty() ? std::string("a path without its folder") : to));
    }
    return out;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

TEST(IncludeRules, TheGameKeepsItsFoldersInOrder) {
    const fs::path root = TG_SOURCE_DIR;
    ASSERT_TRUE(fs::is_directory(root / "shell")) << root;
    const std::vector<std::string> broken = violations(root);
    EXPECT_TRUE(broken.empty()) << joined(broken);
    // Every folder of src/ has a row in the table.
    for (const auto& entry : fs::directory_iterator(root)) {
        if (!entry.is_directory()) continue;
        EXPECT_EQ(ALLOWED_INCLUDES.count(entry.path().filename().string()), 1u)
            << entry.path().filename() << " has no place in the order";
    }
}

TEST(IncludeRules, CatchesAnUpwardEdgeAndAPlatformHeader) {
    ScratchDirectory dir;
    const fs::path root = dir.path();
    auto write = [&](const std::string& file, const std::string& text) {
        fs::create_directories((root / file).parent_path());
        std::ofstream(root / file) << text;
    };
    write("ui/button.cpp",
          "#include \"ui/button.h\"\n#include <string>\n#include \"data/value.h\"\n"
          "  #  include \"shell/game.h\"\n");
    write("sim/car.cpp", "#include <SDL2/SDL.h>\n#include <emscripten.h>\n#include \"car.h\"\n");
    write("base/fine.h", "#include <cmath>\n#include \"platform/platform.h\"\n");
    write("tools/x.cpp", "#include <vector>\n");

    const std::vector<std::string> broken = violations(root);
    const std::set<std::string> got(broken.begin(), broken.end());
    const std::set<std::string> want = {
        "ui/button.cpp:4: \"shell/game.h\": ui may not include shell",
        "sim/car.cpp:1: includes <SDL2/SDL.h>, not a standard header",
        "sim/car.cpp:2: includes <emscripten.h>, not a standard header",
        "sim/car.cpp:3: \"car.h\": sim may not include a path without its folder",
        "tools/x.cpp:1: a file outside the known folders",
    };
    EXPECT_EQ(got, want) << joined(broken);
}

}  // namespace
}  // namespace tg
