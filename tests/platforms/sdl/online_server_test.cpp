// The desktop's online boards and career end to end: a real
// tillgrove-server on loopback (SQLite in a temporary directory), pulls
// played by the real game with the server's ticket, queued and sent by the
// desktop's client, accepted after the server ran them again and shown on
// the board; and a career moved to a second device with a sign-in code, the
// two devices played apart and each told what the other did.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <thread>

#include "base/number_text.h"
#include "common/file_store.h"
#include "common/native_side.h"
#include "common/online_client.h"
#include "common/scratch_directory.h"
#include "common/script_player.h"
#include "data/player_record.h"
#include "headless/headless_platform.h"
#include "headless/host_loop.h"
#include "headless/pull_fingers.h"
#include "headless/pull_replay.h"
#include "pull/ghost_pull.h"
#include "screens/carousel.h"
#include "screens/shop.h"
#include "sdl/http_worker.h"
#include "shell/boot.h"
#include "shell/game.h"
#include "support/ranked_pull.h"
#include "support/real_server.h"

namespace tg {
namespace {

// Each wait gets this much time afresh; it is not a limit for the whole test.
inline constexpr auto WATCHDOG = std::chrono::seconds(60);  // only a hang reaches it

// The device's way to the network, which the test can pull out: while it is
// out every request goes unanswered, as with no network at all.
class Cable : public HttpTransport {
public:
    explicit Cable(HttpTransport& inner) : inner_(inner) {}
    void send(const HttpRequest& request, std::function<void(const HttpReply&)> done) override {
        if (plugged)
            inner_.send(request, std::move(done));
        else
            unanswered_.push_back(std::move(done));
    }
    void poll() override {
        inner_.poll();
        std::vector<std::function<void(const HttpReply&)>> unanswered;
        unanswered.swap(unanswered_);
        for (auto& done : unanswered) done(HttpReply{0, "", "the network is out"});
    }
    bool plugged = true;

private:
    HttpTransport& inner_;
    std::vector<std::function<void(const HttpReply&)>> unanswered_;
};

double wallClock() {  // seconds
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// A device as the desktop puts one together, without the window: the real
// game on the headless platform, whose host commands reach the native side,
// and the native side with the online client over the desktop's HTTP worker.
// The player's answers to its questions are given in turn.
class Device : public NativeEffects {
public:
    Device(const std::string& dir, const ServerAddress& address)
        : platform_(*this, dir),
          http_(address),
          cable_(http_),
          online_(
              address, cable_, OnlineStorage{dir, platform_}, [this] { return clock_; },
              [this](const std::string& line) { logs.push_back(line); }),
          side_(*this, platform_, PromotionSettings{}, dir + "/" + NATIVE_RECORD_FILE) {
        platform_.setClock(wallClock());
        online_.start();
        side_.setOnline(&online_);
        game_ = startGame(platform_, std::uint64_t{3});
        online_.setAdopter([this](const Value& record, const std::string& notice) {
            return game_->adoptCareer(record, notice);
        });
    }

    Game& game() { return *game_; }
    // Offline: nothing reaches the server; what the game does waits on disk.
    void setOffline(bool offline) { cable_.plugged = !offline; }
    OnlineClient& online() { return online_; }
    NativeSide& side() { return side_; }
    // Frames of the game, the online side's turn after each. The online
    // side's clock moves with the frames, so its next look at the career
    // comes when the frames say, whatever the machine's speed.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            game_->setAwardsFromServer(online_.careerLinked());
            runHostFrame(platform_, *game_, 1.0 / 60);
            clock_ += 1.0 / 60;
            side_.update();
            // What the native side has for the game, as the desktop hands it on.
            for (const std::string& m : side_.takeGameMessages()) game_->callback(m);
        }
    }
    void back() {
        platform_.setSpecialKey(SPECIAL_KEY_BACK);
        frames(25);
    }
    // Frames until `done`; false when the watchdog ran out.
    template <typename F>
    bool until(F done) {
        const auto giveUp = std::chrono::steady_clock::now() + WATCHDOG;
        while (!done()) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // A tap on a named place of the screen on show, then the slides settle.
    void tap(const std::string& name) {
        std::optional<PullControlPlaces> pull;
        const std::optional<Point> at =
            findPlace(name, platform_.screenControls(), game_->drawnControls(), pull);
        ASSERT_TRUE(at) << name << " is not on the screen";
        platform_.pointerDown(0, at->x, at->y);
        frames(1);
        platform_.pointerUp(0, at->x, at->y);
        frames(25);
    }
    // The first start's "New career" as `name`, and the cheapest Hot Farm
    // tractor (Big Yeller) bought in the shop; back at the main menu.
    void newCareerWithATractor(const std::string& name) {
        picks = {0};
        answers = {name};
        ASSERT_TRUE(until([&] { return online_.careerLinked(); }));
        frames(30);
        tap("Shop");
        tap("Tractors");
        tap("Hot Farm");
        tap(ACTION_NAME);
        tap("back");
        back();
        ASSERT_EQ(game_->record().selectedCar(), "Big Yeller");
    }
    // In the shop: the part `item` of `category` (under `group`), bought.
    void buy(const std::string& group, const std::string& category, const std::string& item) {
        tap(group);
        tap(category);
        for (int i = 0; i < 6 && currentItem() != item; ++i) tap(NEXT_NAME);
        ASSERT_EQ(currentItem(), item);
        tap(ACTION_NAME);
        tap("back");
    }
    std::string currentItem() {
        const std::string* name = game_->shopModule()->carousel().currentName();
        return name != nullptr ? *name : "";
    }
    // A quick pull at full throttle, from the main menu and back to it.
    void quickPull() {
        tap("Race");
        tap("Quick Pull");
        ASSERT_TRUE(until([&] { return game_->pullSnapshot().has_value(); }));
        frames(5);
        PullFingers fingers(platform_, game_->pullSnapshot()->places);
        fingers.throttle(1);
        ASSERT_TRUE(until([&] {
            const std::optional<PullSnapshot> s = game_->pullSnapshot();
            return s && s->state == PullState::Postrace && s->resultCount >= 4;
        }));
        fingers.throttle(0);
        tap("exitPostRace");
        back();
    }
    // The boxes the game showed ("TITLE|TEXT"), in order.
    std::vector<std::string> boxes() const {
        std::vector<std::string> out;
        for (const std::string& e : platform_.events())
            if (e.rfind("box ", 0) == 0) out.push_back(e.substr(4));
        return out;
    }

    std::deque<std::optional<std::size_t>> picks;
    std::deque<std::optional<std::string>> answers;
    std::vector<std::pair<std::string, std::vector<std::string>>> panels;
    std::vector<std::string> logs, choicePrompts;
    // The board panels as shown, each closed at once as a player would;
    // what a press on one of its buttons would have done is kept.
    struct Choices {
        std::string title;
        std::vector<PanelLine> lines;
        std::function<void(const std::string&)> chosen;
    };
    std::vector<Choices> choices;

    // --- NativeEffects ---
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
        std::optional<std::string> a = answers.empty() ? std::nullopt : answers.front();
        if (!answers.empty()) answers.pop_front();
        done(a);
    }
    void showChoices(const std::string& title, const std::vector<PanelLine>& lines,
                     const std::vector<PanelLine>&,
                     std::function<void(const std::string&)> chosen) override {
        choices.push_back({title, lines, chosen});
        chosen("");
    }
    void askChoice(const std::string&, const std::string& prompt, const std::vector<std::string>&,
                   std::function<void(std::optional<std::size_t>)> done) override {
        choicePrompts.push_back(prompt);
        std::optional<std::size_t> p = picks.empty() ? std::nullopt : picks.front();
        if (!picks.empty()) picks.pop_front();
        done(p);
    }

private:
    // The headless platform whose host commands go to the native side, as
    // the desktop platform's do.
    class Linked : public HeadlessPlatform {
    public:
        Linked(Device& device, const std::string& dir) : HeadlessPlatform(dir), device_(device) {}
        std::string sendHostCommand(const std::string& command) override {
            HeadlessPlatform::sendHostCommand(command);
            return device_.side_.handle(command);
        }

    private:
        Device& device_;
    };

    double clock_ = wallClock();  // seconds
    Linked platform_;
    HttpWorker http_;
    Cable cable_;
    OnlineClient online_;
    NativeSide side_;
    std::unique_ptr<Game> game_;
};

// The career of one device moves to a second with the code the first shows;
// played apart (the first offline), what the first bought with points the
// second had spent is undone there, with the reason, and nothing the
// server verified is lost.
TEST(OnlineServerTest, ACareerMovesToASecondDeviceAndTwoDevicesApartAreTold) {
    const ScratchDirectory dirScratch("tillgrove-career-server-");
    const std::string dir = dirScratch.path();
    const ScratchDirectory phoneDirScratch("tillgrove-career-phone-");
    const std::string phoneDir = phoneDirScratch.path();
    const ScratchDirectory tabletDirScratch("tillgrove-career-tablet-");
    const std::string tabletDir = tabletDirScratch.path();
    {
        RealServer server(TG_SERVER_PROGRAM, dir);
        ASSERT_NE(server.address(), "") << server.log();
        const ServerAddress address = *parseServerAddress(server.address(), nullptr);

        // The phone: a new career, a tractor and a pull.
        Device phone(phoneDir, address);
        phone.newCareerWithATractor("Desk Ada");
        ASSERT_TRUE(phone.until([&] { return phone.online().holdsTicket(); }));
        phone.quickPull();
        ASSERT_TRUE(phone.until([&] { return phone.online().queuedEntries() == 0; }));
        const double earned = phone.game().record().money();
        EXPECT_GT(earned, 350);  // the pull paid

        // The phone shows a code for the tablet.
        phone.picks = {1};
        phone.side().handle("showLeaderboards");
        ASSERT_TRUE(phone.until([&] {
            return !phone.panels.empty() && phone.panels.back().first == "Play on another device";
        }));
        const std::string code = phone.panels.back().second.at(1);

        // The tablet had a game of its own: it is kept aside, and the
        // phone's career is the tablet's save.
        {
            HeadlessPlatform writer(tabletDir);
            PlayerRecord own;
            own.setMoney(9999);
            ASSERT_TRUE(own.save(writer));
        }
        Device tablet(tabletDir, address);
        tablet.picks = {1};
        tablet.answers = {code};
        ASSERT_TRUE(tablet.until([&] { return tablet.online().careerLinked(); }));
        EXPECT_EQ(tablet.game().record().money(), earned);
        EXPECT_EQ(tablet.game().record().selectedCar(), "Big Yeller");
        ASSERT_FALSE(tablet.boxes().empty());
        EXPECT_EQ(tablet.boxes().back(),
                  "Career|The career of Desk Ada from your other device is on this device now. "
                  "The game as it was on this device is kept as savegame.data.replaced.");
        const std::optional<ParsedSave> kept =
            parseSaveText(readWholeFile(tabletDir + "/savegame.data.replaced").value_or(""));
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->record.get("Money").asNumber(), 9999);
        // Two devices, two tokens.
        EXPECT_NE(readWholeFile(tabletDir + "/" + ONLINE_PLAYER_FILE),
                  readWholeFile(phoneDir + "/" + ONLINE_PLAYER_FILE));

        // Apart: the tablet buys turbos; the phone, offline, a cam and a
        // head with the points it shows.
        tablet.frames(30);
        tablet.tap("Shop");
        tablet.buy("Turbo", "Twins", "Twin Cast Turbos");
        ASSERT_TRUE(tablet.until([&] { return tablet.online().queuedEntries() == 0; }));
        phone.setOffline(true);
        phone.tap("Shop");
        phone.buy("Engine", "Cam", "Race Cam");
        phone.buy("Engine", "Heads", "Race Head");
        EXPECT_EQ(phone.game().record().money(), earned - 320);
        EXPECT_EQ(phone.online().queuedEntries(), 2u);
        phone.back();
        phone.setOffline(false);
        ASSERT_TRUE(phone.until([&] {
            return !phone.boxes().empty() &&
                   phone.boxes().back().find("as the server keeps it") != std::string::npos;
        }));
        const std::string told = phone.boxes().back();
        EXPECT_NE(told.find("Undone on this device: bought Race Head (Bought on another device: "
                            "165 points were spent there; Race Head costs 180 points"),
                  std::string::npos)
            << told;
        EXPECT_NE(told.find("from another device: bought Twin Cast Turbos (-165 points)"),
                  std::string::npos)
            << told;
        // What the server verified stays: the pull's points, the cam bought.
        const PlayerRecord& now = phone.game().record();
        EXPECT_EQ(now.money(), earned - 165 - 140);
        EXPECT_TRUE(now.inBin("Big Yeller", "Cam", "Race Cam"));
        EXPECT_TRUE(now.inBin("Big Yeller", "Twins", "Twin Cast Turbos"));
        EXPECT_FALSE(now.inBin("Big Yeller", "Heads", "Race Head"));
        EXPECT_TRUE(pathExists(phoneDir + "/savegame.data.replaced"));
    }
}

// A pull of the real game with the server's ticket is run again there,
// ranked and shown on the board; a pull the server refuses is shown in the
// Leaderboards panel with its reason.
TEST(OnlineServerTest, ARealPullIsSentRankedAndShownOnTheBoard) {
    const ScratchDirectory dirScratch("tillgrove-online-server-");
    const std::string dir = dirScratch.path();
    const ScratchDirectory deviceDirScratch("tillgrove-online-device-");
    const std::string deviceDir = deviceDirScratch.path();
    {
        RealServer server(TG_SERVER_PROGRAM, dir);
        ASSERT_NE(server.address(), "") << server.log();
        Device desk(deviceDir, *parseServerAddress(server.address(), nullptr));
        desk.newCareerWithATractor("Desk Ada");
        ASSERT_TRUE(desk.until([&] { return desk.online().holdsTicket(); }));
        desk.quickPull();
        ASSERT_TRUE(desk.until([&] { return desk.online().queuedEntries() == 0; }));
        auto logged = [&](const std::string& part) {
            for (const std::string& l : desk.logs)
                if (l.find(part) != std::string::npos) return true;
            return false;
        };
        EXPECT_TRUE(logged("A ranked pull was accepted: board 0, rank 1"))
            << (desk.logs.empty() ? "" : desk.logs.back());

        // A pull that claims more than it ran is refused for good: dropped,
        // and the panel says why.
        desk.side().handle(
            "submitPull {\"ticket\":\"local-00\",\"seed\":1,\"board\":0,\"distance\":480,"
            "\"setup\":{\"tractor\":\"Big Yeller\"},\"inputs\":{},\"version\":1}");
        ASSERT_TRUE(desk.until([&] { return desk.online().queuedEntries() == 0; }));
        ASSERT_EQ(desk.online().dropped().size(), 1u);

        desk.choices.clear();
        desk.choicePrompts.clear();
        desk.picks = {0};
        desk.side().handle("showLeaderboards");
        ASSERT_TRUE(
            desk.until([&] { return !desk.choices.empty() && !desk.choicePrompts.empty(); }));
        // Today's board with the day's track; the career under the boards.
        const std::vector<PanelLine>& hotFarm = desk.choices[0].lines;
        ASSERT_EQ(desk.choices[0].title, "Hot Farm, today");
        ASSERT_EQ(hotFarm.size(), 3u);
        EXPECT_EQ(hotFarm[0].text.rfind("Today's track: ", 0), 0u) << hotFarm[0].text;
        EXPECT_EQ(hotFarm[1].text.rfind("1. Desk Ada  ", 0), 0u) << hotFarm[1].text;
        EXPECT_EQ(hotFarm[2].text.rfind("Desk Ada: rank 1, ", 0), 0u) << hotFarm[2].text;
        EXPECT_EQ(hotFarm[1].text.substr(hotFarm[1].text.rfind("  ") + 2),
                  hotFarm[2].text.substr(hotFarm[2].text.rfind(", ") + 2));  // the same distance
        EXPECT_NE(desk.choicePrompts.back().find("Not counted: a pull of 480.0 ft"),
                  std::string::npos)
            << desk.choicePrompts.back();

        // Raced: the pull comes whole from the server, the game has it to
        // offer, and it runs again to the distance it was ranked with.
        ASSERT_EQ(hotFarm[1].button, "Pull against");
        desk.choices[0].chosen(hotFarm[1].action);
        ASSERT_TRUE(desk.until([&] { return desk.game().pendingGhost() != nullptr; }));
        const std::shared_ptr<const GhostPull> ghost = desk.game().pendingGhost();
        EXPECT_EQ(ghost->name, "Desk Ada");
        GhostRun run(ghost);
        run.runToEnd();
        EXPECT_EQ(run.maxDistance(), ghost->distance);
        EXPECT_EQ(hotFarm[1].text.substr(hotFarm[1].text.rfind("  ") + 2),
                  formatNumber("%.2f", ghost->distance) + " ft");
    }
}

}  // namespace
}  // namespace tg
