/*
 * Serves HTTP with one epoll loop and two groups of worker threads. The loop in run() accepts
 * clients, gathers their bytes and parses them; a whole request goes into the quick or the heavy
 * queue, a worker runs the handler on it, and the result comes back through done_ and a write to
 * wakeFd_ for the loop to send. While run() is going, connections are touched by its thread alone
 * and need no lock; the queues and done_ are shared under their mutexes. A connection has at most
 * one request with the workers, so its answers keep their order. listen() comes before run(), and
 * stop() makes run() drain and return.
 */
#include "http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "data/json.h"

namespace tg::server {

namespace {

using Clock = std::chrono::steady_clock;

// These travel in epoll's user data, in the same field as connection ids, so they must stay below
// the first id the constructor hands out.
constexpr std::uint64_t LISTEN_ID = 0;
constexpr std::uint64_t WAKE_ID = 1;
constexpr std::size_t READ_CHUNK = 16 * 1024;
// A refused client's bytes are read and dropped this long after its answer,
// so that closing with unread bytes does not reset the answer away.
constexpr std::chrono::milliseconds LINGER{2000};
// How long a stopping server lets the requests under way finish.
constexpr std::chrono::milliseconds DRAIN{10000};

HttpResponse errorResponse(int status, const std::string& reason, bool close) {
    HttpResponse r;
    r.status = status;
    r.body = "{\"error\":" + jsonString(reason) + "}";
    r.close = close;
    return r;
}

std::string addressText(const sockaddr_storage& addr) {
    char text[INET6_ADDRSTRLEN] = "";
    if (addr.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&addr);
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    } else if (addr.ss_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&addr);
        inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
        // An IPv4 client of a dual-stack socket reads as itself.
        const std::string s = text;
        // The prefix is seven characters, so substr(7) leaves the dotted part. The test for a dot
        // keeps an address written wholly in hex as it is.
        if (s.rfind("::ffff:", 0) == 0 && s.find('.') != std::string::npos) return s.substr(7);
    }
    return text;
}

}  // namespace

// One client. The usual round is Reading, Busy, Writing and back to Reading; a refusal or an
// overload goes from Reading straight to Writing, and the last answer leads to Lingering, or to a
// close if the client has already finished sending.
struct HttpServer::Connection {
    enum class Phase {
        Reading,    // waiting for (the rest of) a request
        Busy,       // a worker has its request
        Writing,    // its answer is going out
        Lingering,  // answered and closing: what it still sends is dropped
    };
    std::uint64_t id = 0;
    int fd = -1;
    std::string address;
    // `in` holds bytes not yet parsed, perhaps several pipelined requests. `out` holds bytes to
    // send, of which the first `sent` are gone; both are reset when all are out.
    std::string in, out;
    std::size_t sent = 0;
    Phase phase = Phase::Reading;
    // The descriptor is closed but the object still exists: run() erases it at the end of the
    // round, so a reference held further up the call stack stays valid. Check this after any call
    // that may send or close.
    bool closed = false;
    // The client has ended its sending side. It may still be reading, so a request already
    // received is answered.
    bool peerClosed = false;
    bool closeAfter = false;
    bool continueSent = false;
    // Bytes of the next request have arrived. It decides whether the sweep measures from
    // requestStart or from idleSince.
    bool requestStarted = false;
    bool headRead = false;
    int served = 0;
    // Copied from the request before it moves to a worker, because the answer needs them
    // afterwards.
    int minorVersion = 1;
    bool keepAlive = true;
    // The mask epoll holds now, so watch() can skip a call that changes nothing.
    std::uint32_t events = 0;
    Clock::time_point requestStart{}, idleSince{}, writeSince{}, lingerUntil{};
};

HttpServer::HttpServer(HttpServerConfig config, Handler handler, IsHeavy heavy)
    : config_(std::move(config)), handler_(std::move(handler)), heavy_(std::move(heavy)) {
    epollFd_ = epoll_create1(EPOLL_CLOEXEC);
    // Non-blocking, so that the loop emptying it in takeCompletions ends instead of hanging. A
    // failure here or above is reported by listen(), since a constructor without exceptions cannot
    // return it.
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (epollFd_ >= 0 && wakeFd_ >= 0) {
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.u64 = WAKE_ID;
        epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &e);
    }
    // Ids only go up and are not reused, unlike descriptors. A late event or completion for a
    // closed connection therefore finds nothing, rather than a new client that got the same
    // descriptor.
    nextId_ = 16;
}

// stop() sets a flag and wakes the loop but does not wait for it, so run() must have returned
// before the server is destroyed.
HttpServer::~HttpServer() {
    stop();
    for (auto& [id, c] : connections_) {
        if (c->fd >= 0) ::close(c->fd);
    }
    if (listenFd_ >= 0) ::close(listenFd_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
    if (epollFd_ >= 0) ::close(epollFd_);
}

bool HttpServer::listen(const std::string& host, int port, std::string& error) {
    if (epollFd_ < 0 || wakeFd_ < 0) {
        error = std::string("cannot wait on sockets: ") + std::strerror(errno);
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
        error = "cannot use the address " + host + ": " + gai_strerror(rc);
        return false;
    }
    // Stands if no address yields a socket; a failed bind or listen replaces it, and success
    // clears it. Addresses are tried in order and the first that works is the only one used.
    error = "nothing to listen on at " + host;
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
        const int fd =
            ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        // Lets a restarted server bind beside its old connections' TIME_WAIT;
        // on Linux it never lets two sockets listen on one port.
        const int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, config_.backlog) != 0) {
            error = "cannot listen on " + host + ":" + service + ": " + std::strerror(errno);
            ::close(fd);
            continue;
        }
        // Reads the port back from the socket, because with port 0 the system picks one.
        sockaddr_storage bound{};
        socklen_t length = sizeof bound;
        getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
        port_ =
            ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
        listenFd_ = fd;
        break;
    }
    freeaddrinfo(found);
    if (listenFd_ < 0) return false;
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.u64 = LISTEN_ID;
    epoll_ctl(epollFd_, EPOLL_CTL_ADD, listenFd_, &e);
    error.clear();
    return true;
}

void HttpServer::stop() {
    // The flag is set before the wake-up, so the loop finds it when it wakes. Calling this again
    // does no harm.
    stopping_ = true;
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        // Async-signal-safe: a signal handler may stop the server.
        [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }
}

void HttpServer::workerLoop(Queue& queue, int worker) {
    for (;;) {
        Task task;
        {
            std::unique_lock<std::mutex> lock(queue.mutex);
            // The condition is tested under the lock before sleeping, so a task queued before this
            // worker waits is not missed. An empty queue after the wait means the server has
            // stopped running.
            queue.ready.wait(lock, [&] { return !queue.tasks.empty() || !running_; });
            if (queue.tasks.empty()) return;
            task = std::move(queue.tasks.front());
            queue.tasks.pop_front();
        }
        Done done;
        done.connection = task.connection;
        try {
            // Runs without any lock, so a slow handler holds up neither the loop nor other
            // workers. `worker` is this thread's own number, and handlers run at the same time on
            // different threads.
            done.response = handler_(worker, task.request);
        } catch (const std::exception&) {
            done.response = errorResponse(500, "the server failed; try again later", false);
        }
        {
            std::lock_guard<std::mutex> lock(doneMutex_);
            done_.push_back(std::move(done));
        }
        // Must follow the push: if the loop woke first, it would empty wakeFd_, find no result,
        // and leave the answer lying until some other wake-up.
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }
}

// With a mask of 0 epoll still reports errors and hang-ups, which is how a client that vanishes
// during Busy is noticed.
void HttpServer::watch(Connection& c, std::uint32_t events) {
    if (c.closed || c.events == events) return;
    epoll_event e{};
    e.events = events;
    e.data.u64 = c.id;
    epoll_ctl(epollFd_, EPOLL_CTL_MOD, c.fd, &e);
    c.events = events;
}

void HttpServer::acceptAll() {
    for (;;) {
        sockaddr_storage addr{};
        socklen_t length = sizeof addr;
        const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&addr), &length,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // ECONNABORTED concerns one client that left while queued; others may be waiting
            // behind it.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EMFILE || errno == ENFILE) {
                // Out of descriptors: stop listening until the sweep, rather
                // than waking for the same connection again and again.
                watchListen(false);
            }
            return;
        }
        // Accepting and closing takes the client out of the backlog. Left there, it would keep the
        // listening socket readable and the loop spinning. The count includes connections closed
        // in this round but not yet erased.
        if (connections_.size() >= config_.maxConnections) {
            ++counters_.refusedByLimit;
            ::close(fd);
            continue;
        }
        ++counters_.connections;
        // Answers are small and whole: send them at once, not after the
        // client's delayed acknowledgement.
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto c = std::make_unique<Connection>();
        c->id = nextId_++;
        c->fd = fd;
        c->address = addressText(addr);
        c->idleSince = Clock::now();
        // Must match the mask registered just below, or watch() would skip a change that is
        // needed.
        c->events = EPOLLIN;
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.u64 = c->id;
        epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &e);
        connections_.emplace(c->id, std::move(c));
    }
}

void HttpServer::watchListen(bool on) {
    // listening_ mirrors whether the socket is registered, so the sweep can ask for it every time
    // without adding it twice.
    if (listenFd_ < 0 || listening_ == on) return;
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.u64 = LISTEN_ID;
    epoll_ctl(epollFd_, on ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, listenFd_, &e);
    listening_ = on;
}

// Only marks and queues the connection; run() erases it later. Callers here hold references to it,
// and sweep() is iterating over the map, so erasing at once would break both. A second call does
// nothing.
void HttpServer::closeConnection(std::uint64_t id) {
    auto it = connections_.find(id);
    if (it == connections_.end() || it->second->closed) return;
    Connection& c = *it->second;
    c.closed = true;
    epoll_ctl(epollFd_, EPOLL_CTL_DEL, c.fd, nullptr);
    ::close(c.fd);
    c.fd = -1;
    closing_.push_back(id);
}

void HttpServer::onReadable(Connection& c) {
    char buffer[READ_CHUNK];
    // Enough for the largest request the limits allow, chunk framing and a
    // pipelined neighbour; beyond it the reader refuses the request anyway.
    const std::size_t cap = config_.limits.headBytes * 2 + config_.limits.bodyBytes * 2;
    for (;;) {
        // With the default limits the cap is 2 * 16 KiB + 2 * 64 KiB = 160 KiB, and one recv may
        // pass it by less than 16 KiB. What stays in the socket raises EPOLLIN again, since the
        // watch is level-triggered.
        if (c.phase == Connection::Phase::Reading && c.in.size() >= cap) break;
        const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            // While lingering, the bytes are read and thrown away.
            if (c.phase == Connection::Phase::Reading) c.in.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n == 0) {
            c.peerClosed = true;
            break;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            closeConnection(c.id);
            return;
        }
        break;
    }
    if (c.phase == Connection::Phase::Lingering) {
        if (c.peerClosed) closeConnection(c.id);
        return;
    }
    // Parsing comes before the test for a closed peer, so a client that sends its request and then
    // shuts its sending side is still answered. If it is still Reading afterwards, the rest can
    // never arrive and the connection closes.
    if (c.phase == Connection::Phase::Reading) parseNext(c);
    if (c.closed) return;
    // A client gone while its request is with a worker or its answer goes
    // out: nothing more can be sent to it.
    if (c.peerClosed && c.phase == Connection::Phase::Reading) closeConnection(c.id);
}

void HttpServer::parseNext(Connection& c) {
    // Goes round again when an answer went out at once and left the phase at Reading, as an
    // overload answer can. Bytes already in `in` raise no further epoll event, so whoever returns
    // a connection to Reading has to call this.
    while (!c.closed && c.phase == Connection::Phase::Reading) {
        if (c.in.empty()) {
            c.requestStarted = false;
            return;
        }
        // The clock starts once per request and later bytes do not restart it, so sending slowly
        // gains a client no time.
        if (!c.requestStarted) {
            c.requestStarted = true;
            c.headRead = false;
            c.requestStart = Clock::now();
        }
        HttpRequest request;
        const HttpParse p = parseHttpRequest(c.in, config_.limits, request);
        if (p.kind == HttpParse::Kind::Incomplete) {
            c.headRead = p.headRead;
            // Sent once per request, though each further read parses the head again and reports
            // the same expectation.
            if (p.expectsContinue && !c.continueSent && !c.peerClosed) {
                c.continueSent = true;
                c.out += "HTTP/1.1 100 Continue\r\n\r\n";
                flush(c);
            }
            return;
        }
        if (p.kind == HttpParse::Kind::Refused) {
            if (config_.refused) config_.refused(c.address, p.status, p.reason);
            // After a refusal nobody knows where the next request would begin, so the connection
            // must close. The version may not have been read, hence the fixed 1.
            answer(c, errorResponse(p.status, p.reason, true), 1, false);
            return;
        }
        // What remains belongs to the next request and waits in `in` until this one is answered.
        c.in.erase(0, p.consumed);
        c.requestStarted = false;
        c.continueSent = false;
        c.minorVersion = request.minorVersion;
        c.keepAlive = request.keepAlive;
        request.remoteAddress = c.address;
        Queue& queue = heavy_ && heavy_(request) ? heavyQueue_ : quick_;
        bool queued = false;
        {
            std::lock_guard<std::mutex> lock(queue.mutex);
            // Counts waiting tasks; those a worker has already taken are not included.
            if (queue.tasks.size() < config_.queueLimit) {
                queue.tasks.push_back(Task{c.id, std::move(request)});
                queued = true;
            }
        }
        if (queued) {
            // Raised and lowered on the loop's thread alone, so a worker finishing at once cannot
            // get its completion counted first.
            ++busy_;
            queue.ready.notify_one();
            c.phase = Connection::Phase::Busy;
            // Stops reading until the answer is out, so a client that goes on sending fills its
            // socket's buffer and not `in`.
            watch(c, 0);
            return;
        }
        ++counters_.overloaded;
        HttpResponse busy = errorResponse(503, "the server is busy; try again shortly", false);
        busy.headers.emplace_back("Retry-After", "1");
        answer(c, busy, c.minorVersion, c.keepAlive);
    }
}

void HttpServer::answer(Connection& c, const HttpResponse& response, int minorVersion,
                        bool keepAlive) {
    // served + 1 counts this answer: with requestsPerConnection at 100, the hundredth has served
    // == 99 and closes. The same value sets the Connection header and closeAfter, so what the
    // client is told is what happens.
    const bool keep = keepAlive && !response.close && !c.peerClosed && !stopping_ &&
                      c.served + 1 < config_.requestsPerConnection;
    c.out += formatHttpResponse(response, minorVersion, keep);
    c.closeAfter = !keep;
    c.phase = Connection::Phase::Writing;
    c.writeSince = Clock::now();
    flush(c);
}

// Sends as much as the socket takes; the rest goes out through onWritable. It may close the
// connection or move it to another phase, so callers must look at both afterwards.
void HttpServer::flush(Connection& c) {
    while (c.sent < c.out.size()) {
        // MSG_NOSIGNAL turns a send to a gone client into an error; the SIGPIPE raised otherwise
        // would by default end the process.
        const ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
        if (n > 0) {
            c.sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // In Reading, what is going out is a 100 Continue, and the body may arrive meanwhile,
            // so reading goes on. During an answer it does not.
            const std::uint32_t reading =
                c.phase == Connection::Phase::Reading ? static_cast<std::uint32_t>(EPOLLIN) : 0;
            watch(c, EPOLLOUT | reading);
            return;
        }
        closeConnection(c.id);
        return;
    }
    // Emptied before finishAnswer, because the next answer is appended to `out`.
    c.out.clear();
    c.sent = 0;
    if (c.phase == Connection::Phase::Writing) {
        finishAnswer(c);
    } else if (c.phase == Connection::Phase::Reading) {
        watch(c, EPOLLIN);
    }
}

void HttpServer::finishAnswer(Connection& c) {
    ++c.served;
    if (c.closeAfter) {
        linger(c);
        return;
    }
    // Does not parse the next request itself: the callers do that after returning, so a long run
    // of pipelined requests does not nest calls.
    c.phase = Connection::Phase::Reading;
    c.idleSince = Clock::now();
    watch(c, EPOLLIN);
}

void HttpServer::linger(Connection& c) {
    // The client has nothing more to send, so no unread bytes can arrive to reset the answer.
    if (c.peerClosed) {
        closeConnection(c.id);
        return;
    }
    ::shutdown(c.fd, SHUT_WR);
    c.phase = Connection::Phase::Lingering;
    c.in.clear();
    c.lingerUntil = Clock::now() + LINGER;
    watch(c, EPOLLIN);
}

void HttpServer::onWritable(Connection& c) {
    flush(c);
    // The answer just finished may have pipelined requests waiting behind it.
    if (!c.closed && c.phase == Connection::Phase::Reading) parseNext(c);
}

void HttpServer::takeCompletions() {
    std::uint64_t count = 0;
    // Several wake-ups add up in one counter, so the whole of done_ is taken and not one entry.
    // Emptying the counter before taking the list means a result pushed after the swap has its own
    // wake-up pending.
    while (::read(wakeFd_, &count, sizeof count) > 0) {
    }
    std::vector<Done> done;
    {
        std::lock_guard<std::mutex> lock(doneMutex_);
        done.swap(done_);
    }
    for (Done& d : done) {
        // Counted even if the client has gone, or drained() would never become true.
        --busy_;
        auto it = connections_.find(d.connection);
        if (it == connections_.end() || it->second->closed) continue;
        Connection& c = *it->second;
        answer(c, d.response, c.minorVersion, c.keepAlive);
        if (!c.closed && c.phase == Connection::Phase::Reading) parseNext(c);
    }
}

void HttpServer::sweep() {
    const Clock::time_point now = Clock::now();
    for (auto& [id, owned] : connections_) {
        Connection& c = *owned;
        if (c.closed) continue;
        switch (c.phase) {
            case Connection::Phase::Reading:
                if (c.requestStarted) {
                    // Both limits run from the request's first byte. headTimeout applies until the
                    // head is in; requestTimeout covers head and body together.
                    const auto taken = now - c.requestStart;
                    if ((!c.headRead && taken > config_.headTimeout) ||
                        taken > config_.requestTimeout) {
                        ++counters_.timedOut;
                        if (config_.refused)
                            config_.refused(c.address, 408, "the request took too long to arrive");
                        answer(c, errorResponse(408, "the request took too long to arrive", true),
                               1, false);
                    }
                } else if (now - c.idleSince > config_.idleTimeout || stopping_) {
                    closeConnection(id);
                }
                break;
            case Connection::Phase::Writing:
                // Limits the whole answer and not the pause between two sends.
                if (now - c.writeSince > config_.requestTimeout) closeConnection(id);
                break;
            case Connection::Phase::Lingering:
                if (now > c.lingerUntil) closeConnection(id);
                break;
            // No limit here: a handler cannot be interrupted, so the connection waits for its
            // completion.
            case Connection::Phase::Busy:
                break;
        }
    }
    // Takes up accepting again after it was paused for lack of descriptors.
    if (!stopping_) watchListen(true);
}

bool HttpServer::drained() const {
    // Covers requests queued and with a worker. Connections still Reading or Lingering do not hold
    // up the stop.
    if (busy_ > 0) return false;
    for (const auto& [id, c] : connections_) {
        if (!c->closed && c->phase == Connection::Phase::Writing) return false;
    }
    return true;
}

void HttpServer::run() {
    // Set before the threads start; a worker that saw it false with an empty queue would leave at
    // once.
    running_ = true;
    listening_ = listenFd_ >= 0;
    for (int i = 0; i < config_.quickWorkers; ++i)
        threads_.emplace_back([this, i] { workerLoop(quick_, i); });
    // Heavy workers are numbered after the quick ones: with 4 quick and 2 heavy, 0 to 3 and then 4
    // to 5, so no two threads share a number.
    for (int i = 0; i < config_.heavyWorkers; ++i)
        threads_.emplace_back([this, i] { workerLoop(heavyQueue_, config_.quickWorkers + i); });

    epoll_event events[256];
    Clock::time_point lastSweep = Clock::now();
    Clock::time_point drainUntil{};
    bool draining = false;
    for (;;) {
        // Wakes at least every 100 ms, so timeouts and the drain are looked at even when nothing
        // happens. An interrupted wait returns -1 and the event loop below is skipped.
        const int n = epoll_wait(epollFd_, events, 256, 100);
        for (int i = 0; i < n; ++i) {
            const std::uint64_t id = events[i].data.u64;
            if (id == LISTEN_ID) {
                if (!stopping_) acceptAll();
                continue;
            }
            if (id == WAKE_ID) {
                takeCompletions();
                continue;
            }
            auto it = connections_.find(id);
            // An earlier event of the same batch may have closed it.
            if (it == connections_.end() || it->second->closed) continue;
            Connection& c = *it->second;
            const std::uint32_t e = events[i].events;
            if (e & EPOLLERR) {
                closeConnection(id);
                continue;
            }
            if (e & (EPOLLIN | EPOLLHUP)) {
                if (c.phase == Connection::Phase::Busy || c.phase == Connection::Phase::Writing) {
                    // Not reading now: only a hang-up is news.
                    if (e & EPOLLHUP) closeConnection(id);
                } else {
                    onReadable(c);
                }
            }
            if (!c.closed && (e & EPOLLOUT)) onWritable(c);
        }
        // No reference to a connection is held here, so this is where the marked ones can go.
        for (std::uint64_t id : closing_) connections_.erase(id);
        closing_.clear();
        if (stopping_ && !draining) {
            // No new connections; what is under way may finish.
            draining = true;
            drainUntil = Clock::now() + DRAIN;
            watchListen(false);
            // Closes idle connections right away instead of at the next regular sweep.
            sweep();
        }
        if (draining && (drained() || Clock::now() > drainUntil)) break;
        if (Clock::now() - lastSweep > std::chrono::milliseconds(250)) {
            lastSweep = Clock::now();
            sweep();
        }
    }

    {
        // running_ changes under both queue mutexes, because a worker that has tested it but is
        // not yet asleep would miss the notification and the join below would hang. Tasks still
        // queued are dropped.
        std::lock_guard<std::mutex> a(quick_.mutex);
        std::lock_guard<std::mutex> b(heavyQueue_.mutex);
        running_ = false;
        quick_.tasks.clear();
        heavyQueue_.tasks.clear();
    }
    quick_.ready.notify_all();
    heavyQueue_.ready.notify_all();
    // Waits for handlers still running, even past the drain limit; their results are no longer
    // sent.
    for (std::thread& t : threads_) t.join();
    threads_.clear();
    for (auto& [id, c] : connections_) {
        if (c->fd >= 0) ::close(c->fd);
    }
    connections_.clear();
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        listenFd_ = -1;
    }
}

}  // namespace tg::server
