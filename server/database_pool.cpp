#include "database_pool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tg::server {

struct DatabasePool::Pending {
    const Unit* unit = nullptr;
    bool durable = true;
    std::exception_ptr error;
    bool done = false;
    std::condition_variable wake;  // its group is done, or it is to commit the next
};

namespace {

// A unit's view of its group's transaction: the transactions it makes are
// savepoints inside it.
class InGroup : public Database {
public:
    explicit InGroup(Database& db) : db_(db) {}
    SqlResult run(const std::string& sql, const std::vector<SqlParam>& params = {}) override {
        return db_.run(sql, params);
    }
    void begin() override { db_.run("SAVEPOINT unit_transaction"); }
    void commit() override { db_.run("RELEASE unit_transaction"); }
    void rollback() override {
        db_.run("ROLLBACK TO unit_transaction");
        db_.run("RELEASE unit_transaction");
    }
    const char* kind() const override { return db_.kind(); }
    const char* forUpdate() const override { return db_.forUpdate(); }
    bool usable() const override { return db_.usable(); }

private:
    Database& db_;
};

}  // namespace

DatabasePool::DatabasePool(std::string where, int slots)
    : where_(std::move(where)), postgres_(isPostgres(where_)) {
    for (int i = 0; i < std::max(1, slots); ++i) {
        auto c = std::make_unique<Connection>();
        c->options.readOnly = !postgres_;
        readers_.push_back(std::move(c));
    }
}

DatabasePool::~DatabasePool() {
    if (logFd_ >= 0) ::close(logFd_);
    for (int fd : oldLogFds_) ::close(fd);
}

Database& DatabasePool::open(Connection& c) {
    if (c.db && c.db->usable()) return *c.db;
    c.db.reset();
    const auto now = std::chrono::steady_clock::now();
    if (now < c.retryAt)
        throw DatabaseError(DatabaseError::Kind::Unavailable, "the database cannot be reached");
    try {
        c.db = openDatabase(where_, c.options);
        c.backoff = std::chrono::milliseconds{0};
        return *c.db;
    } catch (const DatabaseError&) {
        c.backoff = std::clamp(c.backoff * 2, std::chrono::milliseconds{50}, MAX_BACKOFF);
        c.retryAt = now + c.backoff;
        throw;
    }
}

void DatabasePool::runOn(Connection& c, const Unit& unit) {
    for (int attempt = 0;; ++attempt) {
        Database& db = open(c);
        try {
            unit(db);
            return;
        } catch (const DatabaseError& e) {
            const DatabaseError::Kind kind = e.kind();
            if (kind == DatabaseError::Kind::Unavailable || kind == DatabaseError::Kind::InDoubt ||
                !db.usable()) {
                c.db.reset();  // the next open() connects again at once
            }
            const bool again = attempt == 0 && (kind == DatabaseError::Kind::Unavailable ||
                                                kind == DatabaseError::Kind::Conflict);
            if (!again) throw;
        }
    }
}

void DatabasePool::read(int slot, const Unit& unit) {
    runOn(*readers_.at(static_cast<std::size_t>(slot)), unit);
}

void DatabasePool::write(int slot, const Unit& unit) {
    if (postgres_) return runOn(*readers_.at(static_cast<std::size_t>(slot)), unit);
    writeTogether(unit, true);
}

void DatabasePool::writeQuickly(int slot, const Unit& unit) {
    if (postgres_) return runOn(*readers_.at(static_cast<std::size_t>(slot)), unit);
    writeTogether(unit, false);
}

void DatabasePool::writeTogether(const Unit& unit, bool durable) {
    Pending me;
    me.unit = &unit;
    me.durable = durable;
    std::unique_lock<std::mutex> lock(groupMutex_);
    waiting_.push_back(&me);
    while (!me.done) {
        // Waiting while a group commits, or while its own group's log is
        // flushed (it is no longer among the waiting then).
        if (committing_ || waiting_.empty() || waiting_.front() != &me) {
            me.wake.wait(lock);
            continue;
        }
        // No group is being committed: this thread commits the waiting ones.
        committing_ = true;
        std::vector<Pending*> group;
        group.swap(waiting_);
        lock.unlock();
        commitGroup(group);
        lock.lock();
        // The next group may start while this one's log goes to disk.
        committing_ = false;
        if (!waiting_.empty()) waiting_.front()->wake.notify_one();
        // A writer marked done may return at once: its entry is never
        // touched after.
        std::vector<Pending*> flushed;
        for (Pending* p : group) {
            if (p->durable && !p->error) flushed.push_back(p);
        }
        for (Pending* p : group) {
            if (p->durable && !p->error) continue;
            p->done = true;
            if (p != &me) p->wake.notify_one();
        }
        if (flushed.empty()) continue;
        lock.unlock();
        const std::exception_ptr failed = flushLog();
        lock.lock();
        for (Pending* p : flushed) {
            p->error = failed;
            p->done = true;
            if (p != &me) p->wake.notify_one();
        }
    }
    if (me.error) std::rethrow_exception(me.error);
}

void DatabasePool::commitGroup(const std::vector<Pending*>& group) {
    auto failAll = [&](std::exception_ptr e) {
        for (Pending* p : group) {
            if (!p->error) p->error = e;
        }
    };
    Database* db = nullptr;
    try {
        db = &open(writer_);
        db->run("BEGIN IMMEDIATE");
    } catch (...) {
        failAll(std::current_exception());
        return;
    }
    InGroup view(*db);
    try {
        for (Pending* p : group) {
            db->run("SAVEPOINT unit");
            try {
                (*p->unit)(view);
            } catch (...) {
                p->error = std::current_exception();
                // Throws when the failure ended the whole transaction.
                db->run("ROLLBACK TO unit");
            }
            db->run("RELEASE unit");
        }
        db->run("COMMIT");
    } catch (...) {
        // Nothing of the group is kept, and each of its writers hears so.
        failAll(std::current_exception());
        try {
            db->rollback();
        } catch (...) {
        }
    }
}

std::exception_ptr DatabasePool::flushLog() {
    // SQLite's own flush at each commit (synchronous=FULL) would hold the
    // write lock meanwhile: the log's descriptor here is flushed instead,
    // after the commit and without the lock, which keeps the same promise.
    // Flushes of several groups may overlap; the file system joins them.
    const std::string path = where_ + "-wal";
    int fd = -1;
    {
        std::lock_guard<std::mutex> lock(logMutex_);
        struct stat now {
        }, held{};
        // A log made anew (another process checkpointed and removed it)
        // is opened again; the old descriptor stays open for flushes
        // still under way and goes with the pool.
        if (logFd_ >= 0 && (::stat(path.c_str(), &now) != 0 || ::fstat(logFd_, &held) != 0 ||
                            now.st_ino != held.st_ino)) {
            oldLogFds_.push_back(logFd_);
            logFd_ = -1;
        }
        if (logFd_ < 0) logFd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        fd = logFd_;
    }
    if (fd >= 0 && ::fdatasync(fd) == 0) return nullptr;
    return std::make_exception_ptr(DatabaseError(
        DatabaseError::Kind::Failed, "cannot flush " + path + " to disk: " + std::strerror(errno)));
}

bool DatabasePool::reachable(int slot) {
    try {
        read(slot, [](Database& db) { db.run("SELECT 1"); });
        return true;
    } catch (const DatabaseError&) {
        return false;
    }
}

}  // namespace tg::server
