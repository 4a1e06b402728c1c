// The new player's first session through the real binary (new_player.script),
// then a second run of the binary on the same storage directory: the record
// it starts from is the one the first run left, and the game carries on
// from it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/scratch_directory.h"

namespace tg {
namespace {

std::vector<std::string> runTillgrove(const ScratchDirectory& scratch,
                                      const std::string& scriptPath, const std::string& options,
                                      int* status) {
    std::string command = std::string(TILLGROVE_BINARY) + " --headless --script " + scriptPath +
                          " " + options + " 2>" + scratch.file("stderr.txt");
    std::vector<std::string> lines;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return lines;
    std::string output;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    int raw = ::pclose(pipe);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

std::string lastStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (it->compare(0, prefix.size(), prefix) == 0) return *it;
    }
    return "";
}

TEST(NewPlayerRunner, TheNextRunStartsFromWhatTheFirstLeft) {
    ScratchDirectory scratch, storage;
    int status = -1;
    const std::string options = "--storage " + storage.path() + " --seed 1 --clock ";
    std::vector<std::string> first =
        runTillgrove(scratch, NEW_PLAYER_SCRIPT, options + "1700000000", &status);
    ASSERT_EQ(status, 0);
    const std::string leftBehind = lastStartingWith(first, "carinventory=");
    ASSERT_FALSE(leftBehind.empty());
    ASSERT_EQ(lastStartingWith(first, "money "), "money 285");

    // Half an hour later: no gift, the same record, the same tractor; the
    // garage opens straight from the menu and the event can be entered again.
    const std::string next = scratch.file("next.script");
    std::ofstream(next) << "frames 30\n"
                           "print record\n"
                           "print selected\n"
                           "tap 172 551\n"
                           "frames 10\n"
                           "print mode\n"
                           "key back\n"
                           "frames 30\n"
                           "tap 317 282\n"
                           "frames 30\n"
                           "tap 640 467\n"
                           "frames 30\n"
                           "tap 268 212\n"
                           "frames 2\n"
                           "tap 780 550\n"
                           "frames 2\n"
                           "print mode\n"
                           "print money\n";
    std::vector<std::string> second = runTillgrove(scratch, next, options + "1700001800", &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(lastStartingWith(second, "carinventory="), leftBehind);
    EXPECT_EQ(lastStartingWith(second, "selected "), "selected Big Yeller");
    EXPECT_EQ(std::count(second.begin(), second.end(), "mode 0"), 2);  // the event and the print
    EXPECT_EQ(lastStartingWith(second, "box "), "");
    EXPECT_EQ(second[second.size() - 2], "mode 2");
    EXPECT_EQ(second.back(), "money 260");  // 285 less the entry cost of 25
}

}  // namespace
}  // namespace tg
