// A save the game cannot read is never destroyed, a damaged one costs one
// step of progress, and the player is told whenever progress is not kept.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "base/number_text.h"
#include "base/random.h"
#include "child_process.h"
#include "common/file_store.h"
#include "common/scratch_directory.h"
#include "data/player_record.h"
#include "headless/headless_platform.h"
#include "headless/host_loop.h"
#include "shell/game.h"

namespace tg {
namespace {

namespace fs = std::filesystem;

inline constexpr double CLOCK = 1700000000;  // seconds

// 285 points and Big Yeller: the progress that must survive.
const std::string GOOD_SAVE =
    "carinventory={['Money']=285,['SelectedCar']=\"Big Yeller\",['Cars']={['Big Yeller']={}},"
    "['Parts']={['Big Yeller']={}},['lastGiftTime']=1699999000}" +
    std::string(SAVE_TRAILER);

void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string read(const std::string& path) {
    return readWholeFile(path).value_or("<missing>");
}

bool contains(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

// Bytes this process has read so far (every read(2) counts, whatever the file).
long long bytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

// One start of the game on `dir` with a save moment in it (an award), as
// the lines a test looks at: "event ...", "text ..." (what the last frame
// drew), "money N", "read N" (bytes read during the start).
int startAndReport(const std::string& dir, std::string& out, int readFailure = 0) {
    const long long before = bytesRead();
    HeadlessPlatform platform(dir);
    platform.setClock(CLOCK);
    platform.setReadFailure(readFailure);
    std::unique_ptr<Game> game = startGame(platform);
    runFrame(platform, *game, 1.0 / 60);
    game->callback("awardPoints 10");
    runFrame(platform, *game, 1.0 / 60);
    const long long after = bytesRead();
    std::ostringstream o;
    for (const std::string& e : platform.events()) o << "event " << e << "\n";
    for (const auto& t : platform.texts()) o << "text " << t.text << "\n";
    o << "money " << game->record.money() << "\n";
    o << "read " << (after - before) << "\n";
    out = o.str();
    return 0;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// What every start over an unreadable save shows: the file is left alone,
// no save is written, the player is told in a box and on every frame.
void expectKeptAndTold(const std::vector<std::string>& lines, const std::string& why) {
    EXPECT_TRUE(contains(lines, "could not be read (" + why + "); it is left untouched"));
    EXPECT_FALSE(contains(lines, "event save"));
    EXPECT_TRUE(contains(lines, "event box Notice|Tillgrove cannot use its save file"));
    EXPECT_TRUE(contains(lines,
                         "text Progress is not being kept: the save file could not be "
                         "read (" +
                             why + ")."));
    // The award is not acknowledged: it is not on disk.
    EXPECT_FALSE(contains(lines, "vpointsAdded"));
    EXPECT_FALSE(contains(lines, "Coins Awarded"));
}

TEST(UnreadableSave, ReadErrorLeavesTheFileUntouchedAndRefusesEverySave) {
    ScratchDirectory storage;
    const std::string save = storage.file("savegame.data");
    write(save, GOOD_SAVE);
    std::string out;
    startAndReport(storage.path(), out, EIO);
    const std::vector<std::string> lines = linesOf(out);
    expectKeptAndTold(lines, std::strerror(EIO));
    EXPECT_EQ(read(save), GOOD_SAVE);
    EXPECT_FALSE(fs::exists(save + ".unreadable"));
    EXPECT_FALSE(fs::exists(save + ".previous"));
}

TEST(UnreadableSave, FileOfMode000ReadByAnOrdinaryUserIsLeftUntouched) {
    // Root reads a file of any mode: the game runs as an ordinary user here.
    if (::getpwuid(NOBODY) == nullptr) GTEST_SKIP() << "no user 'nobody' to run the game as";
    ScratchDirectory storage;
    const std::string save = storage.file("savegame.data");
    write(save, GOOD_SAVE);
    ASSERT_EQ(::chown(storage.path().c_str(), NOBODY, NOBODY), 0);
    ASSERT_EQ(::chown(save.c_str(), NOBODY, NOBODY), 0);
    ASSERT_EQ(::chmod(storage.path().c_str(), 0700), 0);
    ASSERT_EQ(::chmod(save.c_str(), 0), 0);
    const struct stat before = [&] {
        struct stat s {};
        ::stat(save.c_str(), &s);
        return s;
    }();

    ChildRun run = runInChild([&](std::string& out) {
        if (::getuid() == 0 && !becomeUser(NOBODY)) return 90;
        return startAndReport(storage.path(), out);
    });
    ASSERT_TRUE(run.exited) << "the start was ended by signal " << run.status;
    ASSERT_NE(run.status, 90) << "could not become the user nobody";
    ASSERT_EQ(run.status, 0);
    expectKeptAndTold(linesOf(run.out), std::strerror(EACCES));

    struct stat after {};
    ASSERT_EQ(::stat(save.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0u);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtime, before.st_mtime);
    EXPECT_EQ(read(save), GOOD_SAVE);
}

TEST(UnreadableSave, NextStartThatCanReadItCarriesOn) {
    ScratchDirectory storage;
    const std::string save = storage.file("savegame.data");
    write(save, GOOD_SAVE);
    std::string out;
    startAndReport(storage.path(), out, EIO);
    // The fault is gone (the disk came back): the progress is all there.
    startAndReport(storage.path(), out);
    const std::vector<std::string> lines = linesOf(out);
    EXPECT_TRUE(contains(lines, "money 295"));
    EXPECT_TRUE(contains(lines, "event box Coins Awarded|Added 10 coins."));
    EXPECT_FALSE(contains(lines, "text Progress is not being kept"));
}

// --- odd things at the save path ------------------------------------------------

struct OddFile {
    const char* name;
    std::function<void(const std::string& path)> make;
    // Left where it was (refused, saves stop) or moved aside whole (saves go on).
    bool leftInPlace;
    const char* why;  // what the log and the notice say, for files left in place
};

const std::vector<OddFile>& oddFiles() {
    static const std::vector<OddFile> files = {
        {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, true,
         "it is a FIFO"},
        {"symlink_to_dev_zero",
         [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); }, true,
         "it is a symbolic link"},
        {"directory", [](const std::string& p) { ASSERT_TRUE(fs::create_directory(p)); }, true,
         "it is a directory"},
        {"sparse_8_gb",
         [](const std::string& p) {
             write(p, GOOD_SAVE);
             fs::resize_file(p, 8ull << 30);
         },
         false, ""},
    };
    return files;
}

class OddFileAtSavePath : public ::testing::TestWithParam<std::size_t> {};

TEST_P(OddFileAtSavePath, StartsWithoutReadingItAndKeepsIt) {
    const OddFile& odd = oddFiles()[GetParam()];
    ScratchDirectory storage;
    const std::string save = storage.file("savegame.data");
    odd.make(save);
    struct stat before {};
    ASSERT_EQ(::lstat(save.c_str(), &before), 0);

    ChildRun run =
        runInChild([&](std::string& out) { return startAndReport(storage.path(), out); });
    ASSERT_TRUE(run.exited) << "the start hung or crashed: signal " << run.status;
    ASSERT_EQ(run.status, 0);
    const std::vector<std::string> lines = linesOf(run.out);

    // Nothing near the file's size was read: only what a start reads anyway.
    long long readBytes = -1;
    for (const std::string& l : lines)
        if (l.rfind("read ", 0) == 0) readBytes = std::stoll(l.substr(5));
    ASSERT_GE(readBytes, 0);
    EXPECT_LT(readBytes, static_cast<long long>(MAX_SAVE_BYTES));

    struct stat after {};
    if (odd.leftInPlace) {
        expectKeptAndTold(lines, odd.why);
        ASSERT_EQ(::lstat(save.c_str(), &after), 0);
    } else {
        // Too big to be a save: moved aside whole (the same file, not a copy)
        // and the game goes on with a new record that is saved.
        EXPECT_TRUE(contains(lines, "was not read: it holds 8589934592 bytes"));
        EXPECT_TRUE(contains(lines, "Kept the unreadable save file as " + save + ".unreadable"));
        EXPECT_TRUE(contains(lines, "event save"));
        EXPECT_FALSE(contains(lines, "text Progress is not being kept"));
        ASSERT_EQ(::lstat((save + ".unreadable").c_str(), &after), 0);
        EXPECT_TRUE(parseSaveText(read(save)).has_value());
    }
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_mtime, before.st_mtime);
}

INSTANTIATE_TEST_SUITE_P(Files, OddFileAtSavePath, ::testing::Range<std::size_t>(0, 4),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return std::string(oddFiles()[info.param].name);
                         });

TEST(OddFileAtSavePath, PreviousSaveIsShownWhileNothingIsKept) {
    ScratchDirectory storage;
    const std::string save = storage.file("savegame.data");
    ASSERT_EQ(::mkfifo(save.c_str(), 0644), 0);
    std::string previous = GOOD_SAVE;
    previous.replace(previous.find("=285"), 4, "=250");
    write(save + ".previous", previous);
    ChildRun run =
        runInChild([&](std::string& out) { return startAndReport(storage.path(), out); });
    ASSERT_TRUE(run.exited) << "the start hung or crashed: signal " << run.status;
    const std::vector<std::string> lines = linesOf(run.out);
    expectKeptAndTold(lines, "it is a FIFO");
    EXPECT_TRUE(contains(lines, "money 260"));  // the previous game and the award, in memory
    EXPECT_TRUE(contains(lines, "The game before the last save is shown meanwhile."));
    EXPECT_EQ(read(save + ".previous"), previous);
    struct stat info {};
    ASSERT_EQ(::lstat(save.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST(OddFileAtOldPath, FifoThereIsNotWaitedOn) {
    ScratchDirectory storage, old;
    ASSERT_EQ(::mkfifo(old.file("savegame.data").c_str(), 0644), 0);
    ChildRun run = runInChild([&](std::string& out) {
        HeadlessPlatform platform(storage.path(), old.path());
        platform.setClock(CLOCK);
        std::unique_ptr<Game> game = startGame(platform);
        for (const std::string& e : platform.events()) out += e + "\n";
        return 0;
    });
    ASSERT_TRUE(run.exited) << "the start hung or crashed: signal " << run.status;
    EXPECT_NE(run.out.find("loading from old savegame dir: "), std::string::npos);
    EXPECT_NE(run.out.find("could not be read (it is a FIFO)"), std::string::npos);
    // The first start's save would hide the old file for good: none is written.
    for (const std::string& line : linesOf(run.out)) EXPECT_NE(line, "save");
    EXPECT_FALSE(fs::exists(storage.file("savegame.data")));
}

// --- the previous generation ---------------------------------------------------------

TEST(PreviousGeneration, EachSaveThatChangesTheFileKeepsTheOneBefore) {
    ScratchDirectory storage;
    HeadlessPlatform platform(storage.path());
    const std::string save = storage.file("savegame.data");
    PlayerRecord record;
    record.load(platform);
    ASSERT_TRUE(record.save(platform));
    const std::string first = read(save);
    EXPECT_FALSE(fs::exists(save + ".previous"));  // nothing on disk before the first

    record.setMoney(700);
    ASSERT_TRUE(record.save(platform));
    EXPECT_EQ(read(save + ".previous"), first);
    // A save that changes nothing keeps the step back as it was.
    ASSERT_TRUE(record.save(platform));
    EXPECT_EQ(read(save + ".previous"), first);

    const std::string second = read(save);
    record.setMoney(800);
    ASSERT_TRUE(record.save(platform));
    EXPECT_EQ(read(save + ".previous"), second);
}

TEST(PreviousGeneration, DamagedSaveIsRestoredFromIt) {
    ScratchDirectory storage;
    const std::string save = storage.file("savegame.data");
    {
        HeadlessPlatform platform(storage.path());
        PlayerRecord record;
        write(save, GOOD_SAVE);
        record.load(platform);
        record.addMoney(15);  // one step of progress after the good save
        ASSERT_TRUE(record.save(platform));
    }
    ASSERT_EQ(read(save + ".previous"), GOOD_SAVE);
    // The last save is damaged (cut short by a failing disk).
    const std::string damaged = read(save).substr(0, 40);
    write(save, damaged);

    HeadlessPlatform platform(storage.path());
    platform.setClock(CLOCK);
    std::unique_ptr<Game> game = startGame(platform);
    EXPECT_EQ(game->record.money(), 285);
    EXPECT_EQ(game->record.selectedCar(), "Big Yeller");
    const auto& events = platform.events();
    EXPECT_TRUE(
        contains(events, "log Restored the game from the previous save " + save + ".previous"));
    EXPECT_TRUE(contains(events,
                         "box Notice|The save file could not be used, so the game before "
                         "the last save was restored."));
    EXPECT_EQ(read(save + ".unreadable"), damaged);
    // Saving goes on as usual, and no notice stays up.
    platform.clearEvents();
    game->saveGame();
    EXPECT_TRUE(contains(platform.events(), "save"));
    runFrame(platform, *game, 1.0 / 60);
    for (const auto& t : platform.texts()) EXPECT_EQ(t.text.find("Progress"), std::string::npos);
    EXPECT_EQ(parseSaveText(read(save))->record.get("Money").asNumber(), 285);
}

TEST(PreviousGeneration, BothDamagedStartsANewGameAndKeepsBoth) {
    ScratchDirectory storage;
    const std::string save = storage.file("savegame.data");
    const std::string damagedSave = "carinventory={['Money']=";
    const std::string damagedPrevious = "carinventory={['Mon";
    write(save, damagedSave);
    write(save + ".previous", damagedPrevious);
    HeadlessPlatform platform(storage.path());
    platform.setClock(CLOCK);
    std::unique_ptr<Game> game = startGame(platform);
    EXPECT_EQ(game->record.money(), 600);
    EXPECT_TRUE(contains(platform.logLines(), "cannot be used either; starting from a new game"));
    EXPECT_TRUE(contains(platform.events(),
                         "box Notice|The save file could not be used, so a new game was started."));
    // Two saves: the second one rotates the first into the step back.
    game->callback("awardPoints 1");
    game->callback("awardPoints 1");
    EXPECT_EQ(read(save + ".unreadable"), damagedSave);
    EXPECT_EQ(read(save + ".previous.unreadable"), damagedPrevious);
    EXPECT_EQ(parseSaveText(read(save + ".previous"))->record.get("Money").asNumber(), 601);
}

// 1600 points: the step back that must outlive whatever happens to the save.
std::string previousOf(double money) {
    std::string text = GOOD_SAVE;
    text.replace(text.find("=285"), 4, "=" + formatNumber(money));
    return text;
}

double moneyIn(const std::string& path) {
    std::optional<ParsedSave> parsed = parseSaveText(read(path));
    return parsed ? parsed->record.get("Money").asNumber(-1) : -1;
}

// Runs the game on `dir` as the user nobody (when this is root) with two
// save moments, reporting as startAndReport does.
ChildRun startAsOrdinaryUser(const std::string& dir) {
    return runInChild([&](std::string& out) {
        if (::getuid() == 0 && !becomeUser(NOBODY)) return 90;
        HeadlessPlatform platform(dir);
        platform.setClock(CLOCK);
        std::unique_ptr<Game> game = startGame(platform);
        game->callback("awardPoints 10");
        game->callback("awardPoints 10");
        runFrame(platform, *game, 1.0 / 60);
        for (const std::string& e : platform.events()) out += "event " + e + "\n";
        for (const auto& t : platform.texts()) out += "text " + t.text + "\n";
        out += "money " + formatNumber(game->record.money()) + "\n";
        return 0;
    });
}

void ownAll(const std::string& dir) {
    if (::getuid() != 0) return;
    ASSERT_EQ(::chown(dir.c_str(), NOBODY, NOBODY), 0);
    for (const auto& e : fs::directory_iterator(dir))
        ASSERT_EQ(::lchown(e.path().c_str(), NOBODY, NOBODY), 0);
}

TEST(PreviousGeneration, AMissingSaveLoadsTheOneBeforeAndSaysSo) {
    if (::getuid() == 0 && ::getpwuid(NOBODY) == nullptr) GTEST_SKIP() << "no user 'nobody'";
    ScratchDirectory storage;
    const std::string save = storage.file("savegame.data");
    write(save + ".previous", previousOf(1600));
    ownAll(storage.path());
    ChildRun run = startAsOrdinaryUser(storage.path());
    ASSERT_TRUE(run.exited && run.status == 0) << run.status << run.out;
    const std::vector<std::string> lines = linesOf(run.out);
    EXPECT_TRUE(contains(lines, "money 1620"));
    EXPECT_TRUE(contains(lines, "event log The save file " + save +
                                    " is missing; restored the game from the previous save"));
    EXPECT_TRUE(contains(lines,
                         "event box Notice|The save file was missing, so the game "
                         "before the last save was restored."));
    // Two saves later the step back is the game restored and played on, not a new one.
    EXPECT_EQ(moneyIn(save), 1620);
    EXPECT_EQ(moneyIn(save + ".previous"), 1610);
}

TEST(PreviousGeneration, AStepBackThatCannotBeReadIsNeverReplaced) {
    if (::getuid() == 0 && ::getpwuid(NOBODY) == nullptr) GTEST_SKIP() << "no user 'nobody'";
    const std::string damaged = "carinventory={['Money']=16";
    struct Case {
        const char* name;
        std::function<void(const std::string&path)> spoil, mend;
        const char* why;
    };
    const Case cases[] = {
        {"mode 000", [](const std::string& p) { ASSERT_EQ(::chmod(p.c_str(), 0), 0); },
         [](const std::string& p) { ASSERT_EQ(::chmod(p.c_str(), 0644), 0); }, "Permission denied"},
        {"a FIFO in its place",
         [](const std::string& p) {
             fs::rename(p, p + ".real");
             ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
         },
         [](const std::string& p) {
             fs::remove(p);
             fs::rename(p + ".real", p);
         },
         "it is a FIFO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory storage;
        const std::string save = storage.file("savegame.data");
        const std::string previous = save + ".previous";
        write(save, damaged);
        write(previous, previousOf(1600));
        c.spoil(previous);
        ownAll(storage.path());
        struct stat before {};
        ASSERT_EQ(::lstat(previous.c_str(), &before), 0);

        ChildRun run = startAsOrdinaryUser(storage.path());
        ASSERT_TRUE(run.exited && run.status == 0) << run.status << run.out;
        std::vector<std::string> lines = linesOf(run.out);
        // Maybe the only copy of the player's progress: left as it is, and
        // nothing is saved until a start can read it.
        EXPECT_TRUE(contains(lines,
                             "event box Notice|Tillgrove cannot use its save file: the "
                             "save before the last one could not be read (" +
                                 std::string(c.why) + ")"));
        EXPECT_TRUE(contains(lines, "text Progress is not being kept"));
        EXPECT_FALSE(contains(lines, "event save"));
        struct stat after {};
        ASSERT_EQ(::lstat(previous.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_mtime, before.st_mtime);
        EXPECT_EQ(read(save + ".unreadable"), damaged);

        // Once it can be read, the next start restores it and saves again.
        c.mend(previous);
        ownAll(storage.path());
        run = startAsOrdinaryUser(storage.path());
        ASSERT_TRUE(run.exited && run.status == 0) << run.status << run.out;
        lines = linesOf(run.out);
        EXPECT_TRUE(contains(lines, "money 1620"));
        EXPECT_TRUE(contains(lines, "event save"));
        EXPECT_FALSE(contains(lines, "text Progress is not being kept"));
        EXPECT_EQ(moneyIn(save), 1620);
    }
}

// --- failed saves are told ------------------------------------------------------------

TEST(FailedSaves, NoticeStaysUpWhileSavesFailAndGoesWithTheNextGoodOne) {
    ScratchDirectory storage;
    HeadlessPlatform platform(storage.path());
    platform.setClock(CLOCK);
    std::unique_ptr<Game> game = startGame(platform);
    const std::string notice = "The game could not be saved: No space left on device.";
    auto shown = [&] {
        runFrame(platform, *game, 1.0 / 60);
        for (const auto& t : platform.texts())
            if (t.text == notice) return true;
        return false;
    };
    EXPECT_FALSE(shown());

    platform.setWriteFailure(std::string("cannot write x: No space left on device"));
    platform.clearEvents();
    game->callback("awardPoints 40");
    EXPECT_TRUE(shown());
    EXPECT_TRUE(shown());                          // every frame, not once
    EXPECT_TRUE(platform.messageBoxes().empty());  // no "Coins Awarded" for coins not kept

    platform.setWriteFailure(std::nullopt);
    game->saveGame();
    EXPECT_FALSE(shown());
    EXPECT_TRUE(contains(platform.events(), "box Coins Awarded|Added 40 coins."));
}

// --- the clock as a seed ----------------------------------------------------------------

TEST(ClockSeed, DefinedForEveryReading) {
    constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double seconds;
        std::uint64_t seed;
    } cases[] = {
        {std::nan(""), 0},
        {-std::nan(""), 0},
        {-inf, 0},
        {-1, 0},
        {-0.0, 0},
        {0.75, 0},
        {1700000000, 1700000000},
        {9007199254740993.0, 9007199254740992ull},
        {18446744073709549568.0, 18446744073709549568ull},  // the last double below 2^64
        {18446744073709551616.0, MAX},                      // 2^64
        {1e300, MAX},
        {inf, MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(seedFromClock(c.seconds), c.seed);
    }
}

TEST(ClockSeed, GameStartsOnAClockPastTheLargestSeed) {
    ScratchDirectory storage;
    for (double clock : {18446744073709551616.0, 1e300, -5.0}) {
        HeadlessPlatform platform(storage.path());
        platform.setClock(clock);
        std::unique_ptr<Game> game = startGame(platform);
        const double drawn = game->random.next();
        EXPECT_TRUE(drawn >= 0 && drawn < 1);
    }
}

}  // namespace
}  // namespace tg
