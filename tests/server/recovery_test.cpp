// PostgreSQL stopped and started again under a steady stream of
// submissions: the health check says 503 while it is away, the service
// comes back by itself once it returns, and every pull the server
// acknowledged is stored, as is every other one once it is sent again.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "data/json.h"
#include "database.h"
#include "headless/pull_replay.h"
#include "played_pulls.h"
#include "pull_server.h"
#include "support/ranked_pull.h"
#include "throwaway_postgres.h"

namespace tg::server {
namespace {

inline constexpr std::int64_t START_CLOCK = 1800000000;  // Unix seconds

// Waits until `done` holds, rechecking whenever `changed` is told; false at
// the bound, which only a fault reaches.
template <typename F>
bool waitFor(std::mutex& m, std::condition_variable& changed, F done,
             std::chrono::seconds bound = std::chrono::seconds(60)) {
    std::unique_lock<std::mutex> lock(m);
    return changed.wait_for(lock, bound, done);
}

TEST(Recovery, APostgresRestartUnderLoadCostsSomeAnswers503AndNoPull) {
    ThrowawayPostgres pg;
    ASSERT_TRUE(pg.ok()) << pg.error();
    migrate(*openDatabase(pg.url()));
    std::atomic<std::int64_t> clock{START_CLOCK};
    ServerConfig config;
    config.port = 0;
    config.clock = [&] { return clock.load(); };
    config.log = [](const std::string&) {};
    config.playerPerMinute = 1e6;
    config.addressPerMinute = 1e6;
    config.registrationsPerHour = 1e6;
    config.blockRegistrationsPerHour = 1e6;
    PullServer server(config, pg.url(), std::string(64, 'k'));
    ASSERT_TRUE(server.bind());
    std::thread serving([&] { server.run(); });

    httplib::Client setup("127.0.0.1", server.port());
    const std::vector<PlayedPull> played = playedPulls(setup, 12, 5, "P");
    ASSERT_EQ(played.size(), 60u);
    std::deque<PlayedPull> queue(played.begin(), played.end());
    const std::size_t total = queue.size();
    // Held back until the database is away, so that some are sure to meet
    // the outage.
    std::deque<PlayedPull> later(queue.end() - 20, queue.end());
    queue.resize(queue.size() - 20);

    std::mutex m;
    std::condition_variable changed;
    std::set<std::string> acknowledged, foundSpent;
    std::vector<int> healthSeen;
    int answered503 = 0;
    std::atomic<bool> probing{true};
    // Clients that send each pull until it is answered for good, at a
    // client's pace, and come back a little later after a 5xx, as the
    // game's client does.
    std::vector<std::thread> senders;
    for (int i = 0; i < 4; ++i) {
        senders.emplace_back([&] {
            httplib::Client c("127.0.0.1", server.port());
            c.set_read_timeout(30, 0);
            for (;;) {
                PlayedPull next;
                {
                    std::unique_lock<std::mutex> lock(m);
                    changed.wait_for(lock, std::chrono::milliseconds(30));
                    if (acknowledged.size() + foundSpent.size() == total) return;
                    if (queue.empty()) continue;
                    next = queue.front();
                    queue.pop_front();
                }
                auto r = c.Post("/v1/pulls", next.auth, next.body, "application/json");
                std::lock_guard<std::mutex> lock(m);
                if (r && r->status == 201) {
                    acknowledged.insert(next.ticket);
                } else if (r && (r->status == 200 || r->status == 409)) {
                    // Committed by an attempt whose answer was lost: the
                    // career's copy says so, a ticket spent otherwise is 409.
                    EXPECT_TRUE(r->body.find("\"duplicate\":true") != std::string::npos ||
                                r->body.find("used already") != std::string::npos)
                        << r->status << " " << r->body;
                    foundSpent.insert(next.ticket);
                } else {
                    EXPECT_TRUE(!r || r->status == 503) << r->status << " " << r->body;
                    if (r) ++answered503;
                    queue.push_back(next);
                }
                changed.notify_all();
            }
        });
    }
    std::thread prober([&] {
        httplib::Client c("127.0.0.1", server.port());
        while (probing) {
            auto r = c.Get("/v1/health");
            {
                std::lock_guard<std::mutex> lock(m);
                healthSeen.push_back(r ? r->status : 0);
                if (r && r->status == 503) {
                    EXPECT_NE(r->body.find("\"ok\":false"), std::string::npos) << r->body;
                }
            }
            changed.notify_all();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });

    ASSERT_TRUE(waitFor(m, changed, [&] { return acknowledged.size() >= 5; }));
    ASSERT_TRUE(pg.stop());
    std::size_t probesBefore = 0;
    ASSERT_TRUE(waitFor(m, changed, [&] {
        probesBefore = healthSeen.size();
        return !healthSeen.empty() && healthSeen.back() == 503;
    })) << "the health check never noticed";
    {
        std::lock_guard<std::mutex> lock(m);
        queue.insert(queue.end(), later.begin(), later.end());
    }
    changed.notify_all();
    ASSERT_TRUE(waitFor(m, changed, [&] { return answered503 > 0; }));
    const auto starting = std::chrono::steady_clock::now();
    ASSERT_TRUE(pg.start());
    ASSERT_TRUE(waitFor(
        m, changed, [&] { return healthSeen.size() > probesBefore && healthSeen.back() == 200; },
        std::chrono::seconds(15)))
        << "the service did not come back";
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - starting).count();
    std::cout << "served again " << seconds << " s after PostgreSQL was started again\n";
    // Tickets claimed when the database went away are free again after
    // their claim runs out.
    clock += 11;
    ASSERT_TRUE(
        waitFor(m, changed, [&] { return acknowledged.size() + foundSpent.size() == total; }))
        << acknowledged.size() << " acknowledged, " << foundSpent.size() << " found spent of "
        << total;
    probing = false;
    for (std::thread& t : senders) t.join();
    prober.join();
    server.stop();
    serving.join();

    const std::unique_ptr<Database> db = openDatabase(pg.url());
    std::set<std::string> stored;
    for (const SqlRow& row : db->run("SELECT ticket FROM pulls").rows) stored.insert(*row[0]);
    EXPECT_EQ(stored.size(), total);
    for (const std::string& t : acknowledged) EXPECT_EQ(stored.count(t), 1u) << t;
    for (const std::string& t : foundSpent) EXPECT_EQ(stored.count(t), 1u) << t;
}

}  // namespace
}  // namespace tg::server
