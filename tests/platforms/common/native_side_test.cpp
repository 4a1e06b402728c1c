/*
 * Hands command strings to NativeSide and checks both the reply and the effects it asks for.
 * Commands go in through handle(); clipboard texts, pages, toasts, panels and log lines come out
 * through a recording NativeEffects; best distances and achievements go to a record file in a
 * scratch directory. A side made by the fixture has already loaded that file, so a second one over
 * the same path plays the part of a restart.
 */
#include "common/native_side.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>

#include "common/file_store.h"
#include "common/scratch_directory.h"
#include "data/achievements.h"
#include "headless/headless_platform.h"

namespace tg {
namespace {

// Each effect is appended to its vector instead of being carried out, so an index gives the order
// of the calls and back() the newest one.
struct Effects : NativeEffects {
    std::vector<std::string> clipboard, urls, toasts, logs;
    std::vector<std::pair<std::string, std::vector<std::string>>> panels;
    // The clipboard answers at once with `copyWorks`, or later when `deferred`.
    bool copyWorks = true, deferred = false;
    // Answers still owed to the side: a test calls one by hand to play the clipboard replying
    // later.
    std::vector<std::function<void(bool)>> pendingCopies;
    void copyToClipboard(const std::string& text, std::function<void(bool)> done) override {
        // The text is recorded before any answer, so even a refused copy can be seen here.
        clipboard.push_back(text);
        if (deferred)
            pendingCopies.push_back(std::move(done));
        else
            done(copyWorks);
    }
    void openUrl(const std::string& url) override { urls.push_back(url); }
    void toast(const std::string& text) override { toasts.push_back(text); }
    void showPanel(const std::string& title, const std::vector<std::string>& lines) override {
        panels.emplace_back(title, lines);
    }
    void log(const std::string& line) override { logs.push_back(line); }
    // With no server no name is ever asked for.
    void askText(const std::string&, const std::string&, std::size_t,
                 std::function<void(std::optional<std::string>)>) override {
        // ADD_FAILURE marks the test as failed without stopping it, and the callback is never
        // answered.
        ADD_FAILURE() << "a name was asked for with no server set";
    }
    void askChoice(const std::string&, const std::string&, const std::vector<std::string>&,
                   std::function<void(std::optional<std::size_t>)>) override {
        ADD_FAILURE() << "a career was offered with no server set";
    }
};

// GoogleTest builds a new fixture for each test, so no record file or effect carries over. files_
// is declared after scratch_ and is therefore destroyed before it.
class NativeSideTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = scratch_.path();
        // A fatal failure in SetUp skips the test body. With an empty directory, path_ would point
        // at the root of the file system.
        ASSERT_FALSE(dir_.empty());
        path_ = dir_ + "/" + NATIVE_RECORD_FILE;
        files_ = std::make_unique<HeadlessPlatform>(dir_);
    }
    // Loads before returning, so the side starts with whatever path_ holds at that moment; a test
    // that needs a prepared file must write it first. Sides made in one test share effects_, so
    // their counts add up.
    NativeSide make() {
        PromotionSettings promo;
        promo.promotedAppId = "com.example.other";
        NativeSide side(effects_, *files_, promo, path_);
        side.load();
        return side;
    }
    Effects effects_;
    ScratchDirectory scratch_;
    std::string dir_, path_;
    std::unique_ptr<HeadlessPlatform> files_;
};

TEST_F(NativeSideTest, RepliesAndEffectsOfEachCommand) {
    NativeSide side = make();
    EXPECT_EQ(side.handle("isAndroid"), "0");
    // Only the first space parts the command from its text: the clipboard gets the whole sentence,
    // spaces included.
    EXPECT_EQ(side.handle("facebookPost I just pulled 148.56 feet in Tillgrove using Big Yeller"),
              "");
    ASSERT_EQ(effects_.clipboard.size(), 1u);
    EXPECT_EQ(effects_.clipboard[0], "I just pulled 148.56 feet in Tillgrove using Big Yeller");
    EXPECT_EQ(effects_.toasts.size(), 1u);

    side.handle("openURL https://example.com/page");
    side.handle("openApp com.ignored");
    ASSERT_EQ(effects_.urls.size(), 2u);
    EXPECT_EQ(effects_.urls[0], "https://example.com/page");
    // The app's page comes from the setting, not from the command.
    EXPECT_NE(effects_.urls[1].find("com.example.other"), std::string::npos);

    side.handle("showOfferWall");
    ASSERT_EQ(effects_.panels.size(), 1u);
    EXPECT_NE(effects_.panels[0].second[0].find("No offers"), std::string::npos);

    for (const char* c : {"showFullScreenAd", "initBW", "facebookLogout", "vpointsAdded 5"})
        EXPECT_EQ(side.handle(c), "") << c;
    // One line for each of the four commands above, which also shows that the earlier ones logged
    // nothing.
    EXPECT_EQ(effects_.logs.size(), 4u);
}

// "Copied" is said only for a copy that happened: a page outside a secure
// context has no clipboard, and a browser's answer comes later.
TEST_F(NativeSideTest, APostIsReportedCopiedOnlyWhenTheClipboardTookIt) {
    const std::string post = "facebookPost I just pulled 148.56 feet in Tillgrove using Big Yeller";
    struct Case {
        const char* what;
        bool works, deferred;
    };
    for (const Case& c : {Case{"at once", true, false}, Case{"refused", false, false},
                          Case{"answered later", true, true}}) {
        SCOPED_TRACE(c.what);
        // Assigning over effects_ empties the vectors but keeps the object where it is, which is
        // what the new side reports to. The side of the previous round is already gone.
        effects_ = Effects{};
        effects_.copyWorks = c.works;
        effects_.deferred = c.deferred;
        NativeSide side = make();
        side.handle(post);
        if (c.deferred) {
            EXPECT_TRUE(effects_.toasts.empty()) << "nothing is said before the clipboard answers";
            ASSERT_EQ(effects_.pendingCopies.size(), 1u);
            effects_.pendingCopies[0](c.works);
        }
        ASSERT_EQ(effects_.toasts.size(), 1u);
        // rfind with position 0 tests for a prefix. A refused copy must still give one toast, but
        // one that does not begin with these words.
        EXPECT_EQ(effects_.toasts[0].rfind("Copied to the clipboard", 0) == 0, c.works)
            << effects_.toasts[0];
    }
}

// The toast names an achievement as the player reads it, never by its id.
TEST_F(NativeSideTest, AchievementsAreToldByTheirTitles) {
    struct Case {
        const char* id;
        const char* toast;
    };
    // An id that has no title, such as "mystery", is shown as it stands.
    const Case cases[] = {{"300feet", "Achievement unlocked: Pulled 300 feet"},
                          {"300jane", "Achievement unlocked: Pulled 300 feet in Jane Deere"},
                          {"mystery", "Achievement unlocked: mystery"}};
    NativeSide side = make();
    for (const Case& c : cases) {
        side.handle(std::string("unlockAchievement ") + c.id);
        ASSERT_FALSE(effects_.toasts.empty());
        EXPECT_EQ(effects_.toasts.back(), c.toast);
    }
    // Goes through the real table, so a new achievement whose title does not start with "Pulled "
    // fails here with its id.
    for (const PullAchievement& a : PULL_ACHIEVEMENTS)
        EXPECT_EQ(std::string(a.title).rfind("Pulled ", 0), 0u) << a.id;
}

TEST_F(NativeSideTest, BestDistancePerBoardIsKeptAndSurvivesARestart) {
    {
        // The inner block ends this side before the next is made, so what the second one knows can
        // only have come from the file.
        NativeSide side = make();
        side.handle("submitDistance 0 148.56");
        side.handle("submitDistance 0 120");  // not a best
        side.handle("submitDistance 2 301.25");
        side.handle("submitDistance 1 abc");  // ignored, logged
        side.handle("unlockAchievement 200feet");
        side.handle("unlockAchievement 200feet");
        // Both unlocks give a toast, though the achievement is kept once, as the count after the
        // restart shows. The first toast being the unlock means the distances before it gave none.
        EXPECT_EQ(effects_.toasts.size(), 2u);
        EXPECT_EQ(effects_.toasts[0], "Achievement unlocked: Pulled 200 feet");
    }
    NativeSide again = make();
    ASSERT_EQ(again.bestDistances().size(), 2u);
    EXPECT_DOUBLE_EQ(again.bestDistances().at(0), 148.56);
    EXPECT_DOUBLE_EQ(again.bestDistances().at(2), 301.25);
    EXPECT_EQ(again.achievements().size(), 1u);
    // The only line is the one for "abc"; loading the file again logged nothing.
    EXPECT_EQ(effects_.logs.size(), 1u);

    again.handle("showLeaderboards");
    ASSERT_EQ(effects_.panels.size(), 1u);
    const std::vector<std::string>& lines = effects_.panels[0].second;
    ASSERT_GE(lines.size(), 3u);
    // Lines follow the board numbers: board 1 was sent only "abc", so it has no distance to show.
    EXPECT_EQ(lines[0], "Hot Farm: 148.56 ft");
    EXPECT_EQ(lines[1], "Super Farm: no pull yet");
    EXPECT_EQ(lines[2], "Super Stock: 301.25 ft");
}

TEST_F(NativeSideTest, ADamagedFileIsKeptAsideBeforeItIsReplaced) {
    // Only "best 2 10" can be used: "x y" are not numbers, nan is no distance, and the rest is not
    // a record line.
    const std::string damaged = "best x y\nbest 0 nan\nbest 2 10\ngarbage\n\x01\x02";
    ASSERT_TRUE(writeWholeFileAtomically(path_, damaged, nullptr));
    NativeSide side = make();
    // What could be read is kept; the file stays as it is until a write.
    EXPECT_EQ(side.bestDistances(), (std::map<int, double>{{2, 10}}));
    EXPECT_EQ(*readWholeFile(path_), damaged);
    side.handle("submitDistance 1 99.5");
    // The rewritten file holds the rescued distance beside the new one, in board order: 1 comes
    // before 2 although it was added later.
    EXPECT_EQ(*readWholeFile(path_), "best 1 99.5\nbest 2 10\n");
    EXPECT_EQ(readWholeFile(path_ + ".unreadable").value_or("<missing>"), damaged);
}

TEST_F(NativeSideTest, AFailedWriteIsLoggedAndTheGameGoesOn) {
    PromotionSettings promo;
    // Built by hand because the path differs: its directory does not exist, so the write fails.
    // The distance must still be held in memory.
    NativeSide side(effects_, *files_, promo, dir_ + "/missing/dir/" + NATIVE_RECORD_FILE);
    side.handle("submitDistance 0 50");
    EXPECT_DOUBLE_EQ(side.bestDistances().at(0), 50);
    ASSERT_EQ(effects_.logs.size(), 1u);
    EXPECT_NE(effects_.logs[0].find("Could not keep the leaderboards"), std::string::npos);
}

TEST_F(NativeSideTest, ScriptedRepliesWinOverTheBuiltInOnes) {
    NativeSide side = make();
    // A set reply changes only what handle() returns; the command's own effect still happens, as
    // the panel below shows.
    side.setReply("isAndroid", "1");
    EXPECT_EQ(side.handle("isAndroid"), "1");
    side.setReply("showOfferWall", "later");
    EXPECT_EQ(side.handle("showOfferWall"), "later");
    EXPECT_EQ(effects_.panels.size(), 1u);  // still carried out
}

}  // namespace
}  // namespace tg
