// SQLite: one file in WAL mode, so readers on their own connections never
// wait for the writer.
#include <sqlite3.h>

#include <cstdio>
#include <unordered_map>

#include "database.h"
#include "database_local.h"

namespace tg::server {

namespace {

class SqliteDatabase : public Database {
public:
    SqliteDatabase(const std::string& path, DatabaseOptions options) {
        // Each connection is used by one thread at a time: the pool sees to it.
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            db_ = nullptr;
            throw DatabaseError(DatabaseError::Kind::Failed,
                                "cannot open the database " + path + ": " + why);
        }
        // Other processes on the same file (a second server, a backup) wait
        // this long; within one process the pool keeps writers in line.
        sqlite3_busy_timeout(db_, 5000);
        try {
            run("PRAGMA journal_mode=WAL");
            // Commits are not flushed here: the pool flushes the log after
            // each group that must survive a power cut, outside the write
            // lock. Checkpoints still flush before they copy.
            run("PRAGMA synchronous=NORMAL");
            run("PRAGMA foreign_keys=ON");
            // Sorts, statement journals and transient indices in memory: a
            // temporary file is unlinked only after it is opened, so a kill
            // between the two left one behind in TMPDIR.
            run("PRAGMA temp_store=MEMORY");
            if (options.readOnly) run("PRAGMA query_only=ON");
        } catch (...) {
            finalizeAll();
            throw;
        }
    }
    ~SqliteDatabase() override { finalizeAll(); }

    SqlResult run(const std::string& sql, const std::vector<SqlParam>& params = {}) override {
        sqlite3_stmt* stmt = prepare(sql);
        for (std::size_t i = 0; i < params.size(); ++i) {
            const int at = static_cast<int>(i) + 1;
            const SqlParam& p = params[i];
            switch (p.kind) {
                case SqlParam::Kind::Text:
                    sqlite3_bind_text(stmt, at, p.text.data(), static_cast<int>(p.text.size()),
                                      SQLITE_TRANSIENT);
                    break;
                case SqlParam::Kind::Integer:
                    sqlite3_bind_int64(stmt, at, p.integer);
                    break;
                case SqlParam::Kind::Real:
                    sqlite3_bind_double(stmt, at, p.real);
                    break;
                case SqlParam::Kind::Null:
                    sqlite3_bind_null(stmt, at);
                    break;
            }
        }
        SqlResult result;
        for (;;) {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                const std::string why = sqlite3_errmsg(db_);
                sqlite3_reset(stmt);
                sqlite3_clear_bindings(stmt);
                const int primary = rc & 0xff;
                throw DatabaseError(primary == SQLITE_BUSY || primary == SQLITE_LOCKED
                                        ? DatabaseError::Kind::Conflict
                                        : DatabaseError::Kind::Failed,
                                    "SQLite: " + why);
            }
            SqlRow row;
            const int columns = sqlite3_column_count(stmt);
            row.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                    case SQLITE_NULL:
                        row.emplace_back();
                        break;
                    case SQLITE_FLOAT:
                        row.emplace_back(realText(sqlite3_column_double(stmt, c)));
                        break;
                    default: {
                        const auto* text = sqlite3_column_text(stmt, c);
                        row.emplace_back(
                            std::string(reinterpret_cast<const char*>(text),
                                        static_cast<std::size_t>(sqlite3_column_bytes(stmt, c))));
                    }
                }
            }
            result.rows.push_back(std::move(row));
        }
        result.affected = sqlite3_changes(db_);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return result;
    }
    // IMMEDIATE: the write lock is taken at the start, so a transaction that
    // read first never fails later for want of it.
    void begin() override { run("BEGIN IMMEDIATE"); }
    void commit() override { run("COMMIT"); }
    void rollback() override {
        if (!sqlite3_get_autocommit(db_)) run("ROLLBACK");
    }
    const char* kind() const override { return "sqlite"; }
    const char* forUpdate() const override { return ""; }
    bool usable() const override { return true; }

private:
    void finalizeAll() {
        for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
        statements_.clear();
        sqlite3_close(db_);
        db_ = nullptr;
    }
    // $N becomes ?N: SQLite's spelling of a numbered parameter.
    static std::string sqliteSql(const std::string& sql) {
        std::string out = sql;
        for (char& c : out) {
            if (c == '$') c = '?';
        }
        return out;
    }
    sqlite3_stmt* prepare(const std::string& sql) {
        auto it = statements_.find(sql);
        if (it != statements_.end()) return it->second;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sqliteSql(sql).c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            throw DatabaseError(DatabaseError::Kind::Failed,
                                std::string("SQLite: ") + sqlite3_errmsg(db_));
        statements_.emplace(sql, stmt);
        return stmt;
    }

    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace

std::unique_ptr<Database> openSqlite(const std::string& path, DatabaseOptions options) {
    return std::make_unique<SqliteDatabase>(path, options);
}

}  // namespace tg::server
