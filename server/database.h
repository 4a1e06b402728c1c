#pragma once

// One small interface over the two databases the server runs on: SQLite in
// a single file (the default) and PostgreSQL. Both take the same SQL with
// numbered parameters ($1, $2, ...) and the same schema migrations; every
// value reaches the database as a parameter, never inside the SQL text.

#include <cstdint>
#include <memory>
#include <optional>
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

// Throws std::runtime_error on a database failure: the request fails with
// 500 and nothing half-done stays (statements outside a transaction are
// single statements; a transaction is rolled back).
class Database {
public:
    virtual ~Database() = default;
    virtual SqlResult run(const std::string& sql, const std::vector<SqlParam>& params = {}) = 0;
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual const char* kind() const = 0;
};

// "postgresql://..." or "postgres://..." for PostgreSQL, anything else a
// SQLite file path (made on first start, in WAL mode).
std::unique_ptr<Database> openDatabase(const std::string& where);

// Brings the schema to the newest version, or to `upTo` (a test of an old
// database); returns the version it is at.
int migrate(Database& db, int upTo = 0);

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
    void commit() {
        db_.commit();
        done_ = true;
    }

private:
    Database& db_;
    bool done_ = false;
};

}  // namespace tg::server
