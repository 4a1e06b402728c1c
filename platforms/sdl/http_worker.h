#pragma once

// The desktop's way to the pull server: one worker thread sends the
// requests in order with cpp-httplib, so no frame ever waits on the network;
// the answers wait for the game's thread to collect them in poll().

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "common/online_transport.h"

namespace tg {

class HttpWorker : public HttpTransport {
public:
    explicit HttpWorker(ServerAddress address);
    // Waits for the request being sent (bounded by the timeouts); the rest
    // are not sent, and the queue on disk still has them.
    ~HttpWorker() override;

    void send(const HttpRequest& request, std::function<void(const HttpReply&)> done) override;
    void poll() override;

    static constexpr int CONNECT_TIMEOUT_SECONDS = 5;
    static constexpr int READ_TIMEOUT_SECONDS = 15;

private:
    using Job = std::pair<HttpRequest, std::function<void(const HttpReply&)>>;
    void run();
    HttpReply perform(const HttpRequest& request);

    ServerAddress address_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::deque<std::pair<HttpReply, std::function<void(const HttpReply&)>>> answers_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace tg
