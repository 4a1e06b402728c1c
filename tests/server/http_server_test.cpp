// The server's connections under clients that misbehave: idle ones, slow
// ones, pipelining ones, more heavy requests than workers, a second server
// on the same port. The handlers here are stand-ins that answer at once or
// wait for the test, so every check waits on an event, not on time.
#include "http_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "raw_http.h"

namespace tg::server {
namespace {

// A heavy request waits here until the test opens it.
class Gate {
public:
    void open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void passThrough() {
        std::unique_lock<std::mutex> lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
    }
    // Waits until `n` requests stand at the gate (bounded: only a fault
    // reaches it).
    bool waitForWaiting(int n) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return waiting_ >= n; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int waiting_ = 0;
};

class HttpServerTest : public ::testing::Test {
protected:
    void start(HttpServerConfig config = {}) {
        server_ = std::make_unique<HttpServer>(
            config,
            [this](int, const HttpRequest& req) {
                if (req.path == "/heavy") gate_.passThrough();
                HttpResponse r;
                r.body = "{\"path\":\"" + req.path +
                         "\",\"body\":" + std::to_string(req.body.size()) + "}";
                if (req.path == "/missing") r.status = 404;
                return r;
            },
            [](const HttpRequest& req) { return req.path == "/heavy"; });
        std::string error;
        ASSERT_TRUE(server_->listen("127.0.0.1", 0, error)) << error;
        thread_ = std::thread([this] { server_->run(); });
    }
    void TearDown() override {
        gate_.open();
        if (server_) server_->stop();
        if (thread_.joinable()) thread_.join();
    }
    int port() const { return server_->port(); }

    Gate gate_;
    std::unique_ptr<HttpServer> server_;
    std::thread thread_;
};

TEST_F(HttpServerTest, PipelinedRequestsAreAnsweredInOrderAndCloseEndsThem) {
    start();
    RawConnection c(port());
    ASSERT_TRUE(c.ok());
    ASSERT_TRUE(
        c.send("GET /a HTTP/1.1\r\n\r\nPOST /b HTTP/1.1\r\nContent-Length: 3\r\n\r\nxyz"
               "GET /missing HTTP/1.1\r\n\r\nGET /c HTTP/1.1\r\nConnection: close\r\n\r\n"
               "GET /never HTTP/1.1\r\n\r\n"));
    const char* expected[] = {"{\"path\":\"/a\",\"body\":0}", "{\"path\":\"/b\",\"body\":3}",
                              "{\"path\":\"/missing\",\"body\":0}", "{\"path\":\"/c\",\"body\":0}"};
    const int statuses[] = {200, 200, 404, 200};
    for (int i = 0; i < 4; ++i) {
        const std::optional<RawConnection::Response> r = c.read();
        ASSERT_TRUE(r) << "answer " << i;
        EXPECT_EQ(r->status, statuses[i]);
        EXPECT_EQ(r->body, expected[i]);
        EXPECT_EQ(r->head.find("Connection: close") != std::string::npos, i == 3) << r->head;
    }
    // What came after the request that asked to close is not answered.
    EXPECT_TRUE(c.closedByServer());
    EXPECT_EQ(c.unread(), "");
}

TEST_F(HttpServerTest, QuickRequestsAreAnsweredWhileEveryHeavyWorkerIsBusy) {
    HttpServerConfig config;
    config.heavyWorkers = 2;
    config.quickWorkers = 1;
    start(config);
    std::vector<std::unique_ptr<RawConnection>> heavy;
    for (int i = 0; i < 6; ++i) {
        heavy.push_back(std::make_unique<RawConnection>(port()));
        ASSERT_TRUE(heavy.back()->send("POST /heavy HTTP/1.1\r\nContent-Length: 0\r\n\r\n"));
    }
    ASSERT_TRUE(gate_.waitForWaiting(2));
    RawConnection quick(port());
    ASSERT_TRUE(quick.send("GET /board HTTP/1.1\r\n\r\n"));
    const std::optional<RawConnection::Response> r = quick.read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    gate_.open();
    for (auto& c : heavy) {
        const std::optional<RawConnection::Response> done = c->read();
        ASSERT_TRUE(done);
        EXPECT_EQ(done->status, 200);
    }
}

TEST_F(HttpServerTest, AFullQueueIsAnswered503AtOnce) {
    HttpServerConfig config;
    config.heavyWorkers = 1;
    config.queueLimit = 2;
    start(config);
    RawConnection first(port());
    ASSERT_TRUE(first.send("POST /heavy HTTP/1.1\r\n\r\n"));
    ASSERT_TRUE(gate_.waitForWaiting(1));
    // Two fit in the queue behind it; of three, one is turned away.
    std::vector<std::unique_ptr<RawConnection>> more;
    for (int i = 0; i < 3; ++i) {
        more.push_back(std::make_unique<RawConnection>(port()));
        ASSERT_TRUE(more.back()->send("POST /heavy HTTP/1.1\r\n\r\n"));
    }
    int busy = -1;
    for (int round = 0; round < 600 && busy < 0; ++round) {
        for (int i = 0; i < 3 && busy < 0; ++i) {
            if (std::optional<RawConnection::Response> r =
                    more[i]->read(std::chrono::milliseconds(100))) {
                EXPECT_EQ(r->status, 503);
                EXPECT_NE(r->head.find("Retry-After: 1"), std::string::npos);
                busy = i;
            }
        }
    }
    ASSERT_GE(busy, 0) << "no request was turned away";
    gate_.open();
    ASSERT_TRUE(first.read());
    for (int i = 0; i < 3; ++i) {
        if (i == busy) continue;
        const std::optional<RawConnection::Response> r = more[i]->read();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
    }
    EXPECT_EQ(server_->counters().overloaded.load(), 1u);
}

TEST_F(HttpServerTest, SlowAndIdleClientsAreCutAndHoldNoWorker) {
    HttpServerConfig config;
    config.quickWorkers = 1;
    config.heavyWorkers = 1;
    config.headTimeout = std::chrono::milliseconds(1500);
    config.idleTimeout = std::chrono::milliseconds(3000);
    start(config);
    // One that sends part of a head and nothing more, one that drips a byte
    // at a time (but never finishes in time), one that sends nothing.
    RawConnection partial(port()), drip(port()), silent(port());
    ASSERT_TRUE(partial.send("GET /slow HTTP/1.1\r\nHost: x"));
    ASSERT_TRUE(drip.send("G"));
    // The one worker still answers everyone else meanwhile.
    RawConnection other(port());
    ASSERT_TRUE(other.send("GET /ok HTTP/1.1\r\n\r\n"));
    ASSERT_TRUE(other.read());
    const std::string rest =
        "ET /slow HTTP/1.1\r\nX-Padding: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n\r\n";
    std::thread dripping([&] {
        for (char ch : rest) {
            if (!drip.send(std::string(1, ch))) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    // Cut with a 408 once the head is late, however busy the drip keeps it.
    const std::optional<RawConnection::Response> cut = partial.read();
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->status, 408);
    EXPECT_TRUE(partial.closedByServer());
    const std::optional<RawConnection::Response> dripCut = drip.read();
    ASSERT_TRUE(dripCut);
    EXPECT_EQ(dripCut->status, 408);
    dripping.join();
    // The silent one is idle, and closed when idle too long.
    EXPECT_TRUE(silent.closedByServer());
    EXPECT_EQ(silent.unread(), "");
    EXPECT_EQ(server_->counters().timedOut.load(), 2u);
}

TEST_F(HttpServerTest, AConnectionIsClosedAfterItsShareOfRequests) {
    HttpServerConfig config;
    config.requestsPerConnection = 3;
    start(config);
    RawConnection c(port());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(c.send("GET /x HTTP/1.1\r\n\r\n"));
        const std::optional<RawConnection::Response> r = c.read();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->head.find("Connection: close") != std::string::npos, i == 2) << i;
    }
    EXPECT_TRUE(c.closedByServer());
}

TEST_F(HttpServerTest, ABodyOverTheLimitIsRefusedChunkedOrNotAndTheAnswerArrives) {
    HttpServerConfig config;
    config.limits.bodyBytes = 1000;
    start(config);
    const std::string chunks = "400\r\n" + std::string(1024, 'a') + "\r\n";
    // The first keeps sending long after it was refused: the bytes it
    // leaves unread must not reset the answer away before it is read.
    const std::string requests[] = {
        "POST /p HTTP/1.1\r\nContent-Length: 4000000\r\n\r\n" + std::string(4000000, 'a'),
        "POST /p HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks + chunks + chunks,
        "POST /p HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 1001\r\n\r\n",
    };
    for (const std::string& request : requests) {
        RawConnection c(port());
        std::thread sending([&] { c.send(request); });
        const std::optional<RawConnection::Response> r = c.read();
        sending.join();
        ASSERT_TRUE(r) << request.substr(0, 60);
        EXPECT_EQ(r->status, 413);
        EXPECT_NE(r->body.find("over the limit"), std::string::npos);
        EXPECT_TRUE(c.closedByServer());
    }
    // Within the limit, a client that asks first is told to go on.
    RawConnection asks(port());
    ASSERT_TRUE(asks.send("POST /p HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 4\r\n\r\n"));
    const std::optional<RawConnection::Response> goOn = asks.read();
    ASSERT_TRUE(goOn);
    EXPECT_EQ(goOn->status, 100);
    ASSERT_TRUE(asks.send("abcd"));
    const std::optional<RawConnection::Response> r = asks.read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "{\"path\":\"/p\",\"body\":4}");
}

TEST_F(HttpServerTest, ASecondServerCannotListenOnAPortInUse) {
    start();
    HttpServer second({}, [](int, const HttpRequest&) { return HttpResponse{}; }, {});
    std::string error;
    EXPECT_FALSE(second.listen("127.0.0.1", port(), error));
    EXPECT_NE(error.find("in use"), std::string::npos) << error;
}

}  // namespace
}  // namespace tg::server
