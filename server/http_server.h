#pragma once

// The server's connections: one thread waits on every socket at once
// (epoll) and reads requests whole before any worker sees them, so an idle
// or slow client holds a file descriptor, never a worker. Whole requests go
// to one of two bounded queues, each with its own workers: the heavy one for
// requests that take milliseconds of CPU (a pull run again), the quick one
// for everything else, so a board never waits behind replays. A full queue
// answers 503 at once.
//
// Every request must arrive whole within its time, however slowly its bytes
// trickle; a connection idle between requests is closed after a while, and
// after a number of requests. Requests sent back to back on one connection
// (pipelining) are answered in order, one at a time.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "http_message.h"

namespace tg::server {

struct HttpServerConfig {
    int quickWorkers = 4;
    int heavyWorkers = 4;
    std::size_t queueLimit = 1024;  // waiting requests in each queue
    std::size_t maxConnections = 20000;
    int backlog = 4096;
    HttpLimits limits;
    // From a request's first byte to its head's end, and to its body's end.
    std::chrono::milliseconds headTimeout{10000};
    std::chrono::milliseconds requestTimeout{30000};
    // A connection with no request under way.
    std::chrono::milliseconds idleTimeout{60000};
    int requestsPerConnection = 1000;
    // Told of every request refused before a worker saw it (too big, not
    // HTTP, too slow), with the client's address.
    std::function<void(const std::string& address, int status, const std::string& reason)> refused;
};

class HttpServer {
public:
    // Runs on a worker; `worker` numbers them from 0 (quick ones first), so
    // each may keep resources of its own.
    using Handler = std::function<HttpResponse(int worker, const HttpRequest& request)>;
    using IsHeavy = std::function<bool(const HttpRequest& request)>;

    HttpServer(HttpServerConfig config, Handler handler, IsHeavy heavy);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    int workers() const { return config_.quickWorkers + config_.heavyWorkers; }

    // Binds and listens; port 0 takes a free one. A port another socket
    // listens on is refused (no SO_REUSEPORT), so two servers never share
    // one by accident. False with a reason when it cannot.
    bool listen(const std::string& host, int port, std::string& error);
    int port() const { return port_; }

    // Serves until stop(); call after listen().
    void run();
    // From any thread.
    void stop();

    struct Counters {
        std::atomic<std::uint64_t> connections{0};     // accepted
        std::atomic<std::uint64_t> timedOut{0};        // closed for a request too slow to arrive
        std::atomic<std::uint64_t> overloaded{0};      // answered 503 for a full queue
        std::atomic<std::uint64_t> refusedByLimit{0};  // closed at once: too many connections
    };
    const Counters& counters() const { return counters_; }

private:
    struct Connection;
    struct Task {
        std::uint64_t connection = 0;
        HttpRequest request;
    };
    struct Done {
        std::uint64_t connection = 0;
        HttpResponse response;
    };
    struct Queue {
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<Task> tasks;
    };

    void workerLoop(Queue& queue, int worker);
    void acceptAll();
    void onReadable(Connection& c);
    void onWritable(Connection& c);
    void parseNext(Connection& c);
    void answer(Connection& c, const HttpResponse& response, int minorVersion, bool keepAlive);
    void flush(Connection& c);
    void finishAnswer(Connection& c);
    void linger(Connection& c);
    void closeConnection(std::uint64_t id);
    void takeCompletions();
    void sweep();
    void watch(Connection& c, std::uint32_t events);
    void watchListen(bool on);
    bool drained() const;

    HttpServerConfig config_;
    Handler handler_;
    IsHeavy heavy_;
    int listenFd_ = -1;
    int epollFd_ = -1;
    int wakeFd_ = -1;  // eventfd: a worker finished, or stop()
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    bool running_ = false;

    Queue quick_, heavyQueue_;
    std::vector<std::thread> threads_;
    std::mutex doneMutex_;
    std::vector<Done> done_;

    bool listening_ = false;
    int busy_ = 0;  // requests queued or with a worker
    std::uint64_t nextId_ = 1;
    std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> connections_;
    std::vector<std::uint64_t> closing_;  // closed this round, forgotten at its end
    Counters counters_;
};

}  // namespace tg::server
