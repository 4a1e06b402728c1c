/*
 * Checks how the desktop program reads its command line and where it looks for its assets. parse()
 * turns a list of strings into the argc and argv that parseDesktopOptions expects and returns its
 * verdict, so a test needs to give only the options themselves. The asset search gets its file
 * check as a function, which lets the last test describe a disk without touching one.
 */
#include "sdl/desktop_options.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tg {
namespace {

bool parse(std::vector<std::string> args, DesktopOptions& options) {
    // The program name takes the place of argv[0]. It has to go in before the pointers are taken,
    // since inserting moves the strings and would leave pointers to their old places.
    args.insert(args.begin(), "tillgrove");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return parseDesktopOptions(static_cast<int>(argv.size()), argv.data(), options);
}

TEST(DesktopOptions, DefaultsAndEveryOption) {
    DesktopOptions d;
    ASSERT_TRUE(parse({}, d));
    EXPECT_EQ(d.width, 1280);
    EXPECT_EQ(d.height, 768);
    // Compared with a default PromotionSettings rather than a literal, so the default is stated in
    // one place only.
    EXPECT_EQ(d.promotions.promotedAppId, PromotionSettings{}.promotedAppId);
    EXPECT_FALSE(d.benchFrames);
    EXPECT_FALSE(d.density);

    DesktopOptions o;
    ASSERT_TRUE(parse({"--assets",        "pack",
                       "--storage",       "s",
                       "--old-storage",   "o",
                       "--script",        "tour.script",
                       "--screenshot",    "a.png",
                       "--at-frame",      "15",
                       "--screenshot",    "b.png",
                       "--at-frame",      "700",
                       "--bench-frames",  "300",
                       "--seed",          "7",
                       "--window",        "1024x600",
                       "--density",       "2.5",
                       "--fullscreen",    "--keep-open",
                       "--promoted-page", "https://example.com",
                       "--promoted-app",  "com.example.app"},
                      o));
    EXPECT_EQ(o.assets, "pack");
    EXPECT_EQ(o.storage, "s");
    EXPECT_EQ(o.oldStorage, "o");
    EXPECT_EQ(o.script, "tour.script");
    // Each --at-frame belongs to the --screenshot before it: 15 goes to a.png and 700 to b.png.
    ASSERT_EQ(o.screenshots.size(), 2u);
    EXPECT_EQ(o.screenshots[0].file, "a.png");
    EXPECT_EQ(o.screenshots[0].frame, 15);
    EXPECT_EQ(o.screenshots[1].frame, 700);
    EXPECT_EQ(o.benchFrames, 300);
    EXPECT_EQ(o.seed, 7u);
    EXPECT_EQ(o.width, 1024);
    EXPECT_EQ(o.height, 600);
    EXPECT_EQ(o.density, 2.5);
    EXPECT_TRUE(o.fullScreen);
    EXPECT_TRUE(o.keepOpen);
    EXPECT_EQ(o.promotions.promotedPageAddress, "https://example.com");
    EXPECT_EQ(o.promotions.promotedAppId, "com.example.app");
}

TEST(DesktopOptions, BadCommandLinesAreRefused) {
    // In the fourth case frame 3 completes the screenshot, so frame 4 has none left to belong to.
    // The size 10x10 is well formed and is refused for its value, unlike 1280, which lacks a
    // height.
    const std::vector<std::vector<std::string>> cases = {
        {"--screenshot", "a.png"},                     // no frame
        {"--at-frame", "3"},                           // no file before it
        {"--screenshot", "a.png", "--at-frame", "0"},  // frames count from 1
        {"--screenshot", "a.png", "--at-frame", "3", "--at-frame", "4"},
        {"--bench-frames", "lots"},
        {"--bench-frames"},
        {"--window", "1280"},
        {"--window", "10x10"},
        {"--density", "0"},
        {"--density", "dense"},
        {"--seed", "-4"},
        {"--headless-ish"},
    };
    for (const auto& c : cases) {
        DesktopOptions o;
        // The first argument labels a failure, so a case must hold at least one.
        EXPECT_FALSE(parse(c, o)) << c[0];
    }
}

TEST(DesktopOptions, TheAssetPackIsFoundInTheBuildTreeOrWhereItWasInstalled) {
    // programDir ends in a slash, because the paths are joined to it directly. present lists the
    // only paths that exist in the case.
    struct Case {
        const char* programDir;
        std::vector<std::string> present;
        const char* found;
    };
    // The cases fix the order of the search: beside the program, then relative to its folder, then
    // the absolute path. In the first case two packs exist and the one beside the program wins.
    const Case cases[] = {
        // The build tree: beside the program.
        {"/src/build/", {"/src/build/assets", "/usr/share/tillgrove/assets"}, "/src/build/assets"},
        // Installed, or unpacked into some other root: from the program's folder.
        {"/tmp/root/usr/bin/",
         {"/tmp/root/usr/bin/../share/tillgrove/assets"},
         "/tmp/root/usr/bin/../share/tillgrove/assets"},
        // A program copied away from its tree still finds the installed pack.
        {"/opt/elsewhere/", {"/usr/share/tillgrove/assets"}, "/usr/share/tillgrove/assets"},
        // None anywhere: the build tree's, which the message then names.
        {"/opt/elsewhere/", {}, "/opt/elsewhere/assets"},
    };
    for (const Case& c : cases) {
        // Paths are compared as plain text, so the .. in the second case must stay as it was
        // joined; a tidied path would not be found.
        auto exists = [&](const std::string& path) {
            return std::find(c.present.begin(), c.present.end(), path) != c.present.end();
        };
        EXPECT_EQ(findAssetPack(c.programDir, "../share/tillgrove/assets",
                                "/usr/share/tillgrove/assets", exists),
                  c.found)
            << c.programDir;
    }
}

}  // namespace
}  // namespace tg
