#pragma once

// tillgrove-server: players, pull tickets, submitted pulls checked by
// running them again, the boards, and each player's career, over HTTP with
// JSON bodies.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "answer.h"
#include "career_service.h"
#include "contract/online_rules.h"
#include "database_pool.h"
#include "http_server.h"
#include "rate_limit.h"

namespace tg::server {

struct ServerConfig {
    std::string host = "127.0.0.1";
    int port = 8787;  // 0: any free port (tests)
    std::int64_t ticketSeconds = static_cast<std::int64_t>(TICKET_LIFETIME_SECONDS);
    std::size_t maxBodyBytes = MAX_SUBMISSION_BYTES;
    // Requests a minute (tickets and pulls per player; every request per
    // address), as buckets that refill evenly.
    double playerPerMinute = 30;
    double addressPerMinute = 600;
    double stepsPerMinute = 600;  // career steps per player
    // Unspent tickets in time a player may hold: a seed is known before the
    // pull, and fetching ticket after ticket to pick a kind one must be slow.
    int maxOpenTickets = 5;
    // Behind a reverse proxy every request comes from the proxy: the
    // player's address is then the last one the proxy adds to X-Forwarded-For.
    bool behindProxy = false;
    // Registrations an hour from one address, and from one address block
    // (its /24 for IPv4, its /64 for IPv6).
    double registrationsPerHour = 10;
    double blockRegistrationsPerHour = 30;
    // Sign-in codes tried a minute from one address.
    double signinsPerMinute = 10;
    CareerConfig career;
    // Threads that run pulls again (0: one for each hardware thread), and
    // threads for every other request (0: half as many, at least four).
    int replayWorkers = 0;
    int quickWorkers = 0;
    // How long a request may take to arrive, and an idle connection stay.
    std::chrono::milliseconds headTimeout{10000};
    std::chrono::milliseconds requestTimeout{30000};
    std::chrono::milliseconds idleTimeout{60000};
    std::function<std::int64_t()> clock;          // Unix seconds; the wall clock when unset
    std::function<void(const std::string&)> log;  // standard error when unset
};

// The HMAC key from `path`, made (32 random bytes, mode 0600) when the file
// is missing. None, with a reason, when it cannot be read or made, or when
// others may read it.
std::optional<std::string> loadOrCreateKey(const std::string& path, std::string& error);
// A secret shared with another party (the offer wall's provider), from a
// file only its owner may read, at least 32 characters; none, with the
// reason, otherwise. Never made here: the other party must know it too.
std::optional<std::string> loadSecretFile(const std::string& path, std::string& error);

class PullServer {
public:
    // `database` as openDatabase takes it; its schema must be migrated.
    PullServer(ServerConfig config, const std::string& database, std::string key);
    ~PullServer();

    // Binds the listening socket; false, with the reason, when it cannot.
    bool bind(std::string& error);
    bool bind() {
        std::string error;
        return bind(error);
    }
    int port() const { return http_.port(); }
    // Serves until stop(); call after bind().
    void run();
    // From any thread, and from a signal handler.
    void stop();

    // Pulls run again since the start (duplicates of a ticket run none).
    std::uint64_t replays() const { return replays_; }
    const HttpServer::Counters& connectionCounters() const { return http_.counters(); }

private:
    using Player = CareerPlayer;
    // One rate bucket a request is counted in, and what it is told when the
    // bucket is empty.
    struct Limit {
        std::string key;
        double perMinute = 0;
        double burst = 0;  // at once; perMinute when 0
        std::string refusal;
    };
    using Limits = std::vector<Limit>;

    HttpResponse handle(int worker, const HttpRequest& req);
    Answer route(int worker, const HttpRequest& req);
    std::int64_t now() const;
    std::int64_t nowMs() const;
    void log(const std::string& line) const;
    Limit addressLimit(const std::string& address) const;
    Limit playerLimit(const std::string& player) const;
    // A refusal when this process's own buckets are empty already.
    std::optional<Answer> refusedHere(const Limits& limits);
    // Takes from the database's buckets inside the caller's unit; a refusal
    // (and nothing taken after the empty one) when one is empty.
    std::optional<Answer> takeBuckets(Database& db, const Limits& limits);
    void tookBuckets(const Limits& limits);
    // Both, in a write of their own.
    std::optional<Answer> admit(int worker, const Limits& limits);
    void tidy(int worker);
    std::string address(const HttpRequest& req) const;
    // The player and device of "Bearer PLAYER:TOKEN"; none, with the reason.
    std::optional<Player> authenticate(int worker, const std::string& header, std::string& why);
    Answer health(int worker);
    Answer registerPlayer(int worker, const std::string& body, const std::string& address);
    Answer renamePlayer(int worker, const Player& player, const std::string& body);
    Answer issueTicket(int worker, const Player& player, const Limits& limits);
    Answer submitPull(int worker, const Player& player, const std::string& body,
                      const std::string& address, const Limits& limits,
                      std::optional<std::int64_t> base);
    Answer board(int worker, int board, const std::string& player);
    Answer pull(int worker, const std::string& id);
    // A career call in a durable write of its own.
    Answer inCareer(int worker, const std::function<Answer(Database&)>& call);

    ServerConfig config_;
    std::string key_;
    HttpServer http_;
    DatabasePool pool_;
    LocalBuckets localBuckets_;
    std::unique_ptr<CareerService> careers_;
    std::atomic<std::int64_t> nextTidyMs_{0};
    std::atomic<std::uint64_t> replays_{0};
};

}  // namespace tg::server
