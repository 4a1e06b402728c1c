#include "pull_server.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <thread>

#include "boards.h"
#include "crypto.h"
#include "data/json.h"
#include "headless/pull_replay.h"
#include "setup_check.h"

namespace tg::server {

namespace {

inline constexpr std::size_t KEY_BYTES = 32;
inline constexpr std::size_t ID_BYTES = 16;
inline constexpr std::size_t TOKEN_BYTES = 32;
inline constexpr std::size_t MAX_NAME = 20;
inline constexpr int BOARD_COUNT = 3;  // Hot Farm, Super Farm, Super Stock
inline constexpr int TOP_ROWS = 10;
// A ticket is held this long while its pull runs again; a server killed
// halfway leaves it claimed no longer than this.
inline constexpr std::int64_t CLAIM_SECONDS = 10;
inline constexpr std::int64_t TIDY_EVERY_MS = 60000;

std::string errorBody(const std::string& reason) {
    return "{\"error\":" + jsonString(reason) + "}";
}

bool validName(const std::string& name) {
    if (name.empty() || name.size() > MAX_NAME) return false;
    bool visible = false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '_' || c == '.';
        if (!ok) return false;
        visible = visible || c != ' ';
    }
    return visible;
}

// The "name" of a body {"name":"..."}, or none.
std::optional<std::string> nameFromBody(const std::string& body) {
    std::string error;
    std::optional<Value> v = parseJson(body, error);
    if (!v || !v->isTable() || !v->get("name").isString()) return std::nullopt;
    return v->get("name").asString();
}

double number(const std::optional<std::string>& text) {
    return text ? std::strtod(text->c_str(), nullptr) : 0;
}

std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(sep, start);
        out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

std::optional<std::int64_t> wholeNumber(const std::string& text) {
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::int64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

int hardwareThreads() {
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

HttpServerConfig httpConfig(const ServerConfig& config) {
    HttpServerConfig http;
    http.heavyWorkers = config.replayWorkers > 0 ? config.replayWorkers : hardwareThreads();
    http.quickWorkers =
        config.quickWorkers > 0 ? config.quickWorkers : std::max(4, hardwareThreads() / 2);
    http.limits.bodyBytes = config.maxBodyBytes;
    http.headTimeout = config.headTimeout;
    http.requestTimeout = config.requestTimeout;
    http.idleTimeout = config.idleTimeout;
    http.refused = [log = config.log](const std::string& address, int status,
                                      const std::string& reason) {
        const std::string line =
            "refused a request from " + address + " (" + std::to_string(status) + "): " + reason;
        if (log) {
            log(line);
        } else {
            const std::string whole = line + "\n";
            [[maybe_unused]] const ssize_t n = ::write(2, whole.data(), whole.size());
        }
    };
    return http;
}

const char* const NAME_RULE =
    "a name is 1 to 20 letters, digits, spaces, '-', '_' or '.', and not only spaces";

}  // namespace

std::optional<std::string> loadOrCreateKey(const std::string& path, std::string& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        const std::optional<std::string> key = randomHex(KEY_BYTES);
        if (!key) {
            error = "no random bytes for a key";
            return std::nullopt;
        }
        // Written whole under a name of its own and then linked into place,
        // so servers starting together agree on one key and none reads half.
        const std::string scratch = path + ".new." + std::to_string(::getpid());
        const int out = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out < 0) {
            error = "cannot make the key file " + path;
            return std::nullopt;
        }
        const bool written =
            ::write(out, key->data(), key->size()) == static_cast<ssize_t>(key->size()) &&
            ::fsync(out) == 0;
        ::close(out);
        const bool linked = written && ::link(scratch.c_str(), path.c_str()) == 0;
        const int linkError = errno;
        ::unlink(scratch.c_str());
        if (linked) return key;
        if (!written || linkError != EEXIST) {
            error = "cannot write the key file " + path;
            return std::nullopt;
        }
        // Another server made it first: its key is the one.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) {
        error = "cannot read the key file " + path;
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || (st.st_mode & 077) != 0) {
        ::close(fd);
        error = "the key file " + path + " may be read by others: chmod 600 it";
        return std::nullopt;
    }
    std::string key(256, '\0');
    const ssize_t n = ::read(fd, key.data(), key.size());
    ::close(fd);
    if (n < static_cast<ssize_t>(KEY_BYTES)) {
        error = "the key file " + path + " holds too short a key";
        return std::nullopt;
    }
    key.resize(static_cast<std::size_t>(n));
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
    return key;
}

PullServer::PullServer(ServerConfig config, const std::string& database, std::string key)
    : config_(std::move(config)),
      key_(std::move(key)),
      http_(
          httpConfig(config_),
          [this](int worker, const HttpRequest& req) { return handle(worker, req); },
          [](const HttpRequest& req) { return req.method == "POST" && req.path == "/v1/pulls"; }),
      pool_(database, http_.workers()) {}

PullServer::~PullServer() {
    stop();
}

std::int64_t PullServer::now() const {
    if (config_.clock) return config_.clock();
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::int64_t PullServer::nowMs() const {
    // The database's buckets are shared by servers on several machines:
    // they count in wall-clock time.
    if (config_.clock) return config_.clock() * 1000;
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void PullServer::log(const std::string& line) const {
    if (config_.log) {
        config_.log(line);
        return;
    }
    // One write a line: lines from several workers never mix.
    const std::string whole = line + "\n";
    [[maybe_unused]] const ssize_t n = ::write(2, whole.data(), whole.size());
}

bool PullServer::bind(std::string& error) {
    return http_.listen(config_.host, config_.port, error);
}

void PullServer::run() {
    http_.run();
}

void PullServer::stop() {
    http_.stop();
}

std::string PullServer::address(const HttpRequest& req) const {
    if (!config_.behindProxy) return req.remoteAddress;
    const std::string forwarded = req.header("x-forwarded-for");
    if (forwarded.empty()) return req.remoteAddress;
    std::string last = forwarded.substr(forwarded.rfind(',') + 1);
    while (!last.empty() && last.front() == ' ') last.erase(0, 1);
    while (!last.empty() && last.back() == ' ') last.pop_back();
    return last.empty() ? req.remoteAddress : last;
}

PullServer::Answer PullServer::tooMany(const char* from) {
    return {429,
            errorBody(std::string("too many requests from this ") + from + "; try again later"),
            "60"};
}

std::optional<PullServer::Answer> PullServer::refusedHere(const Buckets& b) {
    const std::int64_t ms = nowMs();
    if (!localBuckets_.holds("address " + b.address, config_.addressPerMinute, ms))
        return tooMany("address");
    if (!b.player.empty() &&
        !localBuckets_.holds("player " + b.player, config_.playerPerMinute, ms))
        return tooMany("player");
    return std::nullopt;
}

std::optional<PullServer::Answer> PullServer::takeBuckets(Database& db, const Buckets& b) {
    const std::int64_t ms = nowMs();
    if (!takeFromBucket(db, "address " + b.address, config_.addressPerMinute, ms))
        return tooMany("address");
    if (!b.player.empty() && !takeFromBucket(db, "player " + b.player, config_.playerPerMinute, ms))
        return tooMany("player");
    return std::nullopt;
}

void PullServer::tookBuckets(const Buckets& b) {
    localBuckets_.take("address " + b.address);
    if (!b.player.empty()) localBuckets_.take("player " + b.player);
}

std::optional<PullServer::Answer> PullServer::admit(int worker, const Buckets& b) {
    if (std::optional<Answer> refused = refusedHere(b)) return refused;
    std::optional<Answer> refused;
    pool_.writeQuickly(worker, [&](Database& db) { refused = takeBuckets(db, b); });
    if (!refused) tookBuckets(b);
    return refused;
}

void PullServer::tidy(int worker) {
    const std::int64_t ms = nowMs();
    std::int64_t due = nextTidyMs_.load();
    if (ms < due || !nextTidyMs_.compare_exchange_strong(due, ms + TIDY_EVERY_MS)) return;
    const std::int64_t at = ms / 1000;
    try {
        pool_.writeQuickly(worker, [&](Database& db) {
            forgetFullBuckets(db, ms);
            // Tickets that ran out unused an hour ago, with no claim on them.
            db.run("DELETE FROM tickets WHERE used = 0 AND expires < $1 AND claimed_until < $2",
                   {at - 3600, at});
        });
    } catch (const DatabaseError& e) {
        // Tried again in a minute; the request that came by is not refused for it.
        log(std::string("could not tidy the database: ") + e.what());
    }
}

std::optional<PullServer::Player> PullServer::authenticate(int worker, const std::string& header) {
    const std::string prefix = "Bearer ";
    if (header.rfind(prefix, 0) != 0) return std::nullopt;
    const std::string credentials = header.substr(prefix.size());
    const std::size_t colon = credentials.find(':');
    if (colon == std::string::npos) return std::nullopt;
    const std::string id = credentials.substr(0, colon);
    const std::string hash = sha256Hex(credentials.substr(colon + 1));
    SqlResult r;
    pool_.read(worker, [&](Database& db) {
        r = db.run("SELECT token_hash, name FROM players WHERE id = $1", {id});
    });
    // Compared in full even for an unknown player, so the time says nothing.
    const std::string stored = r.rows.empty() ? std::string(hash.size(), '0') : *r.rows[0][0];
    if (!constantTimeEqual(hash, stored) || r.rows.empty()) return std::nullopt;
    return Player{id, r.rows[0][1].value_or("")};
}

PullServer::Answer PullServer::health(int worker) {
    if (pool_.reachable(worker)) return {200, "{\"ok\":true}"};
    return {503, "{\"ok\":false,\"error\":\"the database cannot be reached\"}", "1"};
}

PullServer::Answer PullServer::registerPlayer(int worker, const std::string& body) {
    const std::optional<std::string> name = nameFromBody(body);
    if (!name || !validName(*name)) return {400, errorBody(NAME_RULE)};
    const std::optional<std::string> id = randomHex(ID_BYTES);
    const std::optional<std::string> token = randomHex(TOKEN_BYTES);
    if (!id || !token) return {500, errorBody("no random bytes; try again later")};
    pool_.write(worker, [&](Database& db) {
        db.run("INSERT INTO players (id, token_hash, name, created) VALUES ($1, $2, $3, $4)",
               {*id, sha256Hex(*token), *name, now()});
    });
    return {201, "{\"player\":" + jsonString(*id) + ",\"token\":" + jsonString(*token) + "}"};
}

PullServer::Answer PullServer::renamePlayer(int worker, const Player& player,
                                            const std::string& body) {
    const std::optional<std::string> name = nameFromBody(body);
    if (!name || !validName(*name)) return {400, errorBody(NAME_RULE)};
    pool_.write(worker, [&](Database& db) {
        db.run("UPDATE players SET name = $1 WHERE id = $2", {*name, player.id});
    });
    return {200, "{\"player\":" + jsonString(player.id) + ",\"name\":" + jsonString(*name) + "}"};
}

PullServer::Answer PullServer::issueTicket(int worker, const Player& player,
                                           const Buckets& buckets) {
    const std::optional<std::string> id = randomHex(ID_BYTES);
    const std::optional<std::uint32_t> seed = randomSeed();
    if (!id || !seed) return {500, errorBody("no random bytes; try again later")};
    const std::int64_t issued = now();
    const std::int64_t expires = issued + config_.ticketSeconds;
    const std::string signedPart =
        *id + "." + std::to_string(*seed) + "." + std::to_string(expires);
    const std::string mac = hmacSha256Hex(key_, signedPart + "." + player.id);
    bool tooMany = false;
    std::optional<Answer> refused;
    pool_.write(worker, [&](Database& db) {
        // Spent even when no ticket comes of it: asking is what is counted.
        refused = takeBuckets(db, buckets);
        if (refused) return;
        Transaction tx(db);
        // The player's row is held to the end: on any number of servers,
        // one player's tickets are counted and made one request at a time.
        lockPlayer(db, player.id);
        // The player's tickets that ran out unused go as new ones come.
        db.run(
            "DELETE FROM tickets WHERE player = $1 AND used = 0 AND expires < $2 AND "
            "claimed_until <= $2",
            {player.id, issued});
        const SqlResult open =
            db.run("SELECT COUNT(*) FROM tickets WHERE player = $1 AND used = 0 AND expires > $2",
                   {player.id, issued});
        tooMany = number(open.rows.at(0).at(0)) >= config_.maxOpenTickets;
        if (tooMany) return;
        db.run("INSERT INTO tickets (id, player, seed, expires, used) VALUES ($1, $2, $3, $4, 0)",
               {*id, player.id, static_cast<std::int64_t>(*seed), expires});
        tx.commit();
    });
    if (refused) return *refused;
    tookBuckets(buckets);
    if (tooMany)
        return {429, errorBody("too many unspent tickets; finish a pull or wait for one to expire"),
                "60"};
    return {201, "{\"ticket\":" + jsonString(signedPart + "." + mac) + ",\"seed\":" +
                     std::to_string(*seed) + ",\"expires\":" + std::to_string(expires) + "}"};
}

PullServer::Answer PullServer::submitPull(int worker, const Player& player, const std::string& body,
                                          const Buckets& buckets) {
    const std::string& address = buckets.address;
    auto refuse = [&](int status, const std::string& reason) {
        log("refused pull from player " + player.id + " at " + address + ": " + reason);
        return Answer{status, errorBody(reason)};
    };
    PullSubmission s;
    std::string error;
    if (!decodeSubmission(body, s, error)) return refuse(400, error);

    // The ticket: signed by this server for this player, which vouches for
    // its seed too.
    const std::vector<std::string> fields = split(s.ticket, '.');
    if (fields.size() != 4 ||
        !constantTimeEqual(
            hmacSha256Hex(key_, fields[0] + "." + fields[1] + "." + fields[2] + "." + player.id),
            fields[3])) {
        return refuse(409, "the ticket is unknown or not this player's");
    }
    const std::optional<std::int64_t> signedSeed = wholeNumber(fields[1]);
    if (!signedSeed || *signedSeed > 0xffffffffLL)
        return refuse(409, "the ticket is unknown or not this player's");
    const std::string& ticket = fields[0];
    const std::int64_t at = now();

    // Claimed before the replay: a second submission of the ticket is
    // refused at once instead of running the pull again.
    const std::optional<std::string> claim = randomHex(ID_BYTES);
    if (!claim) return {500, errorBody("no random bytes; try again later")};
    bool claimed = false;
    std::optional<Answer> refused;
    pool_.writeQuickly(worker, [&](Database& db) {
        refused = takeBuckets(db, buckets);
        if (refused) return;
        claimed = db.run(
                        "UPDATE tickets SET claim = $1, claimed_until = $2 WHERE id = $3 AND "
                        "player = $4 AND used = 0 AND expires > $5 AND claimed_until <= $5",
                        {*claim, at + CLAIM_SECONDS, ticket, player.id, at})
                      .affected == 1;
    });
    if (refused) return *refused;
    tookBuckets(buckets);
    if (!claimed) {
        SqlResult r;
        pool_.read(worker, [&](Database& db) {
            r = db.run(
                "SELECT used, expires, claimed_until FROM tickets WHERE id = $1 AND "
                "player = $2",
                {ticket, player.id});
        });
        if (r.rows.empty()) return refuse(409, "the ticket is unknown or not this player's");
        if (r.rows[0][0].value_or("0") != "0") return refuse(409, "the ticket was used already");
        if (number(r.rows[0][1]) <= static_cast<double>(at))
            return refuse(409, "the ticket has expired");
        // Its pull is being checked for another request, which may still
        // fail: this one is worth sending again later.
        log("refused pull from player " + player.id + " at " + address +
            ": its ticket is being checked");
        return {503, errorBody("the ticket's pull is being checked; try again shortly"), "5"};
    }
    auto release = [&] {
        try {
            pool_.write(worker, [&](Database& db) {
                db.run(
                    "UPDATE tickets SET claim = NULL, claimed_until = 0 WHERE id = $1 AND "
                    "claim = $2",
                    {ticket, *claim});
            });
        } catch (const DatabaseError&) {
            // The claim runs out by itself.
        }
    };

    if (const std::optional<std::string> problem = submissionProblem(s)) {
        release();
        return refuse(422, *problem);
    }
    ++replays_;
    const PullReplayResult replay =
        replayPull(s.setup, static_cast<std::uint32_t>(*signedSeed), s.inputs);
    if (!replay.ok) {
        release();
        return refuse(422, "the pull does not run again: " + replay.error);
    }
    if (replay.distance != s.distance) {
        release();
        // Never the distance it does reach: that would tell a cheat what to
        // claim next time.
        return refuse(422, "the pull run again does not reach the distance claimed");
    }

    bool taken = false;
    try {
        pool_.write(worker, [&](Database& db) {
            Transaction tx(db);
            taken = db.run(
                          "UPDATE tickets SET used = 1, claim = NULL, claimed_until = 0 WHERE id = "
                          "$1 AND claim = $2 AND used = 0",
                          {ticket, *claim})
                        .affected == 1;
            if (!taken) return;
            recordPull(db, ticket, player.id, s.board, s.distance, at);
            tx.commit();
        });
    } catch (const DatabaseError& e) {
        if (e.kind() != DatabaseError::Kind::InDoubt) release();
        throw;
    }
    if (!taken) return refuse(409, "the ticket was used already");

    // Read after the commit, outside it: the rank is news, the pull is kept.
    std::string rank = "null";
    try {
        pool_.read(worker, [&](Database& db) {
            const std::optional<double> best = bestOf(db, s.board, player.id);
            if (best) rank = std::to_string(1 + playersAhead(db, s.board, *best));
        });
    } catch (const DatabaseError& e) {
        log(std::string("the rank of an accepted pull could not be read: ") + e.what());
    }
    log("ranked pull from player " + player.id + ": board " + std::to_string(s.board) + ", " +
        jsonNumber(s.distance) + " ft, rank " + rank);
    return {201, "{\"accepted\":true,\"board\":" + std::to_string(s.board) +
                     ",\"distance\":" + jsonNumber(s.distance) + ",\"rank\":" + rank + "}"};
}

PullServer::Answer PullServer::board(int worker, int board, const std::string& player) {
    std::vector<BoardRow> top;
    std::optional<double> best;
    std::int64_t ahead = 0;
    pool_.read(worker, [&](Database& db) {
        top = topOfBoard(db, board, TOP_ROWS);
        best = player.empty() ? std::nullopt : bestOf(db, board, player);
        if (best) ahead = playersAhead(db, board, *best);
    });
    std::string rows;
    int rank = 0;
    for (std::size_t i = 0; i < top.size(); ++i) {
        // Equal distances share a rank.
        if (i == 0 || top[i].distance != top[i - 1].distance) rank = static_cast<int>(i) + 1;
        if (i > 0) rows += ",";
        rows += "{\"rank\":" + std::to_string(rank) + ",\"name\":" + jsonString(top[i].name) +
                ",\"distance\":" + jsonNumber(top[i].distance) + "}";
    }
    const std::string you =
        best ? "{\"rank\":" + std::to_string(1 + ahead) + ",\"distance\":" + jsonNumber(*best) + "}"
             : "null";
    return {200,
            "{\"board\":" + std::to_string(board) + ",\"top\":[" + rows + "],\"you\":" + you + "}"};
}

PullServer::Answer PullServer::route(int worker, const HttpRequest& req) {
    const std::string& path = req.path;
    const std::string& method = req.method;
    // Where the load balancer and the monitor look: the database's state,
    // not counted against any rate.
    if (path == "/v1/health") {
        if (method != "GET") return {405, errorBody("method not allowed")};
        return health(worker);
    }
    const std::string from = address(req);
    tidy(worker);

    if (path.rfind("/v1/boards/", 0) == 0) {
        const std::string n = path.substr(11);
        const std::optional<std::int64_t> which = n.size() <= 3 ? wholeNumber(n) : std::nullopt;
        if (!which) return {404, errorBody("no such resource")};
        if (method != "GET") return {405, errorBody("method not allowed")};
        if (*which >= BOARD_COUNT) return {404, errorBody("no board " + std::to_string(*which))};
        if (std::optional<Answer> refused = admit(worker, {from, ""})) return *refused;
        return board(worker, static_cast<int>(*which), req.param("player"));
    }
    if (path == "/v1/players") {
        if (method != "POST") return {405, errorBody("method not allowed")};
        if (std::optional<Answer> refused = admit(worker, {from, ""})) return *refused;
        return registerPlayer(worker, req.body);
    }
    const bool me = path == "/v1/players/me", tickets = path == "/v1/tickets",
               pulls = path == "/v1/pulls";
    if (!me && !tickets && !pulls) return {404, errorBody("no such resource")};
    if (method != (me ? "PUT" : "POST")) return {405, errorBody("method not allowed")};
    if (std::optional<Answer> refused = refusedHere({from, ""})) return *refused;

    const std::optional<Player> player = authenticate(worker, req.header("authorization"));
    if (!player) {
        const std::string why = req.hasHeader("authorization")
                                    ? "unknown player or wrong token"
                                    : "no Authorization: Bearer PLAYER:TOKEN header";
        log("refused " + method + " " + path + " from " + from + ": " + why);
        return {401, errorBody(why)};
    }
    if (me) {
        if (std::optional<Answer> refused = admit(worker, {from, ""})) return *refused;
        return renamePlayer(worker, *player, req.body);
    }
    // Tickets and pulls count against the player's rate too, taken in the
    // same write as the ticket is made or claimed.
    const Buckets buckets{from, player->id};
    if (std::optional<Answer> refused = refusedHere(buckets)) return *refused;
    if (tickets) return issueTicket(worker, *player, buckets);
    return submitPull(worker, *player, req.body, buckets);
}

HttpResponse PullServer::handle(int worker, const HttpRequest& req) {
    HttpResponse response;
    try {
        const Answer a = route(worker, req);
        response.status = a.status;
        response.body = a.body;
        if (!a.retryAfter.empty()) response.headers.emplace_back("Retry-After", a.retryAfter);
    } catch (const DatabaseError& e) {
        log(std::string("request failed: ") + e.what());
        if (e.kind() == DatabaseError::Kind::Failed) {
            response.status = 500;
            response.body = errorBody("the server failed; try again later");
        } else {
            // The database is away for now: a client should come back.
            response.status = 503;
            response.body = errorBody("the boards cannot be reached just now; try again shortly");
            response.headers.emplace_back("Retry-After", "1");
        }
    } catch (const std::exception& e) {
        log(std::string("request failed: ") + e.what());
        response.status = 500;
        response.body = errorBody("the server failed; try again later");
    }
    return response;
}

}  // namespace tg::server
