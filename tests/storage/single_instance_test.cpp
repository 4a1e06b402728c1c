// Two copies of the real game started on one storage directory: the second
// says so and ends without touching the save.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/file_store.h"
#include "common/scratch_directory.h"
#include "data/player_record.h"

namespace tg {
namespace {

const std::string SAVE =
    "carinventory={['Money']=285,['SelectedCar']=\"Big Yeller\",['Cars']={['Big Yeller']={}},"
    "['Parts']={['Big Yeller']={}},['lastGiftTime']=1699999000}" +
    std::string(SAVE_TRAILER);

// Whether /proc/locks shows process `pid` holding a flock on `path`.
bool holdsFlock(pid_t pid, const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    const std::string inode = ":" + std::to_string(info.st_ino) + " ";
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        if (line.find("FLOCK") == std::string::npos) continue;
        if (line.find(" " + std::to_string(pid) + " ") == std::string::npos) continue;
        if (line.find(inode) != std::string::npos) return true;
    }
    return false;
}

TEST(TwoInstances, SecondRefusesAndLeavesTheSaveAlone) {
    ScratchDirectory storage, scratch;
    const std::string save = storage.file("savegame.data");
    std::ofstream(save, std::ios::binary) << SAVE;

    // The first copy holds the directory while it waits for its script.
    int script[2];
    ASSERT_EQ(::pipe(script), 0);
    const std::string firstOut = scratch.file("first.txt");
    const pid_t first = ::fork();
    if (first == 0) {
        ::dup2(script[0], 0);
        ::close(script[1]);
        const int out = ::open(firstOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::execl(TILLGROVE_BINARY, TILLGROVE_BINARY, "--headless", "--script", "-", "--storage",
                storage.path().c_str(), "--clock", "1700000000", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(script[0]);
    const std::string lockFile = storage.file(STORAGE_LOCK_FILE);
    // A watchdog on a first copy that never takes the lock, not a measure of time.
    for (int i = 0; i < 3000 && !holdsFlock(first, lockFile); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(holdsFlock(first, lockFile));

    struct stat before {};
    ASSERT_EQ(::stat(save.c_str(), &before), 0);
    std::ofstream(scratch.file("second.script")) << "frames 5\nprint money\n";
    const std::string command = std::string(TILLGROVE_BINARY) + " --headless --script " +
                                scratch.file("second.script") + " --storage " + storage.path() +
                                " --clock 1700000000 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string second;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        second.append(buffer, got);
    const int raw = ::pclose(pipe);
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 3);
    EXPECT_NE(second.find(std::string("box ") + ALREADY_RUNNING_TITLE + "|" + ALREADY_RUNNING_TEXT),
              std::string::npos)
        << second;
    EXPECT_EQ(second.find("\nsave\n"), std::string::npos) << second;
    EXPECT_NE(second.rfind("save\n", 0), 0u) << second;
    EXPECT_EQ(second.find("money"), std::string::npos) << second;
    struct stat after {};
    ASSERT_EQ(::stat(save.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtime, before.st_mtime);
    EXPECT_EQ(readWholeFile(save).value_or(""), SAVE);

    // The first copy plays on with the progress it found.
    const std::string lines = "frames 2\nhost awardPoints 15\nframes 1\nprint money\n";
    ASSERT_EQ(::write(script[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    ::close(script[1]);
    int status = 0;
    ::waitpid(first, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string firstText = readWholeFile(firstOut).value_or("");
    EXPECT_NE(firstText.find("money 300"), std::string::npos) << firstText;
    EXPECT_EQ(parseSaveText(readWholeFile(save).value_or(""))->record.get("Money").asNumber(), 300);
}

}  // namespace
}  // namespace tg
