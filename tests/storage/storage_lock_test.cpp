// The storage lock under the ways it was once skipped: its file deleted
// while a game runs, flock that does not keep a second descriptor out or
// fails outright, and an owner file left by a game that was killed. A second
// copy is stopped, or the player is told; its progress never vanishes quietly.

#include "common/storage_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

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

const std::string SAVE =
    "carinventory={['Money']=700,['SelectedCar']=\"\",['lastGiftTime']=1699999000}" +
    std::string(SAVE_TRAILER);

double moneyOnDisk(const std::string& dir) {
    std::optional<ParsedSave> saved =
        parseSaveText(readWholeFile(dir + "/savegame.data").value_or(""));
    return saved ? saved->record.get("Money").asNumber(-1) : -1;
}

bool contains(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

bool wroteTheSave(const HeadlessPlatform& platform) {
    for (const std::string& event : platform.events())
        if (event == "save") return true;
    return false;
}

// One copy of the game as a host runs it: the lock first, then the game.
struct Copy {
    explicit Copy(const std::string& dir, StorageLock::FlockCall flockCall = nullptr)
        : platform(dir), lock([this](const std::string& line) { platform.log(line); }, flockCall) {
        platform.setClock(CLOCK);
        claim = lock.claim(dir, &why);
        if (claim == StorageClaim::HeldElsewhere) return;
        platform.setStorageLock(&lock);
        game = startGame(platform);
        runFrame(platform, *game, 1.0 / 60);
    }
    HeadlessPlatform platform;
    StorageLock lock;
    StorageClaim claim = StorageClaim::Unlockable;
    std::string why;
    std::unique_ptr<Game> game;
};

// A second copy started on `dir` in a process of its own that earns
// `points` and saves: its claim, and whether it saved. While `keepRunning`
// it stays (holding what it holds) until finish().
class SecondCopy {
public:
    SecondCopy(const std::string& dir, double points, bool keepRunning = false,
               StorageLock::FlockCall flockCall = nullptr) {
        int report[2], release[2];
        if (::pipe(report) != 0 || ::pipe(release) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(report[0]);
            ::close(release[1]);
            ::alarm(CHILD_WATCHDOG_SECONDS);
            char answer[2] = {'x', '0'};
            {
                Copy b(dir, flockCall);
                answer[0] = static_cast<char>('0' + static_cast<int>(b.claim));
                if (b.game) {
                    b.game->callback("awardPoints " + std::to_string(static_cast<long>(points)));
                    answer[1] = wroteTheSave(b.platform) ? '1' : '0';
                }
                (void)!::write(report[1], answer, 2);
                char go;
                if (keepRunning) (void)!::read(release[0], &go, 1);
            }
            ::_exit(0);
        }
        ::close(report[1]);
        ::close(release[0]);
        release_ = release[1];
        char answer[2] = {};
        // The child's report is the event waited on; its watchdog bounds it.
        if (::read(report[0], answer, 2) == 2 && answer[0] != 'x') {
            claim = static_cast<StorageClaim>(answer[0] - '0');
            saved = answer[1] == '1';
        }
        ::close(report[0]);
    }
    ~SecondCopy() { finish(); }
    void finish() {
        if (release_ >= 0) ::close(release_);  // the child reads the end of the pipe and goes
        release_ = -1;
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    StorageClaim claim = StorageClaim::Unlockable;
    bool saved = false;

private:
    pid_t pid_ = -1;
    int release_ = -1;
};

bool noticeShown(Copy& copy, const std::string& notice) {
    runFrame(copy.platform, *copy.game, 1.0 / 60);
    for (const auto& t : copy.platform.texts())
        if (t.text == notice) return true;
    return false;
}

TEST(StorageLockUnderARunningGame, ALockFileDeletedIsTakenAgainOrTheSecondCopyStopped) {
    // What goes: the lock file alone, or with the owner file; whether the
    // first copy saves (and so looks again) before the second starts; and
    // whether the second is still running when the first saves next.
    struct Case {
        const char* name;
        bool ownerFileToo;
        bool firstSavesBetween;
        bool secondStillRunning;
        bool secondStopped;
    };
    for (const Case& c : {Case{"lock file", false, false, false, true},
                          Case{"both, a save between", true, true, false, true},
                          Case{"both, the second still running", true, false, true, false},
                          Case{"both, the second gone", true, false, false, false}}) {
        SCOPED_TRACE(c.name);
        ScratchDirectory storage;
        std::ofstream(storage.file("savegame.data"), std::ios::binary) << SAVE;
        Copy a(storage.path());
        ASSERT_EQ(a.claim, StorageClaim::Held) << a.why;
        fs::remove(storage.file(STORAGE_LOCK_FILE));
        if (c.ownerFileToo) fs::remove(storage.file(STORAGE_OWNER_FILE));
        if (c.firstSavesBetween) {
            a.game->callback("awardPoints 10");
            EXPECT_TRUE(contains(a.platform.logLines(),
                                 "was deleted or replaced while the game "
                                 "ran; it is locked again"));
            EXPECT_EQ(moneyOnDisk(storage.path()), 710);
        }
        SecondCopy b(storage.path(), 1000, c.secondStillRunning);
        EXPECT_EQ(b.claim == StorageClaim::HeldElsewhere, c.secondStopped);
        EXPECT_EQ(b.saved, !c.secondStopped);
        if (!c.secondStillRunning) b.finish();
        a.platform.clearEvents();
        a.game->callback("awardPoints 5");
        if (c.secondStopped) {
            // The first copy plays and saves on, alone.
            EXPECT_TRUE(wroteTheSave(a.platform));
            EXPECT_EQ(moneyOnDisk(storage.path()), c.firstSavesBetween ? 715 : 705);
            continue;
        }
        // The second copy took the directory while the first was not
        // looking: the first stops saving and says so, and the second
        // copy's progress stays on disk. The lock tells while the second
        // runs; the save it wrote tells once it has gone.
        EXPECT_EQ(moneyOnDisk(storage.path()), 1700);
        EXPECT_FALSE(wroteTheSave(a.platform));
        const std::string box = c.secondStillRunning
                                    ? std::string("box ") + NO_LOCK_TITLE + "|" + TAKEN_OVER_TEXT
                                    : std::string("box Notice|") + SAVE_CHANGED_TEXT;
        EXPECT_TRUE(contains(a.platform.events(), box));
        EXPECT_TRUE(noticeShown(
            a, "Progress is not being kept: " +
                   std::string(c.secondStillRunning ? TAKEN_OVER_REASON
                                                    : "the save file was changed by another "
                                                      "copy of Tillgrove") +
                   "."));
        // And keeps quiet about it afterwards: one box, every save refused.
        b.finish();
        const std::size_t boxes = a.platform.messageBoxes().size();
        a.game->callback("awardPoints 5");
        EXPECT_EQ(a.platform.messageBoxes().size(), boxes);
        EXPECT_EQ(moneyOnDisk(storage.path()), 1700);
    }
}

// A file system whose flock keeps nobody out (a second mount, some network
// homes), or has no flock at all.
int flockKeepingNobodyOut(int, int) {
    return 0;
}
int flockMissing(int, int) {
    errno = ENOLCK;
    return -1;
}

TEST(StorageLockWithoutFlock, TheOwnerFileKeepsTheSecondCopyOut) {
    for (StorageLock::FlockCall broken : {&flockKeepingNobodyOut, &flockMissing}) {
        SCOPED_TRACE(broken == &flockMissing ? "no flock" : "flock keeps nobody out");
        ScratchDirectory storage;
        std::ofstream(storage.file("savegame.data"), std::ios::binary) << SAVE;
        {
            Copy a(storage.path(), broken);
            ASSERT_EQ(a.claim, StorageClaim::Held) << a.why;
            EXPECT_FALSE(a.lock.flockWorks());
            EXPECT_TRUE(contains(a.platform.logLines(), "keeps a second copy out instead"));
            EXPECT_TRUE(a.platform.messageBoxes().empty());  // a lock that works: nothing to say
            // It names this process, its start and this machine.
            const std::string owner = readWholeFile(storage.file(STORAGE_OWNER_FILE)).value_or("");
            EXPECT_EQ(owner.rfind(std::to_string(::getpid()) + " ", 0), 0u) << owner;

            SecondCopy b(storage.path(), 1000, false, broken);
            EXPECT_EQ(b.claim, StorageClaim::HeldElsewhere);
            EXPECT_FALSE(b.saved);
            a.game->callback("awardPoints 5");
            EXPECT_EQ(moneyOnDisk(storage.path()), 705);
        }
        // Once the first copy has gone, the next one starts.
        EXPECT_FALSE(fs::exists(storage.file(STORAGE_OWNER_FILE)));
        SecondCopy later(storage.path(), 1000, false, broken);
        EXPECT_EQ(later.claim, StorageClaim::Held);
        EXPECT_TRUE(later.saved);
        EXPECT_EQ(moneyOnDisk(storage.path()), 1705);
    }
}

TEST(StorageLockOwnerFile, OneLeftByAGameThatIsGoneIsTakenOver) {
    // A process that has ended; and a live one whose start time is not the
    // one written (its number was given to another program since).
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const struct {
        const char* name;
        std::string line;
    } cases[] = {
        {"ended", std::to_string(ended) + " 0 " + "HOST"},
        {"number reused", std::to_string(::getppid()) + " 1 HOST"},
    };
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory storage;
        std::string line = c.line;
        line.replace(line.find("HOST"), 4, host);
        for (StorageLock::FlockCall flockCall :
             {static_cast<StorageLock::FlockCall>(nullptr), &flockKeepingNobodyOut}) {
            std::ofstream(storage.file(STORAGE_OWNER_FILE)) << line << "\n";
            std::vector<std::string> log;
            StorageLock lock([&log](const std::string& l) { log.push_back(l); }, flockCall);
            std::string why;
            EXPECT_EQ(lock.claim(storage.path(), &why), StorageClaim::Held) << why;
            EXPECT_TRUE(contains(log, "ended without letting go")) << (log.empty() ? "" : log[0]);
        }
    }
}

}  // namespace
}  // namespace tg
