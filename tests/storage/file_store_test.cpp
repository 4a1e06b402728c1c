// The file store under pressure: two writers at once, planted symlinks, the
// storage lock and what a stopped save leaves behind.

#include "common/file_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "child_process.h"
#include "common/scratch_directory.h"
#include "common/storage_lock.h"
#include "data/player_record.h"
#include "headless/headless_platform.h"

namespace tg {
namespace {

namespace fs = std::filesystem;

std::string read(const std::string& path) {
    return readWholeFile(path).value_or("<missing>");
}

// Two game processes, each with its own record, save into one directory at
// the same moment; the file left must be one of the two records whole. A
// shared scratch name let a short record land over a long one's tail.
TEST(TwoWriters, SavingAtOnceLeavesOneWholeRecordEveryTime) {
    constexpr int ROUNDS = 200;
    ScratchDirectory storage;
    const std::string save = storage.file("savegame.data");
    PlayerRecord longer, shorter;
    longer.setMoney(1);
    longer.root.set("Notes", std::string(20000, 'n'));
    shorter.setMoney(2);
    const std::string texts[2] = {longer.saveText(), shorter.saveText()};

    int unreadable = 0, other = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        int gate[2];
        ASSERT_EQ(::pipe(gate), 0);
        pid_t writers[2];
        for (int w = 0; w < 2; ++w) {
            writers[w] = ::fork();
            if (writers[w] == 0) {
                ::close(gate[1]);
                char go;
                // Both wait here until the parent opens the gate.
                (void)!::read(gate[0], &go, 1);
                HeadlessPlatform platform(storage.path());
                PlayerRecord& record = w == 0 ? longer : shorter;
                ::_exit(record.save(platform) ? 0 : 1);
            }
        }
        ::close(gate[0]);
        ::close(gate[1]);  // opens the gate for both at once
        for (pid_t writer : writers) {
            int status = 0;
            ::waitpid(writer, &status, 0);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
        const std::string left = read(save);
        if (!parseSaveText(left))
            ++unreadable;
        else if (left != texts[0] && left != texts[1])
            ++other;
    }
    EXPECT_EQ(unreadable, 0);
    EXPECT_EQ(other, 0);
}

TEST(ScratchFile, PlantedSymlinkIsNotFollowed) {
    ScratchDirectory storage, elsewhere;
    const std::string save = storage.file("savegame.data");
    const std::string victim = elsewhere.file("victim");
    std::ofstream(victim) << "not yours";
    // The name every save used to write through, and one a guess may try.
    for (const std::string& planted : {save + ".tmp", save + ".tmp-0"})
        ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);

    std::string error;
    ASSERT_TRUE(writeWholeFileAtomically(save, "the save", &error)) << error;
    EXPECT_EQ(read(save), "the save");
    EXPECT_EQ(read(victim), "not yours");
    struct stat info {};
    ASSERT_EQ(::lstat(save.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    ASSERT_EQ(::lstat((save + ".tmp").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    // No scratch file of this write stays behind.
    int left = 0;
    for (const auto& e : fs::directory_iterator(storage.path()))
        if (e.path().filename().string().find(".tmp-") != std::string::npos &&
            !fs::is_symlink(e.symlink_status()))
            ++left;
    EXPECT_EQ(left, 0);
}

TEST(StoredFileRead, RefusesBeforeReadingAndReadsWithinTheLimit) {
    ScratchDirectory storage;
    const std::string path = storage.file("f");
    EXPECT_EQ(readStoredFile(path, 10).state, StoredFile::State::Missing);
    std::ofstream(path) << "0123456789";
    StoredFile fits = readStoredFile(path, 10);
    EXPECT_EQ(fits.state, StoredFile::State::Read);
    EXPECT_EQ(fits.contents, "0123456789");
    StoredFile big = readStoredFile(path, 9);
    EXPECT_EQ(big.state, StoredFile::State::TooBig);
    EXPECT_TRUE(big.contents.empty());
    StoredFile failing = readStoredFile(path, 10, EIO);
    EXPECT_EQ(failing.state, StoredFile::State::Failed);
    EXPECT_EQ(failing.why, std::strerror(EIO));
    // A dangling symlink is something standing there, not nothing.
    ASSERT_EQ(::symlink("/nonexistent/x", storage.file("dangling").c_str()), 0);
    EXPECT_EQ(readStoredFile(storage.file("dangling"), 10).state, StoredFile::State::Failed);
}

// --- one game per storage directory ------------------------------------------------

int claimInChild(const std::string& dir) {
    ChildRun run = runInChild([&](std::string&) {
        StorageLock lock;
        return static_cast<int>(lock.claim(dir, nullptr));
    });
    return run.exited ? run.status : -1;
}

TEST(StorageLock, SecondClaimIsRefusedUntilTheFirstEnds) {
    ScratchDirectory storage;
    {
        StorageLock lock;
        std::string error;
        ASSERT_EQ(lock.claim(storage.path(), &error), StorageClaim::Held) << error;
        EXPECT_EQ(claimInChild(storage.path()), static_cast<int>(StorageClaim::HeldElsewhere));
    }
    EXPECT_EQ(claimInChild(storage.path()), static_cast<int>(StorageClaim::Held));
    // A directory where no lock file can be made runs unlocked, and says so.
    StorageLock lock;
    std::string error;
    EXPECT_EQ(lock.claim(storage.file("missing/dir"), &error), StorageClaim::Unlockable);
    EXPECT_FALSE(error.empty());
}

TEST(StorageLock, ClaimClearsScratchFilesOfStoppedSaves) {
    ScratchDirectory storage, elsewhere;
    const std::string stale = storage.file("savegame.data.tmp-41-7-1f-0");
    std::ofstream(stale) << "half a sav";
    std::ofstream(storage.file("savegame.data")) << "kept";
    const std::string target = elsewhere.file("target");
    std::ofstream(target) << "kept too";
    ASSERT_EQ(::symlink(target.c_str(), storage.file("x.tmp-link").c_str()), 0);

    StorageLock lock;
    ASSERT_EQ(lock.claim(storage.path(), nullptr), StorageClaim::Held);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_EQ(read(storage.file("savegame.data")), "kept");
    EXPECT_EQ(read(target), "kept too");
}

}  // namespace
}  // namespace tg
