// Two copies of the real game started on one storage directory: the second
// says so and ends without touching the save, however the lock file stands
// (made by the game, left by root for an ordinary user, a symlink).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "common/file_store.h"
#include "common/scratch_directory.h"
#include "common/storage_lock.h"
#include "data/player_record.h"

namespace tg {
namespace {

// A forked first copy gets its script through a pipe the test keeps open, so it stays alive
// holding the lock while a second copy runs through popen from start to end. The save's inode,
// modification time and bytes are compared around that second run. Only then does the test write
// the first copy's script and close the pipe, which lets that copy finish and save. Feeding the
// pipe earlier would let the first copy exit and release the directory.
const std::string SAVE =
    "carinventory={['Money']=285,['SelectedCar']=\"Big Yeller\",['Cars']={['Big Yeller']={}},"
    "['Parts']={['Big Yeller']={}},['lastGiftTime']=1699999000}" +
    std::string(SAVE_TRAILER);

// Starts the game on `storage`, as the user nobody when `uid` says so, its
// script from `scriptFd` and its output into `outFile`.
pid_t startCopy(const std::string& storage, int scriptFd, const std::string& outFile, uid_t uid) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(scriptFd, 0);
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(out, 2);
        if (!becomeUser(uid)) ::_exit(126);
        ::execl(TILLGROVE_BINARY, TILLGROVE_BINARY, "--headless", "--script", "-", "--storage",
                storage.c_str(), "--clock", "1700000000", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

int waitFor(pid_t pid) {
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Whether the owner file names `pid`: the copy holds the directory.
bool ownerIs(const std::string& storage, pid_t pid) {
    const std::string owner = readWholeFile(storage + "/" + STORAGE_OWNER_FILE).value_or("");
    return owner.rfind(std::to_string(pid) + " ", 0) == 0;
}

struct LockFileCase {
    const char* name;
    bool asNobody;
    // Sets the lock file up in the storage directory.
    std::function<void(const std::string& storage, const std::string& elsewhere)> prepare;
    bool firstTold;  // the first copy says it could not take the lock
};

TEST(TwoInstances, SecondRefusesAndLeavesTheSaveAlone) {
    const LockFileCase cases[] = {
        {"made by the game", false, [](const std::string&, const std::string&) {}, false},
        // The lock needs no write access: a root-owned lock file locks as well.
        {"root's, the game run as nobody", true,
         [](const std::string& storage, const std::string&) {
             const std::string lock = storage + "/" + STORAGE_LOCK_FILE;
             std::ofstream(lock) << "";
             ASSERT_EQ(::chown(lock.c_str(), 0, 0), 0);
             ASSERT_EQ(::chmod(lock.c_str(), 0644), 0);
         },
         false},
        // Never followed; the owner file keeps the second copy out.
        {"a symlink", false,
         [](const std::string& storage, const std::string& elsewhere) {
             std::ofstream(elsewhere + "/target") << "";
             ASSERT_EQ(::symlink((elsewhere + "/target").c_str(),
                                 (storage + "/" + STORAGE_LOCK_FILE).c_str()),
                       0);
         },
         true},
    };
    for (const LockFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.asNobody && (::getuid() != 0 || ::getpwuid(NOBODY) == nullptr)) continue;
        const uid_t uid = c.asNobody ? NOBODY : ::getuid();
        ScratchDirectory storage, scratch, elsewhere;
        const std::string save = storage.file("savegame.data");
        std::ofstream(save, std::ios::binary) << SAVE;
        c.prepare(storage.path(), elsewhere.path());
        if (c.asNobody) {
            ASSERT_EQ(::chown(storage.path().c_str(), NOBODY, NOBODY), 0);
            ASSERT_EQ(::chown(save.c_str(), NOBODY, NOBODY), 0);
            ASSERT_EQ(::chown(scratch.path().c_str(), NOBODY, NOBODY), 0);
        }

        // The first copy holds the directory while it waits for its script.
        int script[2];
        ASSERT_EQ(::pipe2(script, O_CLOEXEC), 0);
        const std::string firstOut = scratch.file("first.txt");
        const pid_t first = startCopy(storage.path(), script[0], firstOut, uid);
        ::close(script[0]);
        // A watchdog on a first copy that never takes it, not a measure of time.
        for (int i = 0; i < 3000 && !ownerIs(storage.path(), first); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(ownerIs(storage.path(), first)) << readWholeFile(firstOut).value_or("");

        struct stat before {};
        ASSERT_EQ(::stat(save.c_str(), &before), 0);
        int empty[2];
        ASSERT_EQ(::pipe2(empty, O_CLOEXEC), 0);
        ::close(empty[1]);
        const std::string secondOut = scratch.file("second.txt");
        const int secondStatus = waitFor(startCopy(storage.path(), empty[0], secondOut, uid));
        ::close(empty[0]);
        const std::string second = readWholeFile(secondOut).value_or("");
        EXPECT_EQ(secondStatus, 3) << second;
        EXPECT_NE(
            second.find(std::string("box ") + ALREADY_RUNNING_TITLE + "|" + ALREADY_RUNNING_TEXT),
            std::string::npos)
            << second;
        EXPECT_EQ(second.find("\nsave\n"), std::string::npos) << second;
        EXPECT_NE(second.rfind("save\n", 0), 0u) << second;
        struct stat after {};
        ASSERT_EQ(::stat(save.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mtime, before.st_mtime);
        EXPECT_EQ(readWholeFile(save).value_or(""), SAVE);

        // The first copy plays on with the progress it found.
        const std::string lines = "frames 2\nhost awardPoints 15\nframes 1\nprint money\n";
        ASSERT_EQ(::write(script[1], lines.data(), lines.size()),
                  static_cast<ssize_t>(lines.size()));
        ::close(script[1]);
        EXPECT_EQ(waitFor(first), 0);
        const std::string firstText = readWholeFile(firstOut).value_or("");
        EXPECT_NE(firstText.find("money 300"), std::string::npos) << firstText;
        EXPECT_EQ(firstText.find(std::string("box ") + NO_LOCK_TITLE + "|" + NO_LOCK_TEXT) !=
                      std::string::npos,
                  c.firstTold)
            << firstText;
        EXPECT_EQ(parseSaveText(readWholeFile(save).value_or(""))->record.get("Money").asNumber(),
                  300);
        // It lets go of the directory when it ends.
        EXPECT_FALSE(readWholeFile(storage.file(STORAGE_OWNER_FILE)));
    }
}

}  // namespace
}  // namespace tg
