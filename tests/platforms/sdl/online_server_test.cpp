// The desktop's online boards end to end: a real tillgrove-server on
// loopback (SQLite in a temporary directory), a pull played by the real
// game with the server's ticket, queued and sent by the desktop's client,
// accepted after the server ran it again, and shown on the board.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <thread>

#include "common/file_store.h"
#include "common/native_side.h"
#include "common/online_client.h"
#include "headless/headless_platform.h"
#include "headless/pull_replay.h"
#include "pull/ghost_pull.h"
#include "sdl/http_worker.h"
#include "support/real_server.h"

namespace tg {
namespace {

inline constexpr auto WATCHDOG = std::chrono::seconds(60);  // only a hang reaches it

struct Effects : NativeEffects {
    std::vector<std::pair<std::string, std::vector<std::string>>> panels;
    std::vector<std::string> logs;
    // Choice panels as shown: title, lines, and what pressing a button does.
    struct Choices {
        std::string title;
        std::vector<PanelLine> lines;
        std::function<void(const std::string&)> chosen;
    };
    std::vector<Choices> choices;
    void showChoices(const std::string& title, const std::vector<PanelLine>& lines,
                     const std::vector<PanelLine>&,
                     std::function<void(const std::string&)> chosen) override {
        choices.push_back({title, lines, std::move(chosen)});
    }
    void copyToClipboard(const std::string&, std::function<void(bool)> done) override {
        done(false);
    }
    void openUrl(const std::string&) override {}
    void toast(const std::string&) override {}
    void showPanel(const std::string& title, const std::vector<std::string>& lines) override {
        panels.emplace_back(title, lines);
    }
    void log(const std::string& line) override { logs.push_back(line); }
    void askText(const std::string&, const std::string&, std::size_t,
                 std::function<void(std::optional<std::string>)> done) override {
        done(std::string("Desk Ada"));
    }
};

TEST(OnlineServerTest, ARealPullIsSentRankedAndShownOnTheBoard) {
    char pattern[] = "/tmp/tillgrove-online-server-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    {
        RealServer server(TG_SERVER_PROGRAM, dir);
        ASSERT_NE(server.address(), "") << server.log();
        std::optional<ServerAddress> address = parseServerAddress(server.address(), nullptr);
        ASSERT_TRUE(address);

        HttpWorker http(*address);
        std::vector<std::string> logs;
        HeadlessPlatform files(dir);
        OnlineClient online(
            *address, http, OnlineStorage{dir, files},
            [] {
                using namespace std::chrono;
                return duration<double>(system_clock::now().time_since_epoch()).count();
            },
            [&logs](const std::string& line) { logs.push_back(line); });
        online.start();
        Effects effects;
        NativeSide side(effects, files, PromotionSettings{}, dir + "/" + NATIVE_RECORD_FILE);
        side.setOnline(&online);
        auto pump = [&](auto done) {
            const auto giveUp = std::chrono::steady_clock::now() + WATCHDOG;
            while (!done() && std::chrono::steady_clock::now() < giveUp) {
                side.update();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            return done();
        };
        auto logged = [&](const std::string& part) {
            for (const std::string& l : logs)
                if (l.find(part) != std::string::npos) return true;
            return false;
        };

        // The first look at the boards makes the player; nobody has pulled.
        side.handle("showLeaderboards");
        ASSERT_TRUE(pump([&] { return effects.choices.size() == 1; }));
        EXPECT_EQ(effects.choices[0].title, "Hot Farm, today");
        EXPECT_EQ(effects.choices[0].lines.back().text, "Desk Ada: no ranked pull today");

        // A pull of the real game with the ticket the native side held, on
        // the day's track the boards named.
        ASSERT_TRUE(pump([&] { return online.holdsTicket(); }));
        std::string track;
        side.update();
        for (const std::string& m : side.takeGameMessages())
            if (m.rfind("todaysTrack 0 ", 0) == 0) track = m.substr(14);
        const std::string reply = side.handle("pullTicket 0");
        const std::size_t space = reply.find(' ');
        ASSERT_NE(space, std::string::npos) << reply;
        EXPECT_EQ(reply.substr(space + 1), track);
        RankedPullPlay play;
        play.ticket = reply.substr(0, space);
        play.seed = static_cast<std::uint32_t>(std::stoul(reply.substr(space + 1)));
        const std::string pull = playRankedPull(play);
        ASSERT_NE(pull, "");
        side.handle("submitPull " + pull);
        ASSERT_TRUE(pump([&] { return online.queuedPulls() == 0; }));
        ASSERT_TRUE(logged("A ranked pull was accepted: board 0, rank 1"))
            << (logs.empty() ? "" : logs.back());

        // The same ticket again is refused for good and dropped with the reason.
        side.handle("submitPull " + pull);
        ASSERT_TRUE(pump([&] { return online.queuedPulls() == 0; }));
        EXPECT_TRUE(logged("(409): the ticket was used already; it is dropped"))
            << (logs.empty() ? "" : logs.back());

        side.handle("showLeaderboards");
        ASSERT_TRUE(pump([&] { return effects.choices.size() == 2; }));
        const std::vector<PanelLine>& today = effects.choices[1].lines;
        ASSERT_EQ(today.size(), 3u);
        EXPECT_EQ(today[0].text.rfind("Today's track: ", 0), 0u) << today[0].text;
        EXPECT_EQ(today[1].text.rfind("1. Desk Ada  ", 0), 0u) << today[1].text;
        EXPECT_EQ(today[2].text.rfind("Desk Ada: rank 1, ", 0), 0u) << today[2].text;
        EXPECT_EQ(today[1].text.substr(today[1].text.rfind("  ") + 2),
                  today[2].text.substr(today[2].text.rfind(", ") + 2));  // the same distance
        ASSERT_EQ(today[1].button, "Pull against");

        // Raced: the pull comes whole from the server and runs again to the
        // distance it was ranked with.
        effects.choices[1].chosen(today[1].action);
        std::vector<std::string> toGame;
        ASSERT_TRUE(pump([&] {
            for (std::string& m : side.takeGameMessages())
                if (m.rfind("ghostPull ", 0) == 0) toGame.push_back(m);
            return !toGame.empty();
        }));
        ASSERT_EQ(toGame[0].rfind("ghostPull ", 0), 0u);
        GhostPull ghost;
        std::string error;
        ASSERT_TRUE(decodeGhostPull(toGame[0].substr(10), ghost, error)) << error;
        EXPECT_EQ(ghost.name, "Desk Ada");
        EXPECT_EQ(std::to_string(ghost.seed), track);
        GhostRun run(std::make_shared<GhostPull>(ghost));
        run.runToEnd();
        PullSubmission sent;
        ASSERT_TRUE(decodeSubmission(pull, sent, error)) << error;
        EXPECT_EQ(run.maxDistance(), sent.distance);
    }
    std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
}  // namespace tg
