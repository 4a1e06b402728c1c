/*
 * Starts the built binary as a child process and checks what it leaves behind: the lines on
 * stdout, the exit status, the text on stderr and the save file in the storage directory. Each
 * test hands a script and options to one helper, which waits for the process to end, so files can
 * be read as soon as it returns. Scripts and stderr go to a scratch directory apart from storage,
 * and the save parser turns the written file back into a record for comparison.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/file_store.h"
#include "common/scratch_directory.h"
#include "data/player_record.h"

namespace tg {
namespace {

struct RunResult {
    std::vector<std::string> lines;
    // Stays -1 when the pipe can't be opened, so a run that never started matches neither expected
    // status, 0 or 2.
    int status = -1;
};

// Runs the real binary on `script` with `options`, collecting its stdout.
RunResult runTillgrove(const ScratchDirectory& scratch, const std::string& script,
                       const std::string& options) {
    std::string scriptPath = scratch.file("case.script");
    // The temporary stream closes at the end of this statement, so the script is fully on disk
    // before the binary opens it.
    std::ofstream(scriptPath) << script;
    // The shell splits `options` at spaces into separate arguments. Only stdout reaches the pipe;
    // stderr goes to a file that tests read back.
    std::string command = std::string(TILLGROVE_BINARY) + " --headless --script " + scriptPath +
                          " " + options + " 2>" + scratch.file("stderr.txt");
    RunResult run;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::string output;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    // Waits for the child. The output was read to its end first, so a child with much to print
    // can't block on a full pipe.
    int raw = ::pclose(pipe);
    // pclose gives a wait status, not the exit code: an exit with 2 must be unpacked before it
    // compares equal to 2.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) run.lines.push_back(line);
    return run;
}

TEST(Runner, FirstStartOnEmptyStorageSavesThenGreetsTheHost) {
    ScratchDirectory scratch, storage;
    RunResult run = runTillgrove(scratch, "frames 2\n",
                                 "--storage " + storage.path() + " --clock 1700000123.5");
    ASSERT_EQ(run.status, 0);
    // Guards the `begin() + 4` below, which would run past the end of a shorter list.
    ASSERT_GE(run.lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(run.lines.begin(), run.lines.begin() + 4),
              (std::vector<std::string>{"save", "host initBW", "music start", "mode 3"}));

    auto text = readWholeFile(storage.file("savegame.data"));
    ASSERT_TRUE(text);
    // Only the first line holds the record handed to the parser; without a newline, substr takes
    // the whole text.
    std::string firstLine = text->substr(0, text->find('\n'));
    auto parsed = parseSaveText(firstLine);
    ASSERT_TRUE(parsed);
    Value expected = PlayerRecord::defaultRecord();
    expected.set("lastGiftTime", 1700000123.0);  // whole seconds
    EXPECT_EQ(parsed->record, expected);
}

TEST(Runner, HostSetUpLinesAtTheTopComeBeforeTheBoot) {
    ScratchDirectory scratch, storage;
    RunResult run = runTillgrove(scratch, "# first\n\nreply isAndroid 1\nclock 1234567\nframes 1\n",
                                 "--storage " + storage.path() + " --clock 1700000000");
    ASSERT_EQ(run.status, 0);
    auto parsed = parseSaveText(*readWholeFile(storage.file("savegame.data")));
    ASSERT_TRUE(parsed);
    // The script's clock wins over the 1700000000 of the command line, so it was applied before
    // the first save. The comment and the blank line above it did not end the set-up lines.
    EXPECT_EQ(parsed->record.get("lastGiftTime").asNumber(), 1234567);
}

TEST(Runner, QuitEndsTheRun) {
    ScratchDirectory scratch, storage;
    RunResult run = runTillgrove(scratch, "frames 1\nkey back\nframes 5\nprint money\n",
                                 "--storage " + storage.path() + " --clock 1700000000");
    ASSERT_EQ(run.status, 0);
    ASSERT_FALSE(run.lines.empty());
    // Frames and a print follow the key in the script; "quit" as the last line shows that neither
    // printed anything after it.
    EXPECT_EQ(run.lines.back(), "quit");
}

TEST(Runner, BadScriptLinesAndOptionsFailWithStatusTwo) {
    const char* const scripts[] = {
        "jump 3\n",       "frames\n",     "frames x\n",      "frames 2 -1\n",    "tap 10\n",
        "down 1 2 3 4\n", "key escape\n", "print nothing\n", "viewport 0 768\n", "clock soon\n"};
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        ScratchDirectory scratch, storage;
        RunResult run = runTillgrove(scratch, script, "--storage " + storage.path());
        EXPECT_EQ(run.status, 2);
        auto errors = readWholeFile(scratch.file("stderr.txt"));
        ASSERT_TRUE(errors);
        EXPECT_NE(errors->find("line 1"), std::string::npos) << *errors;
    }
    for (const char* options :
         {"--viewport 1280", "--density 0", "--clock", "--seed -4", "--frobnicate"}) {
        SCOPED_TRACE(options);
        ScratchDirectory scratch;
        // The script is valid here, so status 2 comes from the options.
        EXPECT_EQ(runTillgrove(scratch, "frames 1\n", options).status, 2);
    }
    // A named place that is not on the screen ends the run where it stands.
    ScratchDirectory scratch, storage;
    RunResult run = runTillgrove(scratch, "frames 2\ntap @Nowhere\nprint money\n",
                                 "--storage " + storage.path());
    EXPECT_EQ(run.status, 2);
    // A fresh start prints "money 600", so a count of zero shows the script stopped at the tap.
    EXPECT_EQ(std::count(run.lines.begin(), run.lines.end(), "money 600"), 0);
    auto errors = readWholeFile(scratch.file("stderr.txt"));
    ASSERT_TRUE(errors);
    EXPECT_NE(errors->find("Nowhere"), std::string::npos) << *errors;
}

TEST(Runner, WithoutStorageItUsesAFreshDirectory) {
    ScratchDirectory scratch;
    RunResult run = runTillgrove(scratch, "print money\n", "");
    ASSERT_EQ(run.status, 0);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.front(), "save");  // a first start, whatever ran before
    EXPECT_EQ(run.lines.back(), "money 600");
}

}  // namespace
}  // namespace tg
