// tillgrove-server against real databases: a SQLite file and a throwaway
// PostgreSQL, the server listening on loopback, real pulls from the headless
// game submitted over HTTP.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data/catalogue.h"
#include "data/json.h"
#include "database.h"
#include "headless/pull_replay.h"
#include "headless/scratch_directory.h"
#include "pull/ghost_pull.h"
#include "pull/scoring.h"
#include "pull_server.h"
#include "throwaway_postgres.h"
#include "track_day.h"

namespace tg::server {
namespace {

inline constexpr std::int64_t START_CLOCK = 1800000000;  // Unix seconds

ThrowawayPostgres& postgres() {
    static ThrowawayPostgres pg;
    return pg;
}

Value json(const std::string& text) {
    std::string error;
    std::optional<Value> v = parseJson(text, error);
    EXPECT_TRUE(v) << error << ": " << text;
    return v.value_or(Value());
}

struct Credentials {
    std::string player, token;
    httplib::Headers auth() const { return {{"Authorization", "Bearer " + player + ":" + token}}; }
};

class ServerTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "sqlite") {
            where_ = dir_.path() + "/boards.db";
        } else {
            ASSERT_TRUE(postgres().ok()) << postgres().error();
            // A database of its own for each test.
            static int count = 0;
            const std::string name = "t" + std::to_string(getpid()) + "_" + std::to_string(++count);
            openDatabase(postgres().url())->run("CREATE DATABASE " + name);
            where_ = postgres().url(name);
        }
        checker_ = openDatabase(where_);
        start();
    }
    void TearDown() override { stopServer(); }

    // Another empty database beside the test's own.
    std::string freshDatabase(const std::string& name) {
        if (GetParam() == "sqlite") return dir_.path() + "/" + name + ".db";
        static int count = 0;
        const std::string db = name + std::to_string(getpid()) + "_" + std::to_string(++count);
        openDatabase(postgres().url())->run("CREATE DATABASE " + db);
        return postgres().url(db);
    }

    void start(ServerConfig config = {}) {
        config.port = 0;
        config.clock = [this] { return clock_.load(); };
        config.log = [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(logMutex_);
            logLines_.push_back(line);
        };
        std::unique_ptr<Database> db = openDatabase(where_);
        migrate(*db);
        server_ = std::make_unique<PullServer>(config, std::move(db), std::string(64, 'k'));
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

    Credentials registerPlayer(const std::string& name) {
        auto r =
            client_->Post("/v1/players", "{\"name\":" + jsonString(name) + "}", "application/json");
        EXPECT_TRUE(r);
        if (!r) return {};
        EXPECT_EQ(r->status, 201) << r->body;
        const Value v = json(r->body);
        return {v.get("player").asString(), v.get("token").asString()};
    }

    struct Ticket {
        std::string text, day;
        std::vector<std::uint32_t> seeds;  // the day's track of each board
    };
    Ticket ticket(const Credentials& who) {
        auto r = client_->Post("/v1/tickets", who.auth(), "{}", "application/json");
        EXPECT_TRUE(r);
        if (!r) return {};
        EXPECT_EQ(r->status, 201) << r->body;
        const Value v = json(r->body);
        EXPECT_EQ(v.get("expires").asNumber(), static_cast<double>(clock_.load() + 600));
        Ticket t{v.get("ticket").asString(), v.get("day").asString(), {}};
        for (std::size_t b = 1; b <= v.get("seeds").length(); ++b)
            t.seeds.push_back(
                static_cast<std::uint32_t>(v.get("seeds").get(static_cast<double>(b)).asNumber()));
        EXPECT_EQ(t.seeds.size(), 3u) << r->body;
        return t;
    }

    // A real pull of the headless game on that ticket: its submitPull JSON.
    std::string play(const Ticket& t, RankedPullPlay how = {}) {
        how.ticket = t.text;
        const TractorItem* tractor = catalogue().tractor(how.tractor);
        const std::size_t board = static_cast<std::size_t>(leaderboardNumber(tractor->carClass));
        how.seed = board < t.seeds.size() ? t.seeds[board] : 0;
        const std::string body = playRankedPull(how);
        EXPECT_FALSE(body.empty());
        return body;
    }

    httplib::Result submit(const Credentials& who, const std::string& body) {
        return client_->Post("/v1/pulls", who.auth(), body, "application/json");
    }

    Value board(int n, const std::string& player = "") {
        auto r = client_->Get(
            ("/v1/boards/" + std::to_string(n) + (player.empty() ? "" : "?player=" + player))
                .c_str());
        EXPECT_TRUE(r);
        if (!r) return Value();
        EXPECT_EQ(r->status, 200) << r->body;
        return json(r->body);
    }

    long storedPulls() {
        return std::stol(*checker_->run("SELECT COUNT(*) FROM pulls").rows.at(0).at(0));
    }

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
std::string edited(const std::string& body, const std::function<void(PullSubmission&)>& edit) {
    PullSubmission s;
    std::string error;
    EXPECT_TRUE(decodeSubmission(body, s, error)) << error;
    edit(s);
    return encodeSubmission(s);
}

// Sends the headers of a 50 MB POST and nothing of its body: the answer must
// come from the headers alone.
std::string oversizedPostAnswer(int port, const Credentials& who) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return "";
    }
    timeval timeout{30, 0};  // only a hang trips this
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    const std::string head =
        "POST /v1/pulls HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + who.player + ":" +
        who.token + "\r\nContent-Type: application/json\r\nContent-Length: 52428800\r\n\r\n";
    send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    for (;;) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
        if (answer.find("}") != std::string::npos) break;
    }
    close(fd);
    return answer;
}

TEST_P(ServerTest, ARealPullIsRankedAndEveryTamperingIsRefusedWithNothingStored) {
    const Credentials ann = registerPlayer("Ann Pull");
    const Ticket t = ticket(ann);
    const std::string body = play(t);
    const Value claimed = json(body);

    // Refused, each with its reason, before the genuine pull: none of them
    // spends the ticket or stores anything.
    struct Refusal {
        const char* what;
        std::string body;
        httplib::Headers auth;
        int status;
        const char* reason;
    };
    const Credentials wrong{ann.player, std::string(64, '0')};
    const Refusal refusals[] = {
        {"distance raised by 0.001 ft",
         edited(body, [](PullSubmission& s) { s.distance += 0.001; }), ann.auth(), 422, "not the"},
        {"one throttle sample changed",
         edited(body,
                [](PullSubmission& s) {
                    const int at = s.inputs.throttleSet[2];
                    s.inputs.throttle[static_cast<std::size_t>(at)] = 0.5;
                }),
         ann.auth(), 422, "run again"},
        {"a part that does not fit",
         edited(body,
                [](PullSubmission& s) {
                    s.setup.parts.push_back({"Cam", "Single Cast Turbo"});
                }),
         ann.auth(), 422, "does not fit the tractor"},
        {"a ratio outside the panel's range",
         edited(body,
                [](PullSubmission& s) {
                    s.setup.parts.push_back({"Adj. Trans", "Adj. Trans"});
                    s.setup.gears = {3.9, 2.0, 1.5, 1.1, 0.9, 0.7};
                }),
         ann.auth(), 422, "outside the gear panel's range"},
        {"another frame time",
         edited(body, [](PullSubmission& s) { s.inputs.frameSeconds[3] = 1.0 / 30; }), ann.auth(),
         422, "fixed 1/60 s step"},
        {"the wrong board", edited(body, [](PullSubmission& s) { s.board = 2; }), ann.auth(), 422,
         "not the board"},
        {"malformed JSON", body.substr(0, body.size() / 2), ann.auth(), 400, "malformed JSON"},
        {"a wrong token", body, wrong.auth(), 401, "wrong token"},
        {"no token", body, {}, 401, "Authorization"},
        {"a forged ticket",
         edited(body, [](PullSubmission& s) { s.ticket[s.ticket.size() - 1] ^= 1; }), ann.auth(),
         409, "unknown"},
    };
    for (const Refusal& r : refusals) {
        auto answer = client_->Post("/v1/pulls", r.auth, r.body, "application/json");
        ASSERT_TRUE(answer) << r.what;
        EXPECT_EQ(answer->status, r.status) << r.what << ": " << answer->body;
        EXPECT_NE(json(answer->body).get("error").asString().find(r.reason), std::string::npos)
            << r.what << ": " << answer->body;
        EXPECT_EQ(storedPulls(), 0) << r.what;
    }
    EXPECT_TRUE(logged("refused pull from player " + ann.player));

    const std::string huge = oversizedPostAnswer(server_->port(), ann);
    EXPECT_EQ(huge.rfind("HTTP/1.1 413", 0), 0u) << huge;
    EXPECT_NE(huge.find("over the limit"), std::string::npos) << huge;
    EXPECT_EQ(storedPulls(), 0);

    // The genuine pull.
    auto accepted = submit(ann, body);
    ASSERT_TRUE(accepted);
    ASSERT_EQ(accepted->status, 201) << accepted->body;
    const Value a = json(accepted->body);
    EXPECT_TRUE(a.get("accepted").asBool());
    EXPECT_EQ(a.get("rank").asNumber(), 1);
    EXPECT_EQ(a.get("distance").asNumber(), claimed.get("distance").asNumber());
    EXPECT_EQ(storedPulls(), 1);

    // The same pull again: its ticket is spent.
    auto again = submit(ann, body);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 409);
    EXPECT_NE(again->body.find("used already"), std::string::npos) << again->body;

    // Another player's pull, on a ticket that ran out, and on Ann's ticket.
    const Credentials bo = registerPlayer("Bo");
    const Ticket late = ticket(bo);
    const std::string lateBody = play(late, RankedPullPlay{.varied = false});
    clock_ += 601;
    auto expired = submit(bo, lateBody);
    ASSERT_TRUE(expired);
    EXPECT_EQ(expired->status, 409);
    EXPECT_NE(expired->body.find("expired"), std::string::npos) << expired->body;
    const Ticket annsTicket = ticket(ann);
    auto notHis = submit(bo, play(annsTicket));
    ASSERT_TRUE(notHis);
    EXPECT_EQ(notHis->status, 409);
    EXPECT_EQ(storedPulls(), 1);

    // Bo's full-throttle pull, in time, on the board beside Ann's.
    auto bos = submit(bo, play(ticket(bo), RankedPullPlay{.varied = false}));
    ASSERT_TRUE(bos);
    ASSERT_EQ(bos->status, 201) << bos->body;

    const Value top = board(0, ann.player);
    ASSERT_EQ(top.get("top").length(), 2u);
    bool annListed = false;
    for (std::size_t i = 1; i <= 2; ++i) {
        const Value& row = top.get("top").get(static_cast<double>(i));
        if (row.get("name").asString() != "Ann Pull") continue;
        annListed = true;
        EXPECT_EQ(row.get("distance").asNumber(), claimed.get("distance").asNumber());
    }
    EXPECT_TRUE(annListed);
    EXPECT_EQ(top.get("you").get("distance").asNumber(), claimed.get("distance").asNumber());
    EXPECT_TRUE(board(1, ann.player).get("you").isNil());
    EXPECT_TRUE(board(0).get("you").isNil());
}

TEST_P(ServerTest, ARestartLosesNothing) {
    const Credentials ann = registerPlayer("Ann");
    const std::string body = play(ticket(ann), RankedPullPlay{.varied = false});
    auto accepted = submit(ann, body);
    ASSERT_TRUE(accepted);
    ASSERT_EQ(accepted->status, 201) << accepted->body;
    const Ticket unused = ticket(ann);
    const std::string pending = play(unused, RankedPullPlay{.varied = false});

    stopServer();
    start();

    const Value top = board(0, ann.player);
    ASSERT_EQ(top.get("top").length(), 1u);
    EXPECT_EQ(top.get("top").get(1).get("name").asString(), "Ann");
    EXPECT_EQ(top.get("you").get("rank").asNumber(), 1);
    // The token, the spent ticket and the unspent one all outlive the restart.
    EXPECT_EQ(submit(ann, body)->status, 409);
    auto later = submit(ann, pending);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->status, 201) << later->body;
    EXPECT_EQ(storedPulls(), 2);
}

TEST_P(ServerTest, TwoServersOnOneDatabaseTakeATicketOnce) {
    const Credentials ann = registerPlayer("Ann");
    const std::string body = play(ticket(ann), RankedPullPlay{.varied = false});

    // A second server process's worth: its own connection, the same key.
    std::unique_ptr<Database> db = openDatabase(where_);
    ServerConfig config;
    config.port = 0;
    config.clock = [this] { return clock_.load(); };
    config.log = [](const std::string&) {};
    PullServer other(config, std::move(db), std::string(64, 'k'));
    ASSERT_TRUE(other.bind());
    std::thread serving([&] { other.run(); });

    int statuses[2] = {0, 0};
    std::thread first([&] {
        httplib::Client c("127.0.0.1", server_->port());
        c.set_read_timeout(60, 0);
        if (auto r = c.Post("/v1/pulls", ann.auth(), body, "application/json"))
            statuses[0] = r->status;
    });
    std::thread second([&] {
        httplib::Client c("127.0.0.1", other.port());
        c.set_read_timeout(60, 0);
        if (auto r = c.Post("/v1/pulls", ann.auth(), body, "application/json"))
            statuses[1] = r->status;
    });
    first.join();
    second.join();
    other.stop();
    serving.join();
    EXPECT_EQ(std::min(statuses[0], statuses[1]), 201);
    EXPECT_EQ(std::max(statuses[0], statuses[1]), 409);
    EXPECT_EQ(storedPulls(), 1);
}

TEST_P(ServerTest, NamesAreCheckedAndCanBeChanged) {
    for (const char* bad : {"", "   ", "abcdefghijklmnopqrstu", "a<b", "caf\xc3\xa9", "x\ny"}) {
        auto r =
            client_->Post("/v1/players", "{\"name\":" + jsonString(bad) + "}", "application/json");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 400) << bad;
        EXPECT_NE(json(r->body).get("error").asString().find("1 to 20"), std::string::npos);
    }
    auto notJson = client_->Post("/v1/players", "name=x", "application/json");
    ASSERT_TRUE(notJson);
    EXPECT_EQ(notJson->status, 400);

    const Credentials who = registerPlayer("a-b_c. 9");
    auto renamed =
        client_->Put("/v1/players/me", who.auth(), "{\"name\":\"Cy\"}", "application/json");
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->status, 200);
    EXPECT_EQ(json(renamed->body).get("name").asString(), "Cy");
    auto unauthorised = client_->Put("/v1/players/me", "{\"name\":\"Cy\"}", "application/json");
    ASSERT_TRUE(unauthorised);
    EXPECT_EQ(unauthorised->status, 401);
    // Only the token's hash is kept.
    const SqlResult stored =
        checker_->run("SELECT token_hash FROM players WHERE id = $1", {who.player});
    ASSERT_EQ(stored.rows.size(), 1u);
    EXPECT_NE(*stored.rows[0][0], who.token);
    EXPECT_EQ(stored.rows[0][0]->size(), 64u);
    auto missing = client_->Get("/v1/boards/3");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
}

TEST_P(ServerTest, RequestsPastTheRateAreRefusedAndCountNothing) {
    stopServer();
    ServerConfig config;
    config.playerPerMinute = 2;
    start(config);
    const Credentials who = registerPlayer("Fast");
    ticket(who);
    ticket(who);
    auto third = client_->Post("/v1/tickets", who.auth(), "{}", "application/json");
    ASSERT_TRUE(third);
    EXPECT_EQ(third->status, 429);
    EXPECT_NE(third->body.find("too many"), std::string::npos);
    EXPECT_EQ(std::stol(*checker_->run("SELECT COUNT(*) FROM tickets").rows.at(0).at(0)), 2);
}

TEST_P(ServerTest, APlayerHoldsOnlyAFewUnspentTickets) {
    const Credentials who = registerPlayer("Shopper");
    std::vector<Ticket> held;
    for (int i = 0; i < 5; ++i) held.push_back(ticket(who));
    auto sixth = client_->Post("/v1/tickets", who.auth(), "{}", "application/json");
    ASSERT_TRUE(sixth);
    EXPECT_EQ(sixth->status, 429);
    EXPECT_NE(sixth->body.find("unspent tickets"), std::string::npos) << sixth->body;
    // A pull spends one, and one comes free.
    auto spent = submit(who, play(held[0], RankedPullPlay{.varied = false}));
    ASSERT_TRUE(spent);
    ASSERT_EQ(spent->status, 201) << spent->body;
    ticket(who);
    // Tickets that ran out count no more.
    clock_ += 601;
    for (int i = 0; i < 5; ++i) ticket(who);
}

TEST_P(ServerTest, EveryRankedPullOfABoardOnOneDayRunsOnTheSameTrack) {
    const Credentials ann = registerPlayer("Ann"), bo = registerPlayer("Bo");
    const Ticket a = ticket(ann), b = ticket(bo);
    // No ticket of the day draws another track: the same for both players
    // and all day, one for each board.
    EXPECT_EQ(a.day, "2027-01-15");
    EXPECT_EQ(b.day, a.day);
    EXPECT_EQ(b.seeds, a.seeds);
    EXPECT_NE(a.seeds[0], a.seeds[1]);
    EXPECT_NE(a.seeds[1], a.seeds[2]);
    const Value shown = board(0);
    EXPECT_EQ(shown.get("day").asString(), a.day);
    EXPECT_EQ(shown.get("track").asNumber(), a.seeds[0]);

    // The same hands on the same tractor reach the same distance for both.
    const std::string annsPull = play(a, RankedPullPlay{.varied = false});
    const std::string bosPull = play(b, RankedPullPlay{.varied = false});
    EXPECT_EQ(json(annsPull).get("distance").asNumber(), json(bosPull).get("distance").asNumber());
    ASSERT_EQ(submit(ann, annsPull)->status, 201);
    auto second = submit(bo, bosPull);
    ASSERT_EQ(second->status, 201) << second->body;
    EXPECT_EQ(json(second->body).get("rank").asNumber(), 1);  // a tie shares the rank
    EXPECT_EQ(json(second->body).get("rankToday").asNumber(), 1);
    const Value today = board(0, bo.player);
    ASSERT_EQ(today.get("today").length(), 2u);
    EXPECT_EQ(today.get("today").get(2).get("rank").asNumber(), 1);
    EXPECT_EQ(today.get("youToday").get("rank").asNumber(), 1);
    clock_ += 3600;
    EXPECT_EQ(ticket(ann).seeds, a.seeds);

    // A ticket of the day's last minutes, sent after midnight, runs on its
    // own day's track and counts there, not on the new day's ranking.
    clock_ = (utcDay(clock_) + 1) * SECONDS_A_DAY - 300;
    const Ticket lastMinutes = ticket(bo);
    EXPECT_EQ(lastMinutes.seeds, a.seeds);
    const std::string latePull = play(lastMinutes);
    clock_ += 420;
    const Ticket tomorrow = ticket(ann);
    EXPECT_EQ(tomorrow.day, "2027-01-16");
    EXPECT_NE(tomorrow.seeds, a.seeds);
    auto late = submit(bo, latePull);
    ASSERT_TRUE(late);
    EXPECT_EQ(late->status, 201) << late->body;
    const Value next = board(0, bo.player);
    EXPECT_EQ(next.get("track").asNumber(), tomorrow.seeds[0]);
    EXPECT_EQ(next.get("today").length(), 0u);
    EXPECT_TRUE(next.get("youToday").isNil());
    EXPECT_EQ(next.get("top").length(), 2u);
    EXPECT_EQ(storedPulls(), 3);
}

TEST_P(ServerTest, PullsAtTheStopTieAt500FeetAndRankByTheirTime) {
    const Credentials ann = registerPlayer("Ann"), bo = registerPlayer("Bo"),
                      cy = registerPlayer("Cy");
    // Two Super Stock tractors that both get there, one sooner.
    const RankedPullPlay flatOut{.tractor = "Stainless Diesel", .varied = false};
    const RankedPullPlay steps{.tractor = "White Lightning", .varied = false};
    const std::string annsPull = play(ticket(ann), flatOut);
    const std::string bosPull = play(ticket(bo), steps);
    const std::string cysPull = play(ticket(cy), flatOut);
    for (const std::string* pull : {&annsPull, &bosPull, &cysPull}) {
        EXPECT_EQ(json(*pull).get("distance").asNumber(), HARD_STOP_DISTANCE);
        EXPECT_TRUE(json(*pull).get("stopSeconds").isNumber()) << *pull;
    }
    const double annsTime = json(annsPull).get("stopSeconds").asNumber();
    const double bosTime = json(bosPull).get("stopSeconds").asNumber();
    ASSERT_NE(annsTime, bosTime);

    // The time is verified as the distance is.
    const Credentials& cheat = bo;
    const Ticket t = ticket(cheat);
    const std::string honest = play(t, flatOut);
    for (const auto& edit : std::vector<std::function<void(PullSubmission&)>>{
             [](PullSubmission& s) { *s.stopSeconds -= 0.01; },
             [](PullSubmission& s) { s.stopSeconds.reset(); }}) {
        auto refused = submit(cheat, edited(honest, edit));
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 422);
        EXPECT_NE(refused->body.find("the stop"), std::string::npos) << refused->body;
    }

    for (const auto& [who, pull] : {std::pair{&ann, &annsPull}, {&bo, &bosPull}, {&cy, &cysPull}}) {
        auto accepted = submit(*who, *pull);
        ASSERT_EQ(accepted->status, 201) << accepted->body;
    }
    // Shorter first; the same time shares a rank.
    const Value top = board(2, bo.player);
    ASSERT_EQ(top.get("top").length(), 3u);
    const bool annFirst = annsTime < bosTime;
    for (std::size_t i = 1; i <= 3; ++i) {
        const Value& row = top.get("top").get(static_cast<double>(i));
        EXPECT_EQ(row.get("distance").asNumber(), HARD_STOP_DISTANCE);
        const bool isBo = row.get("name").asString() == "Bo";
        EXPECT_EQ(row.get("stopSeconds").asNumber(), isBo ? bosTime : annsTime);
        EXPECT_EQ(row.get("rank").asNumber(), isBo ? (annFirst ? 3 : 1) : (annFirst ? 1 : 2));
    }
    EXPECT_EQ(top.get("you").get("rank").asNumber(), annFirst ? 3 : 1);
    EXPECT_EQ(top.get("you").get("stopSeconds").asNumber(), bosTime);
}

TEST_P(ServerTest, ABoardPullIsPublicWholeAndRunsAgainAsAGhostToItsDistance) {
    const Credentials ann = registerPlayer("Ann");
    const Ticket t = ticket(ann);
    const std::string body = play(t);
    auto accepted = submit(ann, body);
    ASSERT_EQ(accepted->status, 201) << accepted->body;
    const std::string id = json(accepted->body).get("pull").asString();
    EXPECT_EQ(id, t.text.substr(0, t.text.find('.')));
    EXPECT_EQ(board(0).get("top").get(1).get("pull").asString(), id);

    auto fetched = client_->Get(("/v1/pulls/" + id).c_str());
    ASSERT_TRUE(fetched);
    ASSERT_EQ(fetched->status, 200) << fetched->body;
    GhostPull ghost;
    std::string error;
    ASSERT_TRUE(decodeGhostPull(fetched->body, ghost, error)) << error;
    EXPECT_EQ(ghost.id, id);
    EXPECT_EQ(ghost.name, "Ann");
    EXPECT_EQ(ghost.day, t.day);
    EXPECT_EQ(ghost.seed, t.seeds[0]);
    EXPECT_EQ(ghost.distance, json(body).get("distance").asNumber());
    EXPECT_TRUE(json(fetched->body).get("today").asBool());
    GhostRun run(std::make_shared<GhostPull>(ghost));
    run.runToEnd();
    EXPECT_EQ(run.maxDistance(), ghost.distance);
    EXPECT_EQ(run.updates(), static_cast<int>(ghost.inputs.size()));

    for (const std::string& missing : {std::string(32, '0'), std::string("abc")}) {
        auto none = client_->Get(("/v1/pulls/" + missing).c_str());
        ASSERT_TRUE(none);
        EXPECT_EQ(none->status, 404) << missing;
    }
}

TEST_P(ServerTest, ItCountsThePullsOfOthersThatBeatAChallengeOnItsTrack) {
    const Credentials ann = registerPlayer("Ann"), bo = registerPlayer("Bo"),
                      cy = registerPlayer("Cy");
    auto accepted = submit(ann, play(ticket(ann)));
    ASSERT_EQ(accepted->status, 201) << accepted->body;
    const std::string challenge = json(accepted->body).get("pull").asString();
    auto against = [&](const Credentials& who, RankedPullPlay how) {
        const std::string body =
            edited(play(ticket(who), how), [&](PullSubmission& s) { s.against = challenge; });
        auto r = submit(who, body);
        EXPECT_EQ(r->status, 201) << r->body;
        return json(r->body).get("beat").asBool();
    };
    const RankedPullPlay flatOut{.varied = false};
    EXPECT_TRUE(against(bo, flatOut));    // further, on the same track
    EXPECT_FALSE(against(cy, {}));        // the same hands: a dead heat beats nothing
    EXPECT_FALSE(against(ann, flatOut));  // her own does not count
    clock_ += SECONDS_A_DAY;
    EXPECT_FALSE(against(cy, flatOut));  // another day's track
    auto fetched = client_->Get(("/v1/pulls/" + challenge).c_str());
    ASSERT_EQ(fetched->status, 200);
    EXPECT_EQ(json(fetched->body).get("beaten").asNumber(), 1);
    EXPECT_FALSE(json(fetched->body).get("today").asBool());
}

TEST_P(ServerTest, AnOlderDatabaseKeepsItsPullsAndBringsTheirOvershootBackToTheStop) {
    stopServer();
    std::unique_ptr<Database> db = openDatabase(where_ = freshDatabase("older"));
    ASSERT_EQ(migrate(*db, 1), 1);
    db->run("INSERT INTO players (id, token_hash, name, created) VALUES ('p', 'h', 'Old', 0)");
    db->run("INSERT INTO tickets (id, player, seed, expires, used) VALUES ('t', 'p', 7, 0, 1)");
    db->run(
        "INSERT INTO pulls (ticket, player, board, distance, created) VALUES ('t', 'p', 2, "
        "500.148, 0)");
    EXPECT_EQ(migrate(*db), 2);
    EXPECT_EQ(*db->run("SELECT distance FROM pulls").rows.at(0).at(0), "500");
    start();
    const Value top = board(2);
    ASSERT_EQ(top.get("top").length(), 1u);
    EXPECT_EQ(top.get("top").get(1).get("distance").asNumber(), HARD_STOP_DISTANCE);
    // Kept before pulls were kept whole: on the board, but not raced.
    EXPECT_TRUE(top.get("top").get(1).get("pull").isNil());
    EXPECT_EQ(client_->Get("/v1/pulls/t")->status, 404);
}

INSTANTIATE_TEST_SUITE_P(Databases, ServerTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

TEST(ServerKey, MadeOnceWithOwnerOnlyModeAndRefusedWhenOthersMayReadIt) {
    const ScratchDirectory dir("tg-key-test-");
    const std::string path = dir.path() + "/server.key";
    std::string error;
    const std::optional<std::string> made = loadOrCreateKey(path, error);
    ASSERT_TRUE(made) << error;
    EXPECT_EQ(made->size(), 64u);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(loadOrCreateKey(path, error), made);
    chmod(path.c_str(), 0644);
    EXPECT_FALSE(loadOrCreateKey(path, error));
    EXPECT_NE(error.find("chmod 600"), std::string::npos);
}

}  // namespace
}  // namespace tg::server
