#include "database.h"

#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <pqxx/pqxx>
#include <stdexcept>

namespace tg::server {

namespace {

std::string realText(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

class SqliteDatabase : public Database {
public:
    explicit SqliteDatabase(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK) {
            const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw std::runtime_error("cannot open the database " + path + ": " + why);
        }
        sqlite3_busy_timeout(db_, 5000);
        run("PRAGMA journal_mode=WAL");
        run("PRAGMA synchronous=NORMAL");
        run("PRAGMA foreign_keys=ON");
    }
    ~SqliteDatabase() override {
        for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }

    SqlResult run(const std::string& sql, const std::vector<SqlParam>& params = {}) override {
        sqlite3_stmt* stmt = prepare(sql);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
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
                throw std::runtime_error("SQLite: " + why);
            }
            SqlRow row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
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
        return result;
    }
    void begin() override { run("BEGIN IMMEDIATE"); }
    void commit() override { run("COMMIT"); }
    void rollback() override { run("ROLLBACK"); }
    const char* kind() const override { return "sqlite"; }

private:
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
            throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db_));
        statements_.emplace(sql, stmt);
        return stmt;
    }

    sqlite3* db_ = nullptr;
    std::map<std::string, sqlite3_stmt*> statements_;
};

class PostgresDatabase : public Database {
public:
    explicit PostgresDatabase(const std::string& url) : connection_(url) {}

    SqlResult run(const std::string& sql, const std::vector<SqlParam>& params = {}) override {
        std::vector<std::string> texts;
        texts.reserve(params.size());
        for (const SqlParam& p : params) {
            switch (p.kind) {
                case SqlParam::Kind::Text:
                    texts.push_back(p.text);
                    break;
                case SqlParam::Kind::Integer:
                    texts.push_back(std::to_string(p.integer));
                    break;
                case SqlParam::Kind::Real:
                    texts.push_back(realText(p.real));
                    break;
                case SqlParam::Kind::Null:
                    texts.emplace_back();
                    break;
            }
        }
        // A null pointer is libpqxx's NULL parameter.
        std::vector<const char*> values;
        values.reserve(texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i)
            values.push_back(params[i].kind == SqlParam::Kind::Null ? nullptr : texts[i].c_str());
        pqxx::result r;
        if (work_) {
            r = work_->exec_params(sql, pqxx::prepare::make_dynamic_params(values));
        } else {
            pqxx::nontransaction once(connection_);
            r = once.exec_params(sql, pqxx::prepare::make_dynamic_params(values));
        }
        SqlResult result;
        for (const pqxx::row& row : r) {
            SqlRow out;
            for (const pqxx::field& f : row) {
                if (f.is_null())
                    out.emplace_back();
                else
                    out.emplace_back(std::string(f.c_str(), f.size()));
            }
            result.rows.push_back(std::move(out));
        }
        result.affected = static_cast<std::int64_t>(r.affected_rows());
        return result;
    }
    void begin() override { work_ = std::make_unique<pqxx::work>(connection_); }
    void commit() override {
        std::unique_ptr<pqxx::work> work = std::move(work_);
        if (work) work->commit();
    }
    void rollback() override {
        std::unique_ptr<pqxx::work> work = std::move(work_);
        if (work) work->abort();
    }
    const char* kind() const override { return "postgresql"; }

private:
    pqxx::connection connection_;
    std::unique_ptr<pqxx::work> work_;
};

// Each entry is one schema version; a released entry is never changed, only
// followed by a new one.
const std::vector<std::vector<const char*>>& migrations() {
    static const std::vector<std::vector<const char*>> all = {
        {
            "CREATE TABLE players (id TEXT PRIMARY KEY, token_hash TEXT NOT NULL, "
            "name TEXT NOT NULL, created BIGINT NOT NULL)",
            "CREATE TABLE tickets (id TEXT PRIMARY KEY, player TEXT NOT NULL REFERENCES "
            "players(id), seed BIGINT NOT NULL, expires BIGINT NOT NULL, used INTEGER NOT NULL)",
            "CREATE INDEX tickets_by_player ON tickets (player, expires)",
            "CREATE TABLE pulls (ticket TEXT PRIMARY KEY REFERENCES tickets(id), player TEXT "
            "NOT NULL REFERENCES players(id), board INTEGER NOT NULL, distance DOUBLE PRECISION "
            "NOT NULL, created BIGINT NOT NULL)",
            "CREATE INDEX pulls_by_board ON pulls (board, player, distance)",
        },
        // Careers: the record each player's career holds and the log of its
        // steps, the pulls started and not yet sent, a token per device,
        // sign-in codes, offer-wall awards, and names unique by their key.
        {
            "CREATE TABLE devices (id TEXT PRIMARY KEY, player TEXT NOT NULL REFERENCES "
            "players(id), token_hash TEXT NOT NULL, created BIGINT NOT NULL, revoked BIGINT)",
            "CREATE INDEX devices_by_player ON devices (player)",
            // Every player so far had one token: its first device, named after it.
            "INSERT INTO devices (id, player, token_hash, created) SELECT id, id, token_hash, "
            "created FROM players",
            "ALTER TABLE players ADD COLUMN name_key TEXT",
            // Names taken twice before the rule: the first keeps its key, the
            // others a key of their own (their name still shows as it was).
            "UPDATE players SET name_key = LOWER(TRIM(name)) || '#' || id WHERE EXISTS (SELECT 1 "
            "FROM players AS earlier WHERE LOWER(TRIM(earlier.name)) = LOWER(TRIM(players.name)) "
            "AND (earlier.created < players.created OR (earlier.created = players.created AND "
            "earlier.id < players.id)))",
            "UPDATE players SET name_key = LOWER(TRIM(name)) WHERE name_key IS NULL",
            "CREATE UNIQUE INDEX players_by_name ON players (name_key)",
            "CREATE TABLE careers (player TEXT PRIMARY KEY REFERENCES players(id), version "
            "BIGINT NOT NULL, record TEXT NOT NULL, entry TEXT, updated BIGINT NOT NULL)",
            "CREATE TABLE career_log (player TEXT NOT NULL REFERENCES players(id), version "
            "BIGINT NOT NULL, device TEXT NOT NULL, entry TEXT NOT NULL, kind TEXT NOT NULL, "
            "summary TEXT NOT NULL, points DOUBLE PRECISION NOT NULL, created BIGINT NOT NULL, "
            "PRIMARY KEY (player, version))",
            "CREATE UNIQUE INDEX career_log_by_entry ON career_log (player, device, entry)",
            "CREATE TABLE pull_starts (player TEXT NOT NULL REFERENCES players(id), ticket TEXT "
            "NOT NULL, setup TEXT NOT NULL, event TEXT, started BIGINT NOT NULL, PRIMARY KEY "
            "(player, ticket))",
            "CREATE TABLE signin_codes (code_hash TEXT PRIMARY KEY, player TEXT NOT NULL "
            "REFERENCES players(id), expires BIGINT NOT NULL, used INTEGER NOT NULL)",
            "CREATE TABLE awards (id TEXT PRIMARY KEY, player TEXT NOT NULL REFERENCES "
            "players(id), points DOUBLE PRECISION NOT NULL, created BIGINT NOT NULL)",
        },
        {
            // The day's track: a ticket keeps the day it was issued on, a
            // pull the day and seed of its track, its time to the hard stop,
            // its event, its set-up and inputs (public, to be raced as a
            // ghost), the pull it raced against and how many pulls beat it.
            "ALTER TABLE tickets ADD COLUMN day BIGINT",
            "ALTER TABLE pulls ADD COLUMN day BIGINT",
            "ALTER TABLE pulls ADD COLUMN seed BIGINT",
            "ALTER TABLE pulls ADD COLUMN stop_seconds DOUBLE PRECISION",
            "ALTER TABLE pulls ADD COLUMN event INTEGER NOT NULL DEFAULT 0",
            "ALTER TABLE pulls ADD COLUMN record TEXT",
            "ALTER TABLE pulls ADD COLUMN against TEXT",
            "ALTER TABLE pulls ADD COLUMN beaten INTEGER NOT NULL DEFAULT 0",
            "CREATE INDEX pulls_by_day ON pulls (board, day, player, distance)",
            // Nothing passes the hard stop: what an older game ranked past
            // it was the last update's overshoot, and ties at 500 ft.
            "UPDATE pulls SET distance = 500 WHERE distance > 500",
        },
    };
    return all;
}

}  // namespace

std::unique_ptr<Database> openDatabase(const std::string& where) {
    if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0)
        return std::make_unique<PostgresDatabase>(where);
    return std::make_unique<SqliteDatabase>(where);
}

int migrate(Database& db, int upTo) {
    db.run("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER PRIMARY KEY)");
    const int all = static_cast<int>(migrations().size());
    const int newest = upTo > 0 && upTo < all ? upTo : all;
    for (int version = 1; version <= newest; ++version) {
        Transaction tx(db);
        // Several servers may start at once on one PostgreSQL: the version
        // row is taken first, and a second taker fails and rolls back.
        if (!db.run("SELECT version FROM schema_version WHERE version = $1", {version})
                 .rows.empty())
            continue;
        db.run("INSERT INTO schema_version (version) VALUES ($1)", {version});
        for (const char* sql : migrations()[static_cast<std::size_t>(version) - 1]) db.run(sql);
        tx.commit();
    }
    return newest;
}

}  // namespace tg::server
