// A kept file replaces only what the game read and understood, or nothing:
// anything else at its path is kept aside first, and a secret is made
// readable by its owner alone from the start.

#include "data/kept_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "common/file_store.h"
#include "common/scratch_directory.h"
#include "headless/headless_platform.h"

namespace tg {
namespace {

namespace fs = std::filesystem;

std::string read(const std::string& path) {
    return readWholeFile(path).value_or("<missing>");
}

TEST(KeptFile, ReplacesOnlyWhatItUnderstoodAndKeepsTheRestAside) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> before;     // what stands there at the read
        bool damaged;                                            // its reader did not understand it
        std::function<void(const std::string& path)> meanwhile;  // between the read and the write
        // Where the old one is found after the write ("" when nothing was there to keep).
        const char* kept;
        std::string keptText;
    };
    const auto text = [](const char* t) {
        return [t](const std::string& p) { std::ofstream(p, std::ios::binary) << t; };
    };
    const auto nothing = [](const std::string&) {};
    const Case cases[] = {
        {"nothing there", nothing, false, nothing, "", ""},
        {"understood", text("good"), false, nothing, "", ""},
        {"damaged: a copy, then replaced", text("garbled"), true, nothing, ".unreadable",
         "garbled"},
        {"too big: moved whole", text("0123456789abcdef"), false, nothing, ".unreadable",
         "0123456789abcdef"},
        {"a directory: moved whole",
         [](const std::string& p) {
             fs::create_directory(p);
             std::ofstream(p + "/inside") << "in";
         },
         false, nothing, ".unreadable", ""},
        {"changed since it was read", text("good"), false, text("another's"), ".unreadable",
         "another's"},
        {"appeared since nothing was there", nothing, false, text("new"), ".unreadable", "new"},
        {"an earlier copy kept: numbered", text("garbled"), true,
         [](const std::string& p) { std::ofstream(p + ".unreadable") << "older"; }, ".unreadable.1",
         "garbled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory storage;
        HeadlessPlatform files(storage.path());
        const std::string path = storage.file("kept.data");
        c.before(path);
        KeptFile kept(path, 12, "test file");
        if (kept.read(files).state == StoredFile::State::Read && c.damaged) kept.damaged();
        c.meanwhile(path);
        std::string error;
        ASSERT_TRUE(kept.write(files, "written", &error)) << error;
        EXPECT_EQ(read(path), "written");
        ASSERT_TRUE(kept.understood());
        EXPECT_EQ(*kept.understood(), "written");
        if (std::string(c.kept).empty()) {
            EXPECT_FALSE(fs::exists(path + ".unreadable"));
        } else if (c.keptText.empty()) {
            EXPECT_EQ(read(path + c.kept + "/inside"), "in");
        } else {
            EXPECT_EQ(read(path + c.kept), c.keptText);
        }
    }
}

TEST(KeptFile, WhatCannotBeKeptAsideIsNotWrittenOver) {
    ScratchDirectory storage;
    HeadlessPlatform files(storage.path());
    const std::string path = storage.file("kept.data");
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    KeptFile kept(path, 1024, "test file");
    EXPECT_EQ(kept.read(files).state, StoredFile::State::Failed);
    EXPECT_TRUE(kept.holdsUnusable());
    // Every name it could be kept under is taken.
    std::ofstream(path + ".unreadable") << "";
    for (int n = 1; n <= 999; ++n) std::ofstream(path + ".unreadable." + std::to_string(n)) << "";
    std::string error;
    EXPECT_FALSE(kept.write(files, "written", &error));
    EXPECT_EQ(error, "the unreadable test file could not be kept aside");
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST(KeptFile, ASecretIsItsOwnersAloneFromTheStart) {
    ScratchDirectory storage;
    HeadlessPlatform files(storage.path());
    const std::string path = storage.file("secret.data");
    const mode_t oldMask = ::umask(0);  // nothing narrows what the game asks for
    std::ofstream(path) << "token ";
    ::chmod(path.c_str(), 0644);
    KeptFile kept(path, 1024, "secret file", KeptFile::Access::Private);
    ASSERT_EQ(kept.read(files).state, StoredFile::State::Read);
    kept.damaged();
    std::string error;
    ASSERT_TRUE(kept.write(files, "token t1", &error)) << error;
    ::umask(oldMask);
    // The new file and the copy of the damaged one: 0600 both.
    for (const std::string& p : {path, path + ".unreadable"}) {
        SCOPED_TRACE(p);
        struct stat info {};
        ASSERT_EQ(::stat(p.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    EXPECT_EQ(read(path), "token t1");
}

}  // namespace
}  // namespace tg
