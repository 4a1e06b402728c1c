// Hostile save files: each one starts the game from defaults with a log line,
// the file kept aside byte for byte, and no crash or hang.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/file_store.h"
#include "headless/headless_platform.h"
#include "headless/host_loop.h"
#include "shell/game.h"

namespace tg {
namespace {

namespace fs = std::filesystem;

// Money 575 and a selected car both differ from the defaults, 600 and "", so a load can be told
// from a reset.
const std::string kRecord =
    "carinventory={['Money']=575,['SelectedCar']=\"Red Eye\",['Cars']={['Red Eye']={"
    "['serviceItems']={['Gas']={['Diesel']=9}}}},['Parts']={['Red Eye']={}}}";

std::string nested(int depth) {
    std::string s = "carinventory=";
    // Each level adds seven opening characters and one closing brace; the 32 covers the prefix and
    // the inner 1. Depth 100000 gives 800,014 bytes.
    s.reserve(static_cast<std::size_t>(depth) * 8 + 32);
    for (int i = 0; i < depth; ++i) s += "{['a']=";
    s += "1";
    for (int i = 0; i < depth; ++i) s += "}";
    return s;
}

struct HostileFile {
    const char* name;
    std::string text;
};

const std::vector<HostileFile>& hostileFiles() {
    // Built once and shared by the tests and the name generator, since the largest text is over 50
    // MB.
    static const std::vector<HostileFile> files = []() -> std::vector<HostileFile> {
        // Drops the record's closing brace, adds one huge string field and closes it again, so the
        // braces still balance.
        std::string big = kRecord.substr(0, kRecord.size() - 1) + ",['Junk']=\"" +
                          std::string(50 * 1024 * 1024, 'x') + "\"}";
        std::string nul = kRecord;
        // The explicit length 3 is needed, as a plain literal would end at its first NUL. Offset
        // 20 falls inside the key Money, before its y.
        nul.insert(20, std::string("\0\0\0", 3));
        return {
            {"fifty megabytes", big},
            {"nested 100000 deep", nested(100000)},
            {"NUL bytes", nul},
            {"number too large", "carinventory={['Money']=1e400}"},
            {"negative nan", "carinventory={['Money']=-nan}"},
            {"valid record, other trailer", kRecord + "\nos.execute('rm -rf /')\n"},
        };
    }();
    return files;
}

// The parameter is an index into the list, which keeps the huge texts out of gtest's parameter
// printing.
class HostileSave : public ::testing::TestWithParam<std::size_t> {};

TEST_P(HostileSave, StartsFromDefaultsAndKeepsTheFile) {
    const HostileFile& file = hostileFiles()[GetParam()];
    fs::path dir =
        fs::temp_directory_path() /
        ("tillgrove-hostile-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + std::to_string(GetParam()));
    // Clears what a run that stopped at the ASSERT below may have left under the same name.
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
        // The inner block closes the stream, so all bytes are written before the game starts and
        // looks for its save.
        std::ofstream out(dir / "savegame.data", std::ios::binary);
        out << file.text;
    }

    HeadlessPlatform platform(dir.string());
    platform.setClock(1700000000);
    std::unique_ptr<Game> game = startGame(platform);
    for (int i = 0; i < 3; ++i) runFrame(platform, *game, 1.0 / 60);

    const auto& logs = platform.logLines();
    EXPECT_NE(std::find(logs.begin(), logs.end(),
                        "Something went wrong loading the savegame.  resetting"),
              logs.end())
        << file.name;
    EXPECT_EQ(game->record().money(), 600) << file.name;
    EXPECT_EQ(game->record().selectedCar(), "") << file.name;
    ASSERT_TRUE(fs::exists(dir / "savegame.data.unreadable")) << file.name;
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts on a mismatch, up to 50
    // MB each.
    EXPECT_TRUE(tg::readWholeFile((dir / "savegame.data.unreadable").string()).value_or("") ==
                file.text)
        << file.name;
    // The new save the first start writes is a clean default record.
    EXPECT_NE(
        tg::readWholeFile((dir / "savegame.data").string()).value_or("").find("['Money']=600"),
        std::string::npos)
        << file.name;
    fs::remove_all(dir);
}

// The range excludes its end, giving indexes 0 to 5 for the six files; a file added to the list is
// tested only once this bound is raised.
INSTANTIATE_TEST_SUITE_P(Files, HostileSave, ::testing::Range<std::size_t>(0, 6),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             std::string n = hostileFiles()[info.param].name;
                             // gtest allows only letters, digits and underscores in these names:
                             // "nested 100000 deep" becomes "nested_100000_deep".
                             std::replace_if(
                                 n.begin(), n.end(),
                                 [](char c) {
                                     // isalnum is undefined for negative values, which a plain
                                     // char can hold, hence the cast.
                                     return !std::isalnum(static_cast<unsigned char>(c));
                                 },
                                 '_');
                             return n;
                         });

}  // namespace
}  // namespace tg
