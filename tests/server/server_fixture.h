#pragma once

// tillgrove-server against a real database (a SQLite file or a throwaway
// PostgreSQL), listening on loopback in this process, with a clock the test
// moves; players, their careers and real pulls of the headless game played
// on the career's own record, as a device would.

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/scratch_directory.h"
#include "data/career_action.h"
#include "data/catalogue.h"
#include "data/json.h"
#include "data/player_record.h"
#include "database.h"
#include "headless/pull_replay.h"
#include "pull/scoring.h"
#include "pull_server.h"
#include "server_databases.h"
#include "support/ranked_pull.h"

namespace tg::server {

inline constexpr std::int64_t START_CLOCK = 1800000000;  // Unix seconds
inline constexpr std::int64_t DAY = 24 * 3600;

inline Value json(const std::string& text) {
    std::string error;
    std::optional<Value> v = parseJson(text, error);
    EXPECT_TRUE(v) << error << ": " << text;
    return v.value_or(Value());
}

struct Credentials {
    std::string player, token, device;
    httplib::Headers auth() const { return {{"Authorization", "Bearer " + player + ":" + token}}; }
};

struct Ticket {
    std::string text;
    std::uint32_t seed = 0;  // the Hot Farm board's track of its day
    std::string day{};
    std::vector<std::uint32_t> seeds{};  // the day's track of each board
};

// The answer to a request: its status and body (status 0: no answer).
struct Reply {
    int status = 0;
    std::string body;
    Value value() const { return json(body); }
    std::string error() const { return json(body).get("error").asString(); }
};

class ServerTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // A database of its own for each test.
        where_ = freshDatabase(GetParam(), dir_);
        ASSERT_FALSE(where_.empty());
        checker_ = openDatabase(where_);
        start();
    }
    void TearDown() override { stopServer(); }

    void start(ServerConfig config = {}) {
        config.port = 0;
        config.clock = [this] { return clock_.load(); };
        config.log = [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(logMutex_);
            logLines_.push_back(line);
        };
        migrate(*openDatabase(where_));
        server_ = std::make_unique<PullServer>(config, where_, std::string(64, 'k'));
        ASSERT_TRUE(server_->bind());
        thread_ = std::thread([this] { server_->run(); });
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
        client_->set_read_timeout(60, 0);
        // Wait until it answers.
        for (int i = 0; i < 500; ++i) {
            if (auto r = client_->Get("/v1/health"); r && r->status == 200) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        FAIL() << "the server never answered";
    }
    void stopServer() {
        if (!server_) return;
        server_->stop();
        thread_.join();
        server_.reset();
    }

    // A second server process's worth on the same database: connections
    // of its own, the same key. Stopped when it goes.
    struct OtherServer {
        std::unique_ptr<PullServer> server;
        std::thread serving;
        ~OtherServer() {
            if (!server) return;
            server->stop();
            serving.join();
        }
    };
    std::unique_ptr<OtherServer> anotherServer(ServerConfig config = {}) {
        config.port = 0;
        config.clock = [this] { return clock_.load(); };
        config.log = [](const std::string&) {};
        auto other = std::make_unique<OtherServer>();
        other->server = std::make_unique<PullServer>(config, where_, std::string(64, 'k'));
        EXPECT_TRUE(other->server->bind());
        other->serving = std::thread([s = other->server.get()] { s->run(); });
        return other;
    }

    static Reply reply(const httplib::Result& r) {
        if (!r) return {};
        return {r->status, r->body};
    }
    Reply post(const std::string& path, const std::string& body, const httplib::Headers& h = {}) {
        return reply(client_->Post(path, h, body, "application/json"));
    }
    Reply get(const std::string& path, const httplib::Headers& h = {}) {
        return reply(client_->Get(path, h));
    }

    // A new player; with `tractor` its career buys Big Yeller first, as most
    // pulls here need a tractor.
    Credentials registerPlayer(const std::string& name, bool tractor = true) {
        const Reply r = post("/v1/players", "{\"name\":" + jsonString(name) + "}");
        EXPECT_EQ(r.status, 201) << r.body;
        if (r.status != 201) return {};
        const Value v = r.value();
        Credentials who{v.get("player").asString(), v.get("token").asString(),
                        v.get("device").asString()};
        if (tractor) {
            const Reply bought =
                step(who, {.kind = CAREER_BUY, .category = "Hot Farm", .item = "Big Yeller"});
            EXPECT_EQ(bought.status, 200) << bought.body;
        }
        return who;
    }

    // The career as the server keeps it: its version and its record.
    struct Career {
        std::int64_t version = -1;
        Value record;
    };
    Career career(const Credentials& who) {
        const Reply r = get("/v1/career", who.auth());
        EXPECT_EQ(r.status, 200) << r.body;
        const Value v = r.value();
        const std::optional<ParsedSave> parsed = parseSaveText(v.get("record").asString());
        EXPECT_TRUE(parsed) << r.body;
        return {static_cast<std::int64_t>(v.get("version").asNumber(-1)),
                parsed ? parsed->record : Value()};
    }

    // One step sent as a device sends it, with an id of its own.
    Reply step(const Credentials& who, const CareerAction& action,
               std::optional<std::int64_t> base = std::nullopt, std::string id = "") {
        static std::atomic<int> steps{0};
        if (id.empty()) id = "s" + std::to_string(++steps);
        std::string path = "/v1/career/actions?id=" + id;
        if (base) path += "&base=" + std::to_string(*base);
        return post(path, encodeCareerAction(action), who.auth());
    }

    Ticket ticket(const Credentials& who) {
        const Reply r = post("/v1/tickets", "{}", who.auth());
        EXPECT_EQ(r.status, 201) << r.body;
        const Value v = r.value();
        EXPECT_EQ(v.get("expires").asNumber(), static_cast<double>(clock_.load() + 600));
        Ticket t{v.get("ticket").asString(), 0, v.get("day").asString(), {}};
        for (std::size_t b = 1; b <= v.get("seeds").length(); ++b)
            t.seeds.push_back(
                static_cast<std::uint32_t>(v.get("seeds").get(static_cast<double>(b)).asNumber()));
        EXPECT_EQ(t.seeds.size(), 3u) << r.body;
        if (!t.seeds.empty()) t.seed = t.seeds[0];
        return t;
    }

    // A real pull of the headless game on the career's record as the server
    // holds it, started as the game starts one (its pullStart step is sent);
    // the submission it made. `how.record` set plays on that record instead.
    std::string play(const Credentials& who, const Ticket& t, RankedPullPlay how = {}) {
        how.ticket = t.text;
        if (!how.record) how.record = career(who).record;
        // The track of the board of the tractor it pulls with.
        const TractorItem* tractor = catalogue().tractor(how.record->get("SelectedCar").asString());
        const std::size_t board =
            tractor != nullptr ? static_cast<std::size_t>(leaderboardNumber(tractor->carClass)) : 0;
        how.seed = board < t.seeds.size() ? t.seeds[board] : t.seed;
        const RankedPullOutcome outcome = playRankedPullOutcome(how);
        for (const std::string& command : outcome.commands) {
            if (command.rfind("careerAction ", 0) != 0) continue;
            CareerAction action;
            std::string error;
            EXPECT_TRUE(decodeCareerAction(command.substr(13), action, error)) << error;
            const Reply started = step(who, action);
            EXPECT_EQ(started.status, 200) << started.body;
        }
        EXPECT_FALSE(outcome.submission.empty());
        return outcome.submission;
    }

    Reply submit(const Credentials& who, const std::string& body,
                 std::optional<std::int64_t> base = std::nullopt) {
        return post("/v1/pulls" + (base ? "?base=" + std::to_string(*base) : std::string()), body,
                    who.auth());
    }

    Value board(int n, const std::string& player = "") {
        const Reply r =
            get("/v1/boards/" + std::to_string(n) + (player.empty() ? "" : "?player=" + player));
        EXPECT_EQ(r.status, 200) << r.body;
        return r.value();
    }

    long count(const std::string& table) {
        return std::stol(*checker_->run("SELECT COUNT(*) FROM " + table).rows.at(0).at(0));
    }
    long storedPulls() { return count("pulls"); }

    bool logged(const std::string& part) {
        std::lock_guard<std::mutex> lock(logMutex_);
        for (const std::string& line : logLines_) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }

    ScratchDirectory dir_{"tg-server-test-"};
    std::string where_;
    std::unique_ptr<Database> checker_;
    std::atomic<std::int64_t> clock_{START_CLOCK};
    std::unique_ptr<PullServer> server_;
    std::thread thread_;
    std::unique_ptr<httplib::Client> client_;
    std::mutex logMutex_;
    std::vector<std::string> logLines_;
};

// The body with `edit` applied to its decoded submission.
inline std::string edited(const std::string& body,
                          const std::function<void(PullSubmission&)>& edit) {
    PullSubmission s;
    std::string error;
    EXPECT_TRUE(decodeSubmission(body, s, error)) << error;
    edit(s);
    return encodeSubmission(s);
}

}  // namespace tg::server
