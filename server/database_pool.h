#pragma once

// The server's connections: one for each worker, so no request waits for
// another's statement. On PostgreSQL each worker reads and writes on its
// own; on SQLite each reads on its own (WAL lets readers run beside the
// writer) and writes go through the one writer a file allows: the writes
// that arrive while one transaction commits are done together in the next,
// each in a savepoint of its own, so a burst of them costs one commit and
// one flush to disk, and the flush does not hold up the next group.
//
// A unit of work is one transaction or one single statement. A lost
// connection is made again, at once and then no more often than every
// second, and a unit that failed on it before it could commit runs once
// more; one that may have committed is never run twice.

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "database.h"

namespace tg::server {

class DatabasePool {
public:
    using Unit = std::function<void(Database&)>;

    DatabasePool(std::string where, int slots);
    ~DatabasePool();
    DatabasePool(const DatabasePool&) = delete;
    DatabasePool& operator=(const DatabasePool&) = delete;

    int slots() const { return static_cast<int>(readers_.size()); }
    bool postgres() const { return postgres_; }

    // Throw DatabaseError: Unavailable while the database cannot be reached.
    void read(int slot, const Unit& unit);
    // Kept through a power cut once it returns.
    void write(int slot, const Unit& unit);
    // Writes a power cut may take back (rate buckets, a ticket's claim):
    // on SQLite a group of only these is not flushed to disk.
    void writeQuickly(int slot, const Unit& unit);

    // Whether the database answers a query now.
    bool reachable(int slot);

    // The longest wait between two attempts to connect again.
    static constexpr std::chrono::milliseconds MAX_BACKOFF{1000};

private:
    struct Pending;
    struct Connection {
        DatabaseOptions options;
        std::unique_ptr<Database> db;
        std::chrono::steady_clock::time_point retryAt{};
        std::chrono::milliseconds backoff{0};
    };

    Database& open(Connection& c);
    void runOn(Connection& c, const Unit& unit);
    void writeTogether(const Unit& unit, bool durable);
    void commitGroup(const std::vector<Pending*>& group);
    std::exception_ptr flushLog();

    std::string where_;
    bool postgres_;
    std::vector<std::unique_ptr<Connection>> readers_;  // PostgreSQL: the slot's only connection
    // SQLite: the writer, the writes waiting for the next group, and
    // whether a group is being committed.
    Connection writer_;
    std::mutex groupMutex_;
    std::vector<Pending*> waiting_;
    bool committing_ = false;
    std::mutex logMutex_;
    int logFd_ = -1;  // the write-ahead log, flushed after each durable group
    std::vector<int> oldLogFds_;
};

}  // namespace tg::server
