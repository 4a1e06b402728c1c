#include "database_pool.h"

#include <algorithm>

namespace tg::server {

DatabasePool::DatabasePool(std::string where, int slots)
    : where_(std::move(where)), postgres_(isPostgres(where_)) {
    for (int i = 0; i < std::max(1, slots); ++i) {
        auto c = std::make_unique<Connection>();
        c->options.readOnly = !postgres_;
        readers_.push_back(std::move(c));
    }
    quickWriter_.options.durable = false;
}

DatabasePool::~DatabasePool() = default;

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
    std::lock_guard<std::mutex> lock(writerMutex_);
    runOn(writer_, unit);
}

void DatabasePool::writeQuickly(int slot, const Unit& unit) {
    if (postgres_) return runOn(*readers_.at(static_cast<std::size_t>(slot)), unit);
    std::lock_guard<std::mutex> lock(writerMutex_);
    runOn(quickWriter_, unit);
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
