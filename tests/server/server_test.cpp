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

#include "data/json.h"
#include "database.h"
#include "headless/pull_replay.h"
#include "headless/scratch_directory.h"
#include "played_pulls.h"
#include "pull_server.h"
#include "raw_http.h"
#include "server_databases.h"

namespace tg::server {
namespace {

inline constexpr std::int64_t START_CLOCK = 1800000000;  // Unix seconds

struct Credentials {
    std::string player, token;
    httplib::Headers auth() const { return {{"Authorization", "Bearer " + player + ":" + token}}; }
};

class ServerTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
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
        std::string text;
        std::uint32_t seed = 0;
    };
    Ticket ticket(const Credentials& who) {
        auto r = client_->Post("/v1/tickets", who.auth(), "{}", "application/json");
        EXPECT_TRUE(r);
        if (!r) return {};
        EXPECT_EQ(r->status, 201) << r->body;
        const Value v = json(r->body);
        EXPECT_EQ(v.get("expires").asNumber(), static_cast<double>(clock_.load() + 600));
        return {v.get("ticket").asString(), static_cast<std::uint32_t>(v.get("seed").asNumber())};
    }

    // A real pull of the headless game on that ticket: its submitPull JSON.
    std::string play(const Ticket& t, RankedPullPlay how = {}) {
        how.ticket = t.text;
        how.seed = t.seed;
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
         edited(body, [](PullSubmission& s) { s.distance += 0.001; }), ann.auth(), 422,
         "does not reach the distance claimed"},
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

    const std::unique_ptr<OtherServer> other = anotherServer();

    int statuses[2] = {0, 0};
    std::thread first([&] {
        httplib::Client c("127.0.0.1", server_->port());
        c.set_read_timeout(60, 0);
        if (auto r = c.Post("/v1/pulls", ann.auth(), body, "application/json"))
            statuses[0] = r->status;
    });
    std::thread second([&] {
        httplib::Client c("127.0.0.1", other->server->port());
        c.set_read_timeout(60, 0);
        if (auto r = c.Post("/v1/pulls", ann.auth(), body, "application/json"))
            statuses[1] = r->status;
    });
    first.join();
    second.join();
    EXPECT_EQ(std::min(statuses[0], statuses[1]), 201);
    // The other finds the ticket spent, or still being checked (and is
    // told to come back, when it will find it spent).
    const int later = std::max(statuses[0], statuses[1]);
    EXPECT_TRUE(later == 409 || later == 503) << later;
    EXPECT_EQ(storedPulls(), 1);
    EXPECT_EQ(server_->replays() + other->server->replays(), 1u);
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

TEST_P(ServerTest, RequestsPastTheRateAreRefusedAndCountNothingOnAnyServer) {
    stopServer();
    ServerConfig config;
    config.playerPerMinute = 2;
    start(config);
    // A second server on the same database counts the same buckets.
    const std::unique_ptr<OtherServer> other = anotherServer(config);
    httplib::Client otherClient("127.0.0.1", other->server->port());

    const Credentials who = registerPlayer("Fast");
    ticket(who);
    auto second = otherClient.Post("/v1/tickets", who.auth(), "{}", "application/json");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, 201) << second->body;
    for (httplib::Client* c : {client_.get(), &otherClient}) {
        auto third = c->Post("/v1/tickets", who.auth(), "{}", "application/json");
        ASSERT_TRUE(third);
        EXPECT_EQ(third->status, 429);
        EXPECT_NE(third->body.find("too many"), std::string::npos);
        EXPECT_EQ(third->get_header_value("Retry-After"), "60");
    }
    EXPECT_EQ(std::stol(*checker_->run("SELECT COUNT(*) FROM tickets").rows.at(0).at(0)), 2);
    // A minute on, the bucket is full again.
    clock_ += 60;
    EXPECT_EQ(otherClient.Post("/v1/tickets", who.auth(), "{}", "application/json")->status, 201);
}

TEST_P(ServerTest, CopiesOfOneSubmissionCostOneReplayAndStoreOnePull) {
    const Credentials ann = registerPlayer("Ann");
    const std::string body = play(ticket(ann), RankedPullPlay{.varied = false});
    constexpr int COPIES = 8;
    std::vector<int> statuses(COPIES, 0);
    std::atomic<int> ready{0};
    std::vector<std::thread> senders;
    for (int i = 0; i < COPIES; ++i) {
        senders.emplace_back([&, i] {
            httplib::Client c("127.0.0.1", server_->port());
            c.set_read_timeout(60, 0);
            c.Get("/v1/health");  // connected before the start
            ++ready;
            while (ready.load() < COPIES) std::this_thread::yield();
            if (auto r = c.Post("/v1/pulls", ann.auth(), body, "application/json"))
                statuses[static_cast<std::size_t>(i)] = r->status;
        });
    }
    for (std::thread& t : senders) t.join();
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 201), 1);
    for (int status : statuses)
        EXPECT_TRUE(status == 201 || status == 409 || status == 503) << status;
    EXPECT_EQ(server_->replays(), 1u);
    EXPECT_EQ(storedPulls(), 1);
    // And later copies find it spent without running it.
    EXPECT_EQ(submit(ann, body)->status, 409);
    EXPECT_EQ(server_->replays(), 1u);
}

TEST_P(ServerTest, ARefusedPullLeavesItsTicketFreeForTheRealOne) {
    const Credentials ann = registerPlayer("Ann");
    const std::string body = play(ticket(ann), RankedPullPlay{.varied = false});
    auto cheat = submit(ann, edited(body, [](PullSubmission& s) { s.distance *= 1.5; }));
    ASSERT_TRUE(cheat);
    EXPECT_EQ(cheat->status, 422);
    // The reason, never the distance the pull does reach.
    const Value claimed = json(body);
    EXPECT_EQ(cheat->body.find(jsonNumber(claimed.get("distance").asNumber())), std::string::npos)
        << cheat->body;
    auto real = submit(ann, body);
    ASSERT_TRUE(real);
    EXPECT_EQ(real->status, 201) << real->body;
    EXPECT_EQ(server_->replays(), 2u);
}

TEST_P(ServerTest, IdleAndSlowConnectionsLeaveABoardAnswered) {
    std::vector<std::unique_ptr<RawConnection>> idle, slow;
    for (int i = 0; i < 100; ++i) {
        idle.push_back(std::make_unique<RawConnection>(server_->port()));
        ASSERT_TRUE(idle.back()->ok());
    }
    for (int i = 0; i < 20; ++i) {
        slow.push_back(std::make_unique<RawConnection>(server_->port()));
        ASSERT_TRUE(slow.back()->send("GET /v1/boards/0 HTTP/1.1\r\nHost: x"));
    }
    // Every worker would be held by now if connections held workers.
    for (int round = 0; round < 3; ++round) {
        for (auto& c : slow) ASSERT_TRUE(c->send("\r\nX-Drip: 1"));
        RawConnection asking(server_->port());
        ASSERT_TRUE(asking.send("GET /v1/boards/0 HTTP/1.1\r\nHost: x\r\n\r\n"));
        const std::optional<RawConnection::Response> r = asking.read();
        ASSERT_TRUE(r) << "round " << round;
        EXPECT_EQ(r->status, 200);
        EXPECT_NE(r->body.find("\"top\":[]"), std::string::npos) << r->body;
    }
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
