// PostgreSQL through libpq: every statement with parameters is prepared
// once per connection and then only executed, and each error is sorted into
// what the caller can do about it.
#include <libpq-fe.h>

#include <unordered_map>

#include "database.h"
#include "database_local.h"

namespace tg::server {

namespace {

// The built-in type numbers of the parameters' kinds; text is left for
// PostgreSQL to read as its column's type, as a value typed in would be.
constexpr Oid UNKNOWN_OID = 0;
constexpr Oid INT8_OID = 20;
constexpr Oid FLOAT8_OID = 701;

// libpq's messages run over several indented lines: one line for the log.
std::string oneLine(std::string text) {
    std::string out;
    bool space = false;
    for (char c : text) {
        if (c == '\n' || c == '\t' || c == ' ') {
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

bool startsWith(const char* text, const char* prefix) {
    if (text == nullptr) return false;
    for (; *prefix != '\0'; ++text, ++prefix) {
        if (*text != *prefix) return false;
    }
    return true;
}

class PostgresDatabase : public Database {
public:
    explicit PostgresDatabase(const std::string& url) : conn_(PQconnectdb(url.c_str())) {
        if (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK) {
            const std::string why = oneLine(conn_ ? PQerrorMessage(conn_) : "out of memory");
            PQfinish(conn_);
            conn_ = nullptr;
            throw DatabaseError(DatabaseError::Kind::Unavailable,
                                "cannot reach PostgreSQL: " + why);
        }
        // Its notices ("already exists, skipping") are not the server's log.
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
    }
    ~PostgresDatabase() override { PQfinish(conn_); }

    SqlResult run(const std::string& sql, const std::vector<SqlParam>& params = {}) override {
        if (params.empty()) return take(PQexec(conn_, sql.c_str()), false);
        std::vector<std::string> texts;
        std::vector<const char*> values;
        std::vector<Oid> types;
        texts.reserve(params.size());
        std::string key = sql;
        key += '\x1f';
        for (const SqlParam& p : params) {
            switch (p.kind) {
                case SqlParam::Kind::Text:
                    texts.push_back(p.text);
                    types.push_back(UNKNOWN_OID);
                    key += 't';
                    break;
                case SqlParam::Kind::Integer:
                    texts.push_back(std::to_string(p.integer));
                    types.push_back(INT8_OID);
                    key += 'i';
                    break;
                case SqlParam::Kind::Real:
                    texts.push_back(realText(p.real));
                    types.push_back(FLOAT8_OID);
                    key += 'r';
                    break;
                case SqlParam::Kind::Null:
                    texts.emplace_back();
                    types.push_back(UNKNOWN_OID);
                    key += 'n';
                    break;
            }
        }
        // A null pointer is libpq's NULL parameter.
        for (std::size_t i = 0; i < texts.size(); ++i)
            values.push_back(params[i].kind == SqlParam::Kind::Null ? nullptr : texts[i].c_str());
        auto it = prepared_.find(key);
        if (it == prepared_.end()) {
            const std::string name = "s" + std::to_string(prepared_.size());
            take(PQprepare(conn_, name.c_str(), sql.c_str(), static_cast<int>(types.size()),
                           types.data()),
                 false);
            it = prepared_.emplace(key, name).first;
        }
        return take(PQexecPrepared(conn_, it->second.c_str(), static_cast<int>(values.size()),
                                   values.data(), nullptr, nullptr, 0),
                    false);
    }
    void begin() override { run("BEGIN"); }
    void commit() override { take(PQexec(conn_, "COMMIT"), true); }
    void rollback() override {
        if (PQstatus(conn_) == CONNECTION_OK) run("ROLLBACK");
    }
    const char* kind() const override { return "postgresql"; }
    const char* forUpdate() const override { return " FOR UPDATE"; }
    bool usable() const override { return PQstatus(conn_) == CONNECTION_OK; }

private:
    // The result's rows, or the error it carries, thrown.
    SqlResult take(PGresult* r, bool committing) {
        const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            std::string why = r ? PQresultErrorMessage(r) : PQerrorMessage(conn_);
            if (why.empty()) why = PQerrorMessage(conn_);
            why = oneLine(why);
            const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
            PQclear(r);
            DatabaseError::Kind kind = DatabaseError::Kind::Failed;
            // No state: libpq's own error, the connection failed under it.
            // 08: connection exceptions; 57P: the server shuts down or is
            // starting.
            if (state == nullptr || PQstatus(conn_) != CONNECTION_OK || startsWith(state, "08") ||
                startsWith(state, "57P")) {
                kind = committing ? DatabaseError::Kind::InDoubt : DatabaseError::Kind::Unavailable;
            } else if (startsWith(state, "40001") || startsWith(state, "40P01")) {
                kind = DatabaseError::Kind::Conflict;
            }
            throw DatabaseError(kind, "PostgreSQL: " + why);
        }
        SqlResult result;
        const int rows = PQntuples(r), columns = PQnfields(r);
        result.rows.reserve(static_cast<std::size_t>(rows));
        for (int i = 0; i < rows; ++i) {
            SqlRow row;
            row.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                if (PQgetisnull(r, i, c))
                    row.emplace_back();
                else
                    row.emplace_back(std::string(PQgetvalue(r, i, c),
                                                 static_cast<std::size_t>(PQgetlength(r, i, c))));
            }
            result.rows.push_back(std::move(row));
        }
        const char* tuples = PQcmdTuples(r);
        result.affected = (tuples != nullptr && *tuples != '\0') ? std::atoll(tuples) : 0;
        PQclear(r);
        return result;
    }

    PGconn* conn_;
    std::unordered_map<std::string, std::string> prepared_;  // SQL and kinds: statement name
};

}  // namespace

std::unique_ptr<Database> openPostgres(const std::string& url) {
    return std::make_unique<PostgresDatabase>(url);
}

}  // namespace tg::server
