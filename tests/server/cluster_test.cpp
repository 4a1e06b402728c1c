// The deployment run for real, as scripts/server-cluster.sh starts it: nginx
// with TLS in front of four tillgrove-server processes on one PostgreSQL.
// Whichever process a request meets, a player's limits are the same: no
// more unspent tickets than allowed, no more requests a minute.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "common/scratch_directory.h"
#include "data/json.h"
#include "database.h"
#include "headless/pull_replay.h"
#include "played_pulls.h"
#include "server_process.h"
#include "support/ranked_pull.h"

namespace tg::server {
namespace {

// key=value fields of the script's "cluster ready" line.
std::map<std::string, std::string> fields(const std::string& line) {
    std::map<std::string, std::string> out;
    std::size_t at = 0;
    while (at < line.size()) {
        std::size_t end = line.find(' ', at);
        if (end == std::string::npos) end = line.size();
        const std::string field = line.substr(at, end - at);
        const std::size_t eq = field.find('=');
        if (eq != std::string::npos) out[field.substr(0, eq)] = field.substr(eq + 1);
        at = end + 1;
    }
    return out;
}

class ClusterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // PostgreSQL runs as its own user, inside this directory.
        ::chmod(dir_.path().c_str(), 0711);
        cluster_ = std::make_unique<ServerProcess>(
            TG_CLUSTER_SCRIPT,
            std::vector<std::string>{"--servers", "4", "--port", "0", "--server",
                                     TG_SERVER_PROGRAM},
            dir_.path());
        const std::string ready = cluster_->waitForLine("cluster ready ");
        ASSERT_FALSE(ready.empty()) << cluster_->log();
        ready_ = fields(ready);
        const std::string url = ready_["url"];
        host_ = "127.0.0.1";
        port_ = std::atoi(url.substr(url.rfind(':') + 1).c_str());
    }

    // A client of the proxy that checks its certificate, as a game does.
    std::unique_ptr<httplib::SSLClient> client() const {
        auto c = std::make_unique<httplib::SSLClient>(host_, port_);
        c->set_ca_cert_path(ready_.at("cert").c_str());
        c->enable_server_certificate_verification(true);
        c->set_read_timeout(60, 0);
        return c;
    }

    ScratchDirectory dir_{"tg-cluster-test-"};
    std::unique_ptr<ServerProcess> cluster_;
    std::map<std::string, std::string> ready_;
    std::string host_;
    int port_ = 0;
};

TEST_F(ClusterTest, NoPlayerGetsMoreUnspentTicketsThanTheLimitFromAnyMixOfServers) {
    ASSERT_GT(port_, 0);
    const auto setup = client();
    // Fewer than the ten registrations an address may make in an hour.
    constexpr int PLAYERS = 8, ASKS = 12, LIMIT = 5;
    std::vector<httplib::Headers> players;
    for (int p = 0; p < PLAYERS; ++p)
        players.push_back(careerPlayer(*setup, "T" + std::to_string(p)));
    // Each player asks many times at once, on connections already open so
    // that the asks meet; nginx spreads them over the four servers.
    std::vector<std::vector<int>> statuses(PLAYERS, std::vector<int>(ASKS, 0));
    std::atomic<int> connected{0};
    std::vector<std::thread> askers;
    for (int p = 0; p < PLAYERS; ++p) {
        for (int a = 0; a < ASKS; ++a) {
            askers.emplace_back([&, p, a] {
                const auto c = client();
                c->Get("/v1/health");
                ++connected;
                while (connected.load() < PLAYERS * ASKS) std::this_thread::yield();
                auto r = c->Post("/v1/tickets", players[static_cast<std::size_t>(p)], "{}",
                                 "application/json");
                statuses[static_cast<std::size_t>(p)][static_cast<std::size_t>(a)] =
                    r ? r->status : 0;
            });
        }
    }
    for (std::thread& t : askers) t.join();
    for (int p = 0; p < PLAYERS; ++p) {
        const std::vector<int>& s = statuses[static_cast<std::size_t>(p)];
        EXPECT_EQ(std::count(s.begin(), s.end(), 201), LIMIT) << "player " << p;
        EXPECT_EQ(std::count(s.begin(), s.end(), 429), ASKS - LIMIT) << "player " << p;
    }
    const std::unique_ptr<Database> db = openDatabase(ready_.at("database"));
    const SqlResult counts =
        db->run("SELECT COUNT(*) FROM tickets GROUP BY player ORDER BY COUNT(*) DESC LIMIT 1");
    ASSERT_EQ(counts.rows.size(), 1u);
    EXPECT_EQ(*counts.rows[0][0], std::to_string(LIMIT));
}

TEST_F(ClusterTest, APlayersRateIsCountedOnceForAllServersAndARealPullGoesThrough) {
    ASSERT_GT(port_, 0);
    const auto c = client();
    // The default rate: 30 tickets and pulls a minute, refilling one every
    // two seconds, of which 5 tickets may stand unspent. Counted once for
    // all four servers, 45 asks get 30 and what refilled meanwhile past the
    // rate; counted by each server, all 45 would.
    const httplib::Headers eager = careerPlayer(*c, "Eager");
    constexpr int ASKS = 45;
    int issued = 0, unspentRefused = 0, rateRefused = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < ASKS; ++i) {
        const auto fresh = client();  // a new connection: any server may take it
        auto r = fresh->Post("/v1/tickets", eager, "{}", "application/json");
        ASSERT_TRUE(r);
        if (r->status == 201) ++issued;
        if (r->status == 429 && r->body.find("unspent") != std::string::npos) ++unspentRefused;
        if (r->status == 429 && r->body.find("from this player") != std::string::npos)
            ++rateRefused;
    }
    const double refilled =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 2;
    const int passed = issued + unspentRefused;
    EXPECT_EQ(issued, 5);
    EXPECT_EQ(passed + rateRefused, ASKS);
    EXPECT_GE(passed, 30);
    EXPECT_LE(passed, 30 + static_cast<int>(refilled) + 1) << refilled * 2 << " s";

    // A pull played on a ticket from one server, sent through the proxy.
    std::string id;
    const httplib::Headers ann = careerPlayer(*c, "Ann", &id);
    const std::string body = careerPull(*c, ann, true);
    auto accepted = client()->Post("/v1/pulls", ann, body, "application/json");
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->status, 201) << accepted->body;
    auto board = client()->Get(("/v1/boards/0?player=" + id).c_str());
    ASSERT_TRUE(board);
    EXPECT_EQ(json(board->body).get("you").get("rank").asNumber(), 1) << board->body;
    // The proxy holds the body limit too, chunked or not.
    auto huge = client()->Post("/v1/pulls", ann, std::string(70000, ' '), "application/json");
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->status, 413);
    EXPECT_NE(huge->body.find("over the limit"), std::string::npos) << huge->body;
    auto chunked = client()->Post(
        "/v1/pulls", ann,
        [](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= 70000) {
                sink.done();
                return true;
            }
            const std::string part(10000, ' ');
            return sink.write(part.data(), part.size());
        },
        "application/json");
    ASSERT_TRUE(chunked);
    EXPECT_EQ(chunked->status, 413);
}

std::string readWhole(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ClusterSettings, TheDocsShowTheNginxAndPostgresqlSettingsTheClusterRuns) {
    const std::string docs = readWhole(std::string(TG_SOURCE_DIR) + "/docs/server.md");
    for (const char* file : {"tillgrove-nginx.conf", "postgresql.conf"}) {
        const std::string settings =
            readWhole(std::string(TG_SOURCE_DIR) + "/server/deploy/" + file);
        ASSERT_FALSE(settings.empty()) << file;
        EXPECT_NE(docs.find(settings), std::string::npos)
            << "docs/server.md does not show server/deploy/" << file << " as it is";
    }
}

}  // namespace
}  // namespace tg::server
