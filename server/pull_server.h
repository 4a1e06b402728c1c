#pragma once

// tillgrove-server: players, pull tickets, submitted pulls checked by
// running them again, and the boards, over HTTP with JSON bodies.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "answer.h"
#include "career_service.h"
#include "contract/online_rules.h"
#include "database.h"

namespace httplib {
class Server;
struct Request;
}  // namespace httplib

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
    PullServer(ServerConfig config, std::unique_ptr<Database> db, std::string key);
    ~PullServer();

    // Binds the listening socket; false when it cannot.
    bool bind();
    int port() const { return port_; }
    // Serves until stop(); call after bind().
    void run();
    void stop();

private:
    struct Bucket {
        double tokens = 0;
        std::int64_t updatedMs = 0;
    };
    using Player = CareerPlayer;

    void routes();
    std::int64_t now() const;
    void log(const std::string& line) const;
    // One of `perMinute` requests a minute, up to `burst` at once (perMinute by default).
    bool allow(const std::string& key, double perMinute, double burst = 0);
    std::string address(const httplib::Request& req) const;
    // The player and device of "Bearer PLAYER:TOKEN"; none, with the reason.
    std::optional<Player> authenticate(const std::string& header, std::string& why);
    Answer registerPlayer(const std::string& body, const std::string& address);
    Answer renamePlayer(const Player& player, const std::string& body);
    Answer issueTicket(const Player& player);
    Answer submitPull(const Player& player, const std::string& body, const std::string& address,
                      std::optional<std::int64_t> base);
    Answer board(int board, const std::string& player);
    Answer pull(const std::string& id);

    // A player's best pull on a board, of one day or of all time: furthest
    // first, and at the hard stop the quickest there.
    struct Best {
        std::string pull, name;
        double distance = 0;
        std::optional<double> stopSeconds;
        bool raceable = false;  // kept whole: it can be raced as a ghost
    };
    std::vector<Best> topPulls(int board, std::optional<std::int64_t> day);
    std::optional<Best> bestOf(int board, std::optional<std::int64_t> day,
                               const std::string& player);
    // One more than the players whose best is better than this one.
    int rankOf(int board, std::optional<std::int64_t> day, double distance,
               std::optional<double> stopSeconds);

    ServerConfig config_;
    std::unique_ptr<Database> db_;
    std::mutex dbMutex_;  // one connection, one statement at a time
    std::string key_;
    std::unique_ptr<httplib::Server> http_;
    int port_ = 0;
    std::mutex bucketMutex_;
    std::map<std::string, Bucket> buckets_;
    std::unique_ptr<CareerService> careers_;
};

}  // namespace tg::server
