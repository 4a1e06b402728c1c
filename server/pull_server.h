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

#include "database.h"

namespace httplib {
class Server;
struct Request;
}  // namespace httplib

namespace tg::server {

struct ServerConfig {
    std::string host = "127.0.0.1";
    int port = 8787;  // 0: any free port (tests)
    std::int64_t ticketSeconds = 600;
    std::size_t maxBodyBytes = 64 * 1024;
    // Requests a minute (tickets and pulls per player; every request per
    // address), as buckets that refill evenly.
    double playerPerMinute = 30;
    double addressPerMinute = 600;
    // Unspent tickets in time a player may hold: a seed is known before the
    // pull, and fetching ticket after ticket to pick a kind one must be slow.
    int maxOpenTickets = 5;
    // Behind a reverse proxy every request comes from the proxy: the
    // player's address is then the last one the proxy adds to X-Forwarded-For.
    bool behindProxy = false;
    std::function<std::int64_t()> clock;          // Unix seconds; the wall clock when unset
    std::function<void(const std::string&)> log;  // standard error when unset
};

// The HMAC key from `path`, made (32 random bytes, mode 0600) when the file
// is missing. None, with a reason, when it cannot be read or made, or when
// others may read it.
std::optional<std::string> loadOrCreateKey(const std::string& path, std::string& error);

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
    struct Answer {
        int status = 200;
        std::string body;
    };
    struct Player {
        std::string id, name;
    };

    void routes();
    std::int64_t now() const;
    void log(const std::string& line) const;
    bool allow(const std::string& key, double perMinute);
    std::string address(const httplib::Request& req) const;
    std::optional<Player> authenticate(const std::string& header);
    Answer registerPlayer(const std::string& body);
    Answer renamePlayer(const Player& player, const std::string& body);
    Answer issueTicket(const Player& player);
    Answer submitPull(const Player& player, const std::string& body, const std::string& address);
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
};

}  // namespace tg::server
