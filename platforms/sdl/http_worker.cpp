/*
 * Runs HTTP requests one after another on a thread of its own and delivers the answers on the
 * thread that calls poll(). send() queues a job, run() performs it and queues the reply, and
 * poll() calls back; one mutex guards both queues and the stopping flag. No callback runs unless
 * poll() is called.
 */
#include "sdl/http_worker.h"

#include <httplib.h>

namespace tg {

HttpWorker::HttpWorker(ServerAddress address)
    : address_(std::move(address)), thread_([this] { run(); }) {}

HttpWorker::~HttpWorker() {
    {
        // Requests not yet begun are dropped without a callback. One under way is waited for in
        // join(), so this can take as long as that request does.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

void HttpWorker::send(const HttpRequest& request, std::function<void(const HttpReply&)> done) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.emplace_back(request, std::move(done));
    }
    wake_.notify_one();
}

void HttpWorker::poll() {
    std::deque<std::pair<HttpReply, std::function<void(const HttpReply&)>>> ready;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Swapped out whole, so the lock is held only briefly.
        ready.swap(answers_);
    }
    // Outside the lock: a callback may send the next request.
    for (auto& [reply, done] : ready) done(reply);
}

void HttpWorker::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // The condition is tested before sleeping, so a job queued earlier is not missed.
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Performed without the lock, so send() and poll() never wait for the network.
        HttpReply reply = perform(job.first);
        std::lock_guard<std::mutex> lock(mutex_);
        answers_.emplace_back(std::move(reply), std::move(job.second));
    }
}

HttpReply HttpWorker::perform(const HttpRequest& request) {
    httplib::Client client(address_.origin());
    client.set_connection_timeout(CONNECT_TIMEOUT_SECONDS, 0);
    client.set_read_timeout(READ_TIMEOUT_SECONDS, 0);
    client.set_write_timeout(READ_TIMEOUT_SECONDS, 0);
    client.set_follow_location(false);  // the token goes to the address given, nowhere else
    client.enable_server_certificate_verification(true);
    httplib::Headers headers;
    if (!request.authorization.empty()) headers.emplace("Authorization", request.authorization);
    const std::string path = address_.basePath + request.path;
    httplib::Result result = request.method == "GET" ? client.Get(path, headers)
                             : request.method == "PUT"
                                 ? client.Put(path, headers, request.body, "application/json")
                                 : client.Post(path, headers, request.body, "application/json");
    HttpReply reply;
    // Only a missing answer sets error; a 404 is an answer and comes back through status.
    if (!result) {
        reply.error =
            "no answer from " + address_.text() + ": " + httplib::to_string(result.error());
        return reply;
    }
    reply.status = result->status;
    reply.body = result->body;
    return reply;
}

}  // namespace tg
