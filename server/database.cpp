#include "database.h"

#include <cstdio>

#include "boards.h"
#include "database_local.h"

namespace tg::server {

// 17 significant digits bring a double back exactly when parsed again: 0.1 becomes
// 0.10000000000000001. Callers compare distances for equality after this trip, so fewer digits
// would break them. The longest result, such as -1.7976931348623157e+308, is 24 characters and
// fits the buffer.
std::string realText(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

bool isPostgres(const std::string& where) {
    return where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0;
}

std::unique_ptr<Database> openDatabase(const std::string& where, DatabaseOptions options) {
    if (isPostgres(where)) return openPostgres(where);
    return openSqlite(where, options);
}

namespace {

struct Migration {
    std::vector<const char*> statements;
    void (*then)(Database&) = nullptr;  // what SQL alone cannot do, after the statements
};

// Rate buckets are rebuilt by use in a minute: PostgreSQL keeps them out of
// its write-ahead log.
void createRateBuckets(Database& db) {
    const std::string unlogged = std::string(db.kind()) == "postgresql" ? "UNLOGGED " : "";
    db.run("CREATE " + unlogged +
           "TABLE rate_buckets (key TEXT PRIMARY KEY, tokens DOUBLE PRECISION NOT NULL, "
           "updated BIGINT NOT NULL)");
    db.run("CREATE INDEX rate_buckets_by_age ON rate_buckets (updated)");
}

// The bests again from the pulls, brought back to the stop, each with the
// pull that reached it first: none had a time to the stop or a day yet.
void bestsAtTheStop(Database& db) {
    db.run("DELETE FROM bests");
    db.run(
        "INSERT INTO bests (board, player, best, reached_at) SELECT p.board, p.player, "
        "p.distance, MIN(p.created) FROM pulls p JOIN (SELECT board, player, MAX(distance) AS best "
        "FROM pulls GROUP BY board, player) b ON p.board = b.board AND p.player = b.player AND "
        "p.distance = b.best GROUP BY p.board, p.player, p.distance");
    // For the while it takes: a pull looked for by its best, not a pass over all.
    db.run("CREATE INDEX pulls_for_bests ON pulls (board, player, distance, created)");
    db.run(
        "UPDATE bests SET pull = (SELECT MIN(p.ticket) FROM pulls p WHERE p.board = bests.board "
        "AND p.player = bests.player AND p.distance = bests.best AND p.created = "
        "bests.reached_at)");
    db.run("DROP INDEX pulls_for_bests");
    rebuildRankCounts(db);
}

void boardsFromPulls(Database& db) {
    // Each player's best of each board, reached first when reached twice.
    db.run(
        "INSERT INTO bests (board, player, best, reached_at) SELECT p.board, p.player, "
        "p.distance, MIN(p.created) FROM pulls p JOIN (SELECT board, player, MAX(distance) AS best "
        "FROM pulls GROUP BY board, player) b ON p.board = b.board AND p.player = b.player AND "
        "p.distance = b.best GROUP BY p.board, p.player, p.distance");
    rebuildRankCounts(db);
    // Only the boards over every pull read it (the query above the last
    // time); each pull stored paid for it.
    db.run("DROP INDEX pulls_by_board");
    createRateBuckets(db);
}

// Each entry is one schema version; a released entry is never changed, only
// followed by a new one.
const std::vector<Migration>& migrations() {
    static const std::vector<Migration> all = {
        {{
            "CREATE TABLE players (id TEXT PRIMARY KEY, token_hash TEXT NOT NULL, "
            "name TEXT NOT NULL, created BIGINT NOT NULL)",
            "CREATE TABLE tickets (id TEXT PRIMARY KEY, player TEXT NOT NULL REFERENCES "
            "players(id), seed BIGINT NOT NULL, expires BIGINT NOT NULL, used INTEGER NOT NULL)",
            "CREATE INDEX tickets_by_player ON tickets (player, expires)",
            "CREATE TABLE pulls (ticket TEXT PRIMARY KEY REFERENCES tickets(id), player TEXT "
            "NOT NULL REFERENCES players(id), board INTEGER NOT NULL, distance DOUBLE PRECISION "
            "NOT NULL, created BIGINT NOT NULL)",
            "CREATE INDEX pulls_by_board ON pulls (board, player, distance)",
        }},
        // Careers: the record each player's career holds and the log of its
        // steps, the pulls started and not yet sent, a token per device,
        // sign-in codes, offer-wall awards, and names unique by their key.
        {{
            "CREATE TABLE devices (id TEXT PRIMARY KEY, player TEXT NOT NULL REFERENCES "
            "players(id), token_hash TEXT NOT NULL, created BIGINT NOT NULL, revoked BIGINT)",
            "CREATE INDEX devices_by_player ON devices (player)",
            // Every player so far had one token: its first device, named after it.
            "INSERT INTO devices (id, player, token_hash, created) SELECT id, id, token_hash, "
            "created FROM players",
            "ALTER TABLE players ADD COLUMN name_key TEXT",
            "UPDATE players SET name_key = LOWER(TRIM(name))",
            // Names taken twice before the rule: the first keeps its key, the
            // others a key of their own (their name still shows as it was).
            // Looked up by an index: a pass over every player for each
            // player would take hours on a big board.
            "CREATE INDEX players_by_old_name ON players (name_key)",
            "UPDATE players SET name_key = name_key || '#' || id WHERE EXISTS (SELECT 1 FROM "
            "players AS earlier WHERE earlier.name_key = players.name_key AND (earlier.created < "
            "players.created OR (earlier.created = players.created AND earlier.id < players.id)))",
            "DROP INDEX players_by_old_name",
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
        }},
        // Boards read in O(log n): each player's best per board, and how
        // many players stand in each stretch of the board for the ranks.
        // A ticket is claimed while its pull is run again.
        {{
             "CREATE TABLE bests (board INTEGER NOT NULL, player TEXT NOT NULL REFERENCES "
             "players(id), best DOUBLE PRECISION NOT NULL, reached_at BIGINT NOT NULL, "
             "PRIMARY KEY (board, player))",
             "CREATE INDEX bests_by_distance ON bests (board, best DESC, reached_at, player)",
             "CREATE TABLE rank_counts (board INTEGER NOT NULL, width INTEGER NOT NULL, "
             "bucket BIGINT NOT NULL, players BIGINT NOT NULL, PRIMARY KEY (board, width, "
             "bucket))",
             "ALTER TABLE tickets ADD COLUMN claim TEXT",
             "ALTER TABLE tickets ADD COLUMN claimed_until BIGINT NOT NULL DEFAULT 0",
             "CREATE INDEX tickets_unspent ON tickets (expires) WHERE used = 0",
             // The starts no pull came for are looked for by their age.
             "CREATE INDEX pull_starts_by_age ON pull_starts (started)",
         },
         boardsFromPulls},
        // The day's track: a ticket keeps the day it was issued on, a pull
        // the day and seed of its track, its time to the hard stop, its
        // event, its set-up and inputs (public, to be raced as a ghost), the
        // pull it raced against and how many pulls beat it. A best keeps its
        // time to the stop (ties at 500 ft go to the quicker) and its pull;
        // each day has a board of its own.
        {{
             "ALTER TABLE tickets ADD COLUMN day BIGINT",
             "ALTER TABLE pulls ADD COLUMN day BIGINT",
             "ALTER TABLE pulls ADD COLUMN seed BIGINT",
             "ALTER TABLE pulls ADD COLUMN stop_seconds DOUBLE PRECISION",
             "ALTER TABLE pulls ADD COLUMN event INTEGER NOT NULL DEFAULT 0",
             "ALTER TABLE pulls ADD COLUMN record TEXT",
             "ALTER TABLE pulls ADD COLUMN against TEXT",
             "ALTER TABLE pulls ADD COLUMN beaten INTEGER NOT NULL DEFAULT 0",
             // Nothing passes the hard stop: what an older game ranked past
             // it was the last update's overshoot, and ties at 500 ft.
             "UPDATE pulls SET distance = 500 WHERE distance > 500",
             "ALTER TABLE bests ADD COLUMN stop_seconds DOUBLE PRECISION NOT NULL DEFAULT 1e9",
             "ALTER TABLE bests ADD COLUMN pull TEXT",
             "DROP INDEX bests_by_distance",
             "CREATE INDEX bests_by_result ON bests (board, best DESC, stop_seconds, reached_at, "
             "player)",
             "CREATE TABLE day_bests (board INTEGER NOT NULL, day BIGINT NOT NULL, player TEXT "
             "NOT NULL REFERENCES players(id), best DOUBLE PRECISION NOT NULL, stop_seconds "
             "DOUBLE PRECISION NOT NULL, pull TEXT NOT NULL, reached_at BIGINT NOT NULL, PRIMARY "
             "KEY (board, day, player))",
             "CREATE INDEX day_bests_by_result ON day_bests (board, day, best DESC, stop_seconds, "
             "reached_at, player)",
         },
         bestsAtTheStop},
    };
    return all;
}

// Several servers starting at once on one PostgreSQL take turns.
class MigrationLock {
public:
    explicit MigrationLock(Database& db) : db_(db) {
        if (std::string(db_.kind()) == "postgresql") {
            db_.run("SELECT pg_advisory_lock(7411)");
            held_ = true;
        }
    }
    ~MigrationLock() {
        if (!held_) return;
        try {
            db_.run("SELECT pg_advisory_unlock(7411)");
        } catch (...) {
        }
    }
    MigrationLock(const MigrationLock&) = delete;
    MigrationLock& operator=(const MigrationLock&) = delete;

private:
    Database& db_;
    bool held_ = false;
};

}  // namespace

int newestSchemaVersion() {
    return static_cast<int>(migrations().size());
}

int migrate(Database& db, int upTo) {
    const MigrationLock lock(db);
    db.run("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER PRIMARY KEY)");
    const int last = upTo > 0 && upTo < newestSchemaVersion() ? upTo : newestSchemaVersion();
    for (int version = 1; version <= last; ++version) {
        Transaction tx(db);
        if (!db.run("SELECT version FROM schema_version WHERE version = $1", {version})
                 .rows.empty())
            continue;
        db.run("INSERT INTO schema_version (version) VALUES ($1)", {version});
        const Migration& m = migrations()[static_cast<std::size_t>(version) - 1];
        for (const char* sql : m.statements) db.run(sql);
        if (m.then) m.then(db);
        tx.commit();
    }
    return last;
}

}  // namespace tg::server
