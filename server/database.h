#pragma once

// One small interface over the two databases the server runs on: SQLite in
// a single file (the default) and PostgreSQL. Both take the same SQL with
// numbered parameters ($1, $2, ...) and the same schema migrations; every
// value reaches the database as a parameter, never inside the SQL text.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tg::server {

struct SqlParam {
    enum class Kind { Text, Integer, Real, Null } kind = Kind::Text;
    std::string text;
    std::int64_t integer = 0;
    double real = 0;

    SqlParam(std::string s) : text(std::move(s)) {}
    SqlParam(const char* s) : text(s) {}
    SqlParam(std::int64_t n) : kind(Kind::Integer), integer(n) {}
    SqlParam(int n) : kind(Kind::Integer), integer(n) {}
    SqlParam(double d) : kind(Kind::Real), real(d) {}
    // NULL for none.
    template <typename T>
    static SqlParam orNull(const std::optional<T>& value) {
        if (!value) {
            SqlParam p{""};
            p.kind = Kind::Null;
            return p;
        }
        return SqlParam(*value);
    }
};

// Every column as text (numbers with all their digits); none for NULL.
using SqlRow = std::vector<std::optional<std::string>>;

struct SqlResult {
    std::vector<SqlRow> rows;
    std::int64_t affected = 0;  // rows changed by an INSERT, UPDATE or DELETE
};

// A failed statement. What the caller may do about it depends on the kind.
class DatabaseError : public std::runtime_error {
public:
    enum class Kind {
        Unavailable,  // the connection is gone or cannot be made: a new one may work
        Conflict,     // a deadlock, a serialisation failure, a busy file: run it again
        InDoubt,      // the connection went during COMMIT: it may or may not have committed
        Failed,       // anything else: the statement is wrong or the database refuses it
    };
    DatabaseError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// One connection. Throws DatabaseError on a failure: statements outside a
// transaction are single statements, and a transaction not committed is
// rolled back, so nothing half-done stays.
class Database {
public:
    virtual ~Database() = default;
    virtual SqlResult run(const std::string& sql, const std::vector<SqlParam>& params = {}) = 0;
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual const char* kind() const = 0;
    // What a SELECT appends to lock the rows it reads until the end of the
    // transaction. SQLite's write transactions hold the whole file already.
    virtual const char* forUpdate() const = 0;
    // False once the connection is known to be lost.
    virtual bool usable() const = 0;
};

struct DatabaseOptions {
    // SQLite: a connection that never writes (the pool's readers).
    bool readOnly = false;
};

// "postgresql://..." or "postgres://..." for PostgreSQL, anything else a
// SQLite file path (made on first start, in WAL mode). Throws DatabaseError.
std::unique_ptr<Database> openDatabase(const std::string& where, DatabaseOptions options = {});
bool isPostgres(const std::string& where);

// Brings the schema to version `upTo` (the newest by default); returns the
// version it is at. Several servers may start at once on one database.
int migrate(Database& db, int upTo = 0);
int newestSchemaVersion();

// The transaction of one call: rolled back unless committed.
class Transaction {
public:
    explicit Transaction(Database& db) : db_(db) { db_.begin(); }
    ~Transaction() {
        if (!done_) {
            try {
                db_.rollback();
            } catch (...) {
            }
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit() {
        db_.commit();
        done_ = true;
    }

private:
    Database& db_;
    bool done_ = false;
};

}  // namespace tg::server
