// tillgrove-server as a process: killed with SIGKILL while it runs pulls
// again, it leaves no file behind and loses no pull it acknowledged; a
// second one on a port in use refuses to start.
#include "server_process.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "common/scratch_directory.h"
#include "data/json.h"
#include "database.h"
#include "headless/pull_replay.h"
#include "played_pulls.h"
#include "support/ranked_pull.h"

namespace tg::server {
namespace {

std::vector<std::string> entriesOf(const std::string& directory) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(directory.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(d);
    }
    return names;
}

class ServerProcessTest : public ::testing::Test {
protected:
    std::vector<std::string> args(int port = 0) const {
        return {"--host",         "127.0.0.1",
                "--port",         std::to_string(port),
                "--database",     data_.file("boards.db"),
                "--key-file",     data_.file("server.key"),
                "--player-rate",  "100000",
                "--address-rate", "100000",
                "--open-tickets", "100"};
    }
    // Where the server runs, with TMPDIR and HOME: empty, and to stay so.
    ScratchDirectory work_{"tg-server-work-"};
    // Where its database and key are.
    ScratchDirectory data_{"tg-server-data-"};
};

TEST_F(ServerProcessTest, KilledWhileRunningPullsItLeavesNoFileAndKeepsWhatItAcknowledged) {
    ServerProcess server(TG_SERVER_PROGRAM, args(), work_.path());
    const int port = server.waitForPort();
    ASSERT_GT(port, 0) << server.log();

    httplib::Client setup("127.0.0.1", port);
    const std::vector<PlayedPull> pending = playedPulls(setup, 4, 10, "K");
    ASSERT_EQ(pending.size(), 40u);

    // Submitted from several clients at once, so that pulls are being run
    // again when the kill comes.
    std::mutex m;
    std::set<std::string> acknowledged;
    std::atomic<std::size_t> next{0};
    std::condition_variable changed;
    int answered = 0;
    std::vector<std::thread> clients;
    for (int c = 0; c < 6; ++c) {
        clients.emplace_back([&] {
            httplib::Client mine("127.0.0.1", port);
            mine.set_read_timeout(30, 0);
            for (std::size_t i = next++; i < pending.size(); i = next++) {
                auto r =
                    mine.Post("/v1/pulls", pending[i].auth, pending[i].body, "application/json");
                if (!r) return;  // killed
                std::lock_guard<std::mutex> lock(m);
                ++answered;
                if (r->status == 201) acknowledged.insert(pending[i].ticket);
                changed.notify_all();
            }
        });
    }
    {
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(
            changed.wait_for(lock, std::chrono::seconds(60), [&] { return answered >= 8; }));
    }
    server.kill(SIGKILL);
    for (std::thread& t : clients) t.join();
    ASSERT_LT(acknowledged.size(), pending.size()) << "the kill came after the last pull";

    EXPECT_EQ(entriesOf(work_.path()), std::vector<std::string>{});

    const std::unique_ptr<Database> db = openDatabase(data_.file("boards.db"));
    std::set<std::string> stored;
    for (const SqlRow& row : db->run("SELECT ticket FROM pulls").rows) stored.insert(*row[0]);
    for (const std::string& t : acknowledged) EXPECT_EQ(stored.count(t), 1u) << t;

    // It starts again on the same files.
    ServerProcess again(TG_SERVER_PROGRAM, args(), work_.path());
    ASSERT_GT(again.waitForPort(), 0) << again.log();
}

TEST_F(ServerProcessTest, ASecondServerOnAPortInUseRefusesToStart) {
    ServerProcess first(TG_SERVER_PROGRAM, args(), work_.path());
    const int port = first.waitForPort();
    ASSERT_GT(port, 0) << first.log();
    ServerProcess second(TG_SERVER_PROGRAM, args(port), work_.path());
    EXPECT_EQ(second.waitForExit(), 1) << second.log();
    EXPECT_NE(second.log().find("in use"), std::string::npos) << second.log();
    // The first goes on serving.
    httplib::Client c("127.0.0.1", port);
    auto r = c.Get("/v1/health");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
}

}  // namespace
}  // namespace tg::server
