/*
 * Answers the boards' HTTP requests. HttpServer calls handle() on a worker, route() picks the
 * action by path and method, and the action reaches the database through pool_ under that worker's
 * number and returns an Answer. Rates are looked up in memory first and then taken in the
 * database, and what was taken is carried back to memory. A ranked pull starts with issueTicket
 * and ends in submitPull, which claims the ticket, runs the pull again outside the database, and
 * then stores it and pays the career in one transaction. Refusals travel as answers, database
 * failures as exceptions that handle() turns into 500 or 503. bind() has to succeed before run().
 */
#include "pull_server.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <thread>

#include "boards.h"
#include "contract/board.h"
#include "contract/online_rules.h"
#include "contract/setup_rules.h"
#include "crypto.h"
#include "data/json.h"
#include "headless/pull_replay.h"
#include "names.h"
#include "track_day.h"

namespace tg::server {

namespace {

// Serves in two units: the random bytes behind a new key, and the fewest characters a key file may
// hold.
inline constexpr std::size_t KEY_BYTES = 32;
// Hex takes two digits a byte, so half the id's length in bytes makes a whole id.
inline constexpr std::size_t ID_BYTES = PULL_ID_LENGTH / 2;
// A ticket's second field is its day's track, "d" and the UTC day; a ticket
// issued before days' tracks has its own seed there instead.
inline constexpr char DAY_MARK = 'd';
// A ticket is held this long while its pull runs again; a server killed
// halfway leaves it claimed no longer than this.
inline constexpr std::int64_t CLAIM_SECONDS = 10;
// The pause between two cleanings by this process; other servers on the same database keep their
// own.
inline constexpr std::int64_t TIDY_EVERY_MS = 60000;

// ,"stopSeconds":T for a pull that reached the stop; nothing otherwise.
std::string stopField(std::optional<double> stopSeconds) {
    // The comma is part of the result, so it can only follow another field of an object.
    return stopSeconds ? ",\"stopSeconds\":" + jsonNumber(*stopSeconds) : "";
}

// The "name" of a body {"name":"..."}, or none.
std::optional<std::string> nameFromBody(const std::string& body) {
    // The parser's reason is dropped: broken JSON, a body that is no object and a name that is no
    // string all give none. The callers pass that on to checkName as "".
    std::string error;
    std::optional<Value> v = parseJson(body, error);
    if (!v || !v->isTable() || !v->get("name").isString()) return std::nullopt;
    return v->get("name").asString();
}

// A missing value, or one that does not begin with a number, counts as 0. Whole numbers come
// through exactly up to 2^53, which is ample for the counts, days and times read with it.
double number(const std::optional<std::string>& text) {
    return text ? std::strtod(text->c_str(), nullptr) : 0;
}

// Empty fields are kept, so the number of fields is one more than the number of separators: "a..b"
// gives "a", "" and "b", and an empty text gives one empty field. submitPull counts on this to
// refuse a ticket with a dot too many.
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

// Eighteen digits reach at most 999999999999999999, which fits in 64 bits, so the sum below cannot
// overflow. Signs, blanks and an empty text give none, so a result is never negative; leading
// zeros are accepted.
std::optional<std::int64_t> wholeNumber(const std::string& text) {
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::int64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

// The library may answer 0 when it does not know the number of threads; that counts as one.
int hardwareThreads() {
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// Settings of 0 or less are worked out from the machine: 16 threads give 16 heavy and 8 quick
// workers, 4 threads give 4 and 4, since there are never fewer than 4 quick ones by default.
HttpServerConfig httpConfig(const ServerConfig& config) {
    HttpServerConfig http;
    http.heavyWorkers = config.replayWorkers > 0 ? config.replayWorkers : hardwareThreads();
    http.quickWorkers =
        config.quickWorkers > 0 ? config.quickWorkers : std::max(4, hardwareThreads() / 2);
    http.limits.bodyBytes = config.maxBodyBytes;
    http.headTimeout = config.headTimeout;
    http.requestTimeout = config.requestTimeout;
    http.idleTimeout = config.idleTimeout;
    // The log function is copied into the callback, which outlives this call's reference to the
    // config.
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

// The text of the regular file open as `fd` (closed here), without its
// trailing line breaks, when only its owner may read it and it holds at
// least `least` characters; none, with the reason, otherwise.
std::optional<std::string> readOwnerOnly(int fd, const std::string& path, const std::string& what,
                                         std::size_t least, std::string& error) {
    struct stat st {};
    // The open descriptor is asked, not the path, so the file judged is the file read. 077 covers
    // each permission of group and others: mode 0600 passes, 0640 does not.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 077) != 0) {
        ::close(fd);
        error = "the " + what + " " + path + " may be read by others: chmod 600 it";
        return std::nullopt;
    }
    std::string text(1024, '\0');
    // One read of up to 1024 characters; what lies beyond is not part of the text. A failed read
    // gives -1, which leaves the text empty and ends in the "fewer than" error below.
    const ssize_t n = ::read(fd, text.data(), text.size());
    ::close(fd);
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.size() < least) {
        error = "the " + what + " " + path + " holds fewer than " + std::to_string(least) +
                " characters";
        return std::nullopt;
    }
    return text;
}

}  // namespace

std::optional<std::string> loadOrCreateKey(const std::string& path, std::string& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Only a missing file leads to a new key. A file that is there but cannot be opened is an
    // error, because a new key would make the tickets signed with the old one worthless.
    if (fd < 0 && errno == ENOENT) {
        const std::optional<std::string> key = randomHex(KEY_BYTES);
        if (!key) {
            error = "no random bytes for a key";
            return std::nullopt;
        }
        // Written whole under a name of its own and then linked into place,
        // so servers starting together agree on one key and none reads half.
        const std::string scratch = path + ".new." + std::to_string(::getpid());
        // O_EXCL refuses a scratch file that already exists, and 0600 is the mode readOwnerOnly
        // will ask for when the key is next loaded.
        const int out = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out < 0) {
            error = "cannot make the key file " + path;
            return std::nullopt;
        }
        // fsync comes before the link, so the final name never appears while the key's bytes have
        // yet to reach the disk.
        const bool written =
            ::write(out, key->data(), key->size()) == static_cast<ssize_t>(key->size()) &&
            ::fsync(out) == 0;
        ::close(out);
        // link fails when the path exists, where rename would replace it; that is what lets the
        // first server's key win.
        const bool linked = written && ::link(scratch.c_str(), path.c_str()) == 0;
        // Saved before unlink can change errno. It belongs to link only when the key was written,
        // which is why `written` is tested first below.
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
    // Reached when the first open failed for another reason than a missing file, or when the other
    // server's key could not be opened.
    if (fd < 0) {
        error = "cannot read the key file " + path;
        return std::nullopt;
    }
    return readOwnerOnly(fd, path, "key file", KEY_BYTES, error);
}

std::optional<std::string> loadSecretFile(const std::string& path, std::string& error) {
    // O_NOFOLLOW refuses a path whose last part is a symbolic link. Unlike the key, a missing
    // secret is never made here.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        error = "cannot read the secret file " + path;
        return std::nullopt;
    }
    return readOwnerOnly(fd, path, "secret file", 32, error);
}

// Later members are built from earlier ones: http_ and careers_ read config_, and pool_ asks http_
// for its number of workers. The class must therefore declare them in that order, whatever the
// order written here. The callbacks hold `this`, so the object has to stay where it was built.
// Only POST /v1/pulls counts as heavy, as the one request that runs a pull again.
PullServer::PullServer(ServerConfig config, const std::string& database, std::string key)
    : config_(std::move(config)),
      key_(std::move(key)),
      http_(
          httpConfig(config_),
          [this](int worker, const HttpRequest& req) { return handle(worker, req); },
          [](const HttpRequest& req) { return req.method == "POST" && req.path == "/v1/pulls"; }),
      pool_(database, http_.workers()),
      careers_(std::make_unique<CareerService>(
          config_.career, [this] { return now(); },
          [this](const std::string& line) { log(line); })) {}

PullServer::~PullServer() {
    stop();
}

// In whole seconds since 1970. A clock in the config takes the place of the system's, here and in
// nowMs(), so both tell the same time.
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

// The header counts only behind a proxy, since a client may send one itself. Of "a, b" the last
// entry, "b", is taken: it was added by the nearest proxy. With no comma rfind gives npos, npos +
// 1 wraps to 0, and the whole header is used.
std::string PullServer::address(const HttpRequest& req) const {
    if (!config_.behindProxy) return req.remoteAddress;
    const std::string forwarded = req.header("x-forwarded-for");
    if (forwarded.empty()) return req.remoteAddress;
    std::string last = forwarded.substr(forwarded.rfind(',') + 1);
    while (!last.empty() && last.front() == ' ') last.erase(0, 1);
    while (!last.empty() && last.back() == ' ') last.pop_back();
    return last.empty() ? req.remoteAddress : last;
}

// The word in front of the key keeps an address and a player apart in the same set of buckets. A
// burst of 0 stands for the rate itself, so a minute's worth may come at once.
PullServer::Limit PullServer::addressLimit(const std::string& address) const {
    return {"address " + address, config_.addressPerMinute, 0,
            "too many requests from this address; try again later"};
}

PullServer::Limit PullServer::playerLimit(const std::string& player) const {
    return {"player " + player, config_.playerPerMinute, 0,
            "too many requests from this player; try again later"};
}

// Asks the buckets in memory and leaves the database alone, so a client well over its rate is
// refused cheaply. Passing here is not yet admission: takeBuckets decides, and tookBuckets does
// the counting in memory. "60" is the Retry-After in seconds.
std::optional<Answer> PullServer::refusedHere(const Limits& limits) {
    const std::int64_t ms = nowMs();
    for (const Limit& l : limits) {
        if (!localBuckets_.holds(l.key, l.perMinute, l.burst > 0 ? l.burst : l.perMinute, ms))
            return Answer{429, errorBody(l.refusal), "60"};
    }
    return std::nullopt;
}

// Has to run inside a write. It stops at the first limit that is refused, so the limits listed
// after that one are not charged.
std::optional<Answer> PullServer::takeBuckets(Database& db, const Limits& limits) {
    const std::int64_t ms = nowMs();
    for (const Limit& l : limits) {
        if (!takeFromBucket(db, l.key, l.perMinute, l.burst > 0 ? l.burst : l.perMinute, ms))
            return Answer{429, errorBody(l.refusal), "60"};
    }
    return std::nullopt;
}

// Call it only after takeBuckets let the request through, with the same limits; otherwise memory
// and database count different requests.
void PullServer::tookBuckets(const Limits& limits) {
    for (const Limit& l : limits) localBuckets_.take(l.key);
}

// The full check for requests whose own work is not in the same write: memory, then the database,
// then memory again to note what was taken. Each call charges the limits once, so a request must
// not pass through it and takeBuckets both.
std::optional<Answer> PullServer::admit(int worker, const Limits& limits) {
    if (std::optional<Answer> refused = refusedHere(limits)) return refused;
    std::optional<Answer> refused;
    pool_.writeQuickly(worker, [&](Database& db) { refused = takeBuckets(db, limits); });
    if (!refused) tookBuckets(limits);
    return refused;
}

void PullServer::tidy(int worker) {
    const std::int64_t ms = nowMs();
    std::int64_t due = nextTidyMs_.load();
    // Several workers may find the cleaning due, but the exchange succeeds for one: with due at
    // 100000 and ms at 120000 it moves the time to 180000, and the others find it changed and
    // return. The time moves before the work, so a failed cleaning waits for the next turn.
    if (ms < due || !nextTidyMs_.compare_exchange_strong(due, ms + TIDY_EVERY_MS)) return;
    const std::int64_t at = ms / 1000;
    try {
        pool_.writeQuickly(worker, [&](Database& db) {
            forgetFullBuckets(db, ms);
            // Tickets that ran out unused a month past the time a pull
            // started on one may still arrive (until then a late pull hears
            // why it is refused), with no claim on them.
            db.run("DELETE FROM tickets WHERE used = 0 AND expires < $1 AND claimed_until < $2",
                   {at - config_.career.lateSeconds - 30 * 86400, at});
            careers_->tidy(db);
        });
    } catch (const DatabaseError& e) {
        // Tried again in a minute; the request that came by is not refused for it.
        log(std::string("could not tidy the database: ") + e.what());
    }
}

std::optional<PullServer::Player> PullServer::authenticate(int worker, const std::string& header,
                                                           std::string& why) {
    // `why` is set before any test, so each early return already carries a reason. An unknown
    // player and a wrong token share one text.
    const std::string prefix = "Bearer ";
    why = header.empty() ? "no Authorization: Bearer PLAYER:TOKEN header"
                         : "unknown player or wrong token";
    if (header.rfind(prefix, 0) != 0) return std::nullopt;
    const std::string credentials = header.substr(prefix.size());
    // Split at the first colon: the player's id cannot hold one, while the token may.
    const std::size_t colon = credentials.find(':');
    if (colon == std::string::npos) return std::nullopt;
    const std::string id = credentials.substr(0, colon);
    // The database keeps hashes, so the token itself is never compared or stored here.
    const std::string hash = sha256Hex(credentials.substr(colon + 1));
    SqlResult r;
    pool_.read(worker, [&](Database& db) {
        // Asks for the player's devices whether signed out or not, so that a right token on a
        // revoked device can be told from a wrong one.
        r = db.run(
            "SELECT devices.id, devices.token_hash, devices.revoked, players.name FROM devices "
            "JOIN players ON players.id = devices.player WHERE devices.player = $1",
            {id});
    });
    // Every device's hash is compared in full, and one for an unknown
    // player too, so the time says nothing.
    std::optional<Player> found;
    bool revoked = false;
    // As long as a real hash, so a comparison against it has the same length as one against a
    // device's.
    const std::string none(hash.size(), '0');
    if (r.rows.empty()) constantTimeEqual(hash, none);
    for (const SqlRow& row : r.rows) {
        if (!constantTimeEqual(hash, row[1].value_or(none))) continue;
        // A revoked column holding any value means signed out; NULL means the device is in use.
        if (row[2]) {
            revoked = true;
            continue;
        }
        found = Player{id, row[3].value_or(""), row[0].value_or("")};
    }
    // A device still in use wins: the signed-out text is given only when the token fitted nothing
    // but revoked devices.
    if (!found && revoked) why = "this device was signed out of the career";
    return found;
}

Answer PullServer::health(int worker) {
    if (pool_.reachable(worker)) return {200, "{\"ok\":true}"};
    return {503, "{\"ok\":false,\"error\":\"the database cannot be reached\"}", "1"};
}

Answer PullServer::registerPlayer(int worker, const std::string& body, const std::string& address) {
    // The name is judged before any rate is touched, so a mistyped one costs the player's network
    // none of its registrations.
    const std::optional<std::string> raw = nameFromBody(body);
    const NameCheck name = checkName(raw.value_or(""));
    if (!name.error.empty()) return {400, errorBody(name.error)};
    // Names cost nothing: many players from one address or one block of
    // addresses is a flood, however the addresses are spread inside it.
    const std::string network = "too many new players from this network; try again later";
    // The two hourly limits refill at a sixtieth of their allowance a minute and may be spent in
    // one burst. They are tried in this order: all requests from the address, its registrations,
    // then those of its block.
    const Limits limits = {
        addressLimit(address),
        {"register " + address, config_.registrationsPerHour / 60, config_.registrationsPerHour,
         network},
        {"register block " + addressBlock(address), config_.blockRegistrationsPerHour / 60,
         config_.blockRegistrationsPerHour, network}};
    if (std::optional<Answer> refused = admit(worker, limits)) {
        // The refusal is recognized by the word "network" in its text, which the two registration
        // limits share and the address limit lacks. Changing either text changes what is logged.
        if (refused->body.find("network") != std::string::npos)
            log("refused a registration from " + address + ": too many from there");
        return *refused;
    }
    const std::optional<std::string> id = randomHex(ID_BYTES);
    if (!id) return {500, errorBody("no random bytes; try again later")};
    // Used twice: before the insert for the usual case, and after a failed insert to learn whether
    // the name was the cause.
    const auto taken = [&](Database& db) {
        return !db.run("SELECT 1 FROM players WHERE name_key = $1", {name.key}).rows.empty();
    };
    const Answer takenAnswer{409, errorBody("the name \"" + name.name + "\" is taken")};
    std::optional<std::pair<std::string, std::string>> device;
    bool nameTaken = false, noRandom = false;
    try {
        pool_.write(worker, [&](Database& db) {
            nameTaken = taken(db);
            if (nameTaken) return;
            Transaction tx(db);
            // authenticate() compares tokens with the devices table, not with this row's
            // token_hash.
            db.run(
                "INSERT INTO players (id, token_hash, name, name_key, created) VALUES ($1, '', "
                "$2, $3, $4)",
                {*id, name.name, name.key, now()});
            device = careers_->newDevice(db, *id);
            noRandom = !device;
            // Leaving without a commit drops the player's row too, so no player is left without a
            // device to sign in with.
            if (noRandom) return;
            careers_->beginCareer(db, *id);
            tx.commit();
        });
    } catch (const DatabaseError& e) {
        // A broken unique key arrives as Failed, for its SQL state is none of those that take()
        // sorts out. Other kinds go straight to handle(). When the name turns out to be free, the
        // first error is thrown on, not hidden.
        if (e.kind() != DatabaseError::Kind::Failed) throw;
        // Another server took the name at the same moment.
        bool takenSince = false;
        pool_.read(worker, [&](Database& db) { takenSince = taken(db); });
        if (takenSince) return takenAnswer;
        throw;
    }
    if (nameTaken) return takenAnswer;
    if (noRandom) return {500, errorBody("no random bytes; try again later")};
    return {201, "{\"player\":" + jsonString(*id) + ",\"token\":" + jsonString(device->second) +
                     ",\"device\":" + jsonString(device->first) +
                     ",\"name\":" + jsonString(name.name) + "}"};
}

Answer PullServer::renamePlayer(int worker, const Player& player, const std::string& body) {
    const std::optional<std::string> raw = nameFromBody(body);
    const NameCheck name = checkName(raw.value_or(""));
    if (!name.error.empty()) return {400, errorBody(name.error)};
    bool taken = false;
    pool_.write(worker, [&](Database& db) {
        // The player's own row is left out of the search, so changing only the case of a name,
        // "ann" to "Ann", is not refused as taken.
        taken =
            !db.run("SELECT 1 FROM players WHERE name_key = $1 AND id <> $2", {name.key, player.id})
                 .rows.empty();
        if (taken) return;
        db.run("UPDATE players SET name = $1, name_key = $2 WHERE id = $3",
               {name.name, name.key, player.id});
    });
    if (taken) return {409, errorBody("the name \"" + name.name + "\" is taken")};
    return {200,
            "{\"player\":" + jsonString(player.id) + ",\"name\":" + jsonString(name.name) + "}"};
}

Answer PullServer::issueTicket(int worker, const Player& player, const Limits& limits) {
    const std::optional<std::string> id = randomHex(ID_BYTES);
    if (!id) return {500, errorBody("no random bytes; try again later")};
    const std::int64_t issued = now();
    const std::int64_t expires = issued + config_.ticketSeconds;
    // The ticket names the day it was issued on: its pulls run on that
    // day's tracks, whenever they are sent.
    const std::int64_t day = utcDay(issued);
    // The ticket reads ID.dDAY.EXPIRES.MAC, such as "ID.d20000.EXPIRES.MAC" for day 20000.
    // submitPull splits it at the dots and signs the same three fields again, so the format must
    // change in both places together.
    const std::string signedPart =
        *id + "." + DAY_MARK + std::to_string(day) + "." + std::to_string(expires);
    // The player's id is signed but not written in the ticket, so the ticket fails for any player
    // but the one it was issued to.
    const std::string mac = hmacSha256Hex(key_, signedPart + "." + player.id);
    bool tooMany = false;
    std::optional<Answer> refused;
    pool_.write(worker, [&](Database& db) {
        // Spent even when no ticket comes of it: asking is what is counted.
        refused = takeBuckets(db, limits);
        if (refused) return;
        // Opened after the buckets are charged: dropping this transaction does not give the charge
        // back.
        Transaction tx(db);
        // The player's row is held to the end: on any number of servers,
        // one player's tickets are counted and made one request at a time.
        lockPlayer(db, player.id);
        // The player's tickets that ran out unused go as new ones come,
        // once no pull started in time on one can still arrive.
        db.run(
            "DELETE FROM tickets WHERE player = $1 AND used = 0 AND expires < $2 AND "
            "claimed_until <= $3",
            {player.id, issued - config_.career.lateSeconds, issued});
        const SqlResult open =
            db.run("SELECT COUNT(*) FROM tickets WHERE player = $1 AND used = 0 AND expires > $2",
                   {player.id, issued});
        // With a limit of 3, a player holding 2 open tickets gets a third, and the next request
        // finds 3 and is refused. The lock above keeps two requests from both counting 2.
        tooMany = number(open.rows.at(0).at(0)) >= config_.maxOpenTickets;
        // Nothing is committed, so the deletions above are undone as well; the next ticket that is
        // issued makes them again.
        if (tooMany) return;
        // The seed column gets 0 because the day decides the track; submitPull works the seed out
        // from the day and the board.
        db.run(
            "INSERT INTO tickets (id, player, seed, expires, used, day) VALUES ($1, $2, 0, $3, 0, "
            "$4)",
            {*id, player.id, expires, day});
        tx.commit();
    });
    if (refused) return *refused;
    // Comes before the tooMany answer, since that request was charged in the database too.
    tookBuckets(limits);
    if (tooMany)
        return {429, errorBody("too many unspent tickets; finish a pull or wait for one to expire"),
                "60"};
    std::string seeds;
    // One seed a board, in board order, so a seed's place in the list is its board's number.
    // submitPull calls trackSeed with the same key, board and day and arrives at the same track.
    for (int board = 0; board < BOARD_COUNT; ++board)
        seeds += (board > 0 ? "," : "") + std::to_string(trackSeed(key_, board, day));
    return {201, "{\"ticket\":" + jsonString(signedPart + "." + mac) +
                     ",\"day\":" + jsonString(dayText(day)) + ",\"seeds\":[" + seeds +
                     "],\"expires\":" + std::to_string(expires) + "}"};
}

// Goes through cheap checks, the claim, the career's check, the replay and the final write, in
// that order, so the costly run is reached only by a submission that could still count. From the
// claim on, a refusal has to give the ticket back through release() or refuseFreeing(), or the
// player waits for the claim to run out.
Answer PullServer::submitPull(int worker, const Player& player, const std::string& body,
                              const std::string& address, const Limits& limits,
                              std::optional<std::int64_t> base) {
    auto refuse = [&](int status, const std::string& reason) {
        log("refused pull from player " + player.id + " at " + address + ": " + reason);
        return Answer{status, errorBody(reason)};
    };
    PullSubmission s;
    std::string error;
    if (!decodeSubmission(body, s, error)) return refuse(400, error);
    const std::int64_t at = now();
    // A pull sent twice gets a success, not an error, with the career version its first arrival
    // led to. Taken at version 8, it answers "previous":7.
    const auto duplicate = [&](std::int64_t version) {
        return Answer{200, "{\"accepted\":true,\"duplicate\":true,\"previous\":" +
                               std::to_string(version - 1) + "}"};
    };

    // The ticket: one of this server's, signed for this player (which
    // vouches for its seed), unused, and a pull started in its time arrives
    // within the late limit; or the device's own, whose pull counts for the
    // career but not on a board.
    const bool local = s.ticket.rfind(DEVICE_TICKET_PREFIX, 0) == 0;
    // The submission's own seed stands only for a device's ticket; the other branch replaces it
    // with the signed one.
    std::uint32_t seed = s.seed;
    std::optional<std::int64_t> day;
    std::string ticket;
    std::optional<std::string> claim;
    if (local) {
        if (s.ticket.size() > 80) return refuse(400, "the device's ticket is too long");
        std::optional<Answer> refused;
        std::optional<std::int64_t> done;
        // Charging and looking up share one write. A resent device pull is found here and answered
        // without another replay.
        pool_.writeQuickly(worker, [&](Database& db) {
            refused = takeBuckets(db, limits);
            if (!refused) done = careers_->pullTaken(db, player, s.ticket);
        });
        if (refused) return *refused;
        tookBuckets(limits);
        if (done) return duplicate(*done);
    } else {
        const std::vector<std::string> fields = split(s.ticket, '.');
        // With four fields, "d20000" means day 20000 and "123456" is a seed by itself. Both must
        // be plain digits after the mark.
        const bool ofDay = fields.size() == 4 && !fields[1].empty() && fields[1][0] == DAY_MARK;
        const std::optional<std::int64_t> signedTrack =
            fields.size() != 4 ? std::nullopt
                               : wholeNumber(ofDay ? fields[1].substr(1) : fields[1]);
        // The number must fit in 32 bits, so the cast to a seed below loses nothing. The signature
        // is made over the fields as they arrived and covers the expiry, but whether the ticket is
        // in time is judged by its row in the database.
        if (!signedTrack || *signedTrack > 0xffffffffLL ||
            !constantTimeEqual(hmacSha256Hex(key_, fields[0] + "." + fields[1] + "." + fields[2] +
                                                       "." + player.id),
                               fields[3])) {
            return refuse(409, "the ticket is unknown or not this player's");
        }
        // A ticket of its day runs on the day's track of the board; one
        // issued before there were days' tracks, on its own seed (and on no
        // day's ranking).
        if (ofDay) {
            day = *signedTrack;
            seed = trackSeed(key_, s.board, *day);
        } else {
            seed = static_cast<std::uint32_t>(*signedTrack);
        }
        // The ticket's id becomes the pull's id: recordPull stores under it and the answer gives
        // it as "pull".
        ticket = fields[0];
        // Claimed before the replay: a second submission of the ticket is
        // refused at once instead of running the pull again.
        claim = randomHex(ID_BYTES);
        // The random value names this request's hold on the ticket. Later updates ask for it, so a
        // slow request cannot free or spend a claim that has passed to another.
        if (!claim) return {500, errorBody("no random bytes; try again later")};
        bool claimed = false;
        std::optional<Answer> refused;
        pool_.writeQuickly(worker, [&](Database& db) {
            refused = takeBuckets(db, limits);
            if (refused) return;
            // One UPDATE tests and takes the ticket, so of two requests only one changes the row.
            // Claimed at second 1000, it is held until 1010: a copy arriving at 1005 changes
            // nothing, one at 1010 may claim it again.
            claimed = db.run(
                            "UPDATE tickets SET claim = $1, claimed_until = $2 WHERE id = $3 AND "
                            "player = $4 AND used = 0 AND expires > $5 AND claimed_until <= $6",
                            {*claim, at + CLAIM_SECONDS, ticket, player.id,
                             at - config_.career.lateSeconds, at})
                          .affected == 1;
        });
        if (refused) return *refused;
        tookBuckets(limits);
        // The UPDATE tells only that it changed no row, so the reason is looked up. The order
        // matters: a missing row, a used ticket and a late one are final, and what remains is a
        // claim held by another request.
        if (!claimed) {
            SqlResult r;
            std::optional<std::int64_t> done;
            pool_.read(worker, [&](Database& db) {
                r = db.run("SELECT used, expires FROM tickets WHERE id = $1 AND player = $2",
                           {ticket, player.id});
                // The career is asked only about a used ticket, to tell a resent pull from a
                // ticket spent on something else.
                if (!r.rows.empty() && r.rows[0][0].value_or("0") != "0")
                    done = careers_->pullTaken(db, player, s.ticket);
            });
            if (r.rows.empty()) return refuse(409, "the ticket is unknown or not this player's");
            if (r.rows[0][0].value_or("0") != "0") {
                // Sent again after its answer was lost: it counted once.
                if (done) return duplicate(*done);
                return refuse(409, "the ticket was used already");
            }
            // The same limit as in the UPDATE, turned round: expires > at - lateSeconds fails
            // exactly when expires + lateSeconds <= at.
            if (number(r.rows[0][1]) + static_cast<double>(config_.career.lateSeconds) <=
                static_cast<double>(at))
                return refuse(409, "the ticket ran out more than " +
                                       std::to_string(config_.career.lateSeconds / 86400) +
                                       " days before the pull arrived");
            // Its pull is being checked for another request, which may
            // still fail: this one is worth sending again later.
            log("refused pull from player " + player.id + " at " + address +
                ": its ticket is being checked");
            return {503, errorBody("the ticket's pull is being checked; try again shortly"), "5"};
        }
    }
    // Gives the ticket back after a pull that did not count, so it can be sent again at once. It
    // does nothing for a device's ticket, which is never claimed, and nothing when the claim has
    // passed to another request.
    auto release = [&] {
        if (!claim) return;
        try {
            pool_.writeQuickly(worker, [&](Database& db) {
                db.run(
                    "UPDATE tickets SET claim = NULL, claimed_until = 0 WHERE id = $1 AND "
                    "claim = $2",
                    {ticket, *claim});
            });
        } catch (const DatabaseError&) {
            // The claim runs out by itself.
        }
    };
    // For refusals once the ticket is claimed; plain refuse() would leave it held for the rest of
    // its ten seconds.
    auto refuseFreeing = [&](int status, const std::string& reason) {
        release();
        return refuse(status, reason);
    };

    if (const std::optional<std::string> problem = submissionProblem(s))
        return refuseFreeing(422, *problem);
    // The set-up the career held when the pull started, and nothing else.
    PullStartRow start;
    std::optional<Answer> conflict;
    try {
        // It only reads, unless the career of a player from before careers
        // begins, which is begun again if a power cut takes it back.
        pool_.writeQuickly(worker, [&](Database& db) {
            // Fills `start`, from which the replay and the payment below both work, or returns the
            // answer that ends the request.
            conflict = careers_->pullConflict(db, player, s, base, start);
        });
    } catch (const DatabaseError&) {
        release();
        throw;
    }
    if (conflict) {
        release();
        return *conflict;
    }
    // Counts runs begun, not pulls accepted: the checks below may still refuse this one.
    ++replays_;
    const PullEntry entry = CareerService::entryOf(start);
    // Runs between two database calls, so no transaction stays open for its milliseconds of CPU.
    // The seed and the entry come from the server's side; only the set-up and the inputs are the
    // player's.
    const PullReplayResult replay = replayPull(s.setup, seed, s.inputs, entry);
    if (!replay.ok) return refuseFreeing(422, "the pull does not run again: " + replay.error);
    // Never the distance or the award it does reach: that would tell a
    // cheat what to claim next time.
    if (replay.distance != s.distance)
        return refuseFreeing(422, "the pull run again does not reach the distance claimed");
    // The tie-break at the stop is checked as the distance is.
    if (replay.stopSeconds != s.stopSeconds)
        return refuseFreeing(422, "the pull run again does not reach the stop in the time claimed");
    // Compared without any tolerance, like the distance and the time above, so the game and the
    // server must compute the very same numbers. Two pulls that never reached the stop agree, both
    // having no time.
    if (replay.award != s.award)
        return refuseFreeing(422, "the pull run again does not pay the points claimed");

    // Kept whole, so that anyone may race it as a ghost.
    PullFacts facts;
    // None for an old ticket with a seed of its own, which keeps the pull out of the day's
    // ranking.
    facts.day = day;
    facts.seed = seed;
    facts.stopSeconds = s.stopSeconds;
    facts.event = entry.event;
    // pull() cuts the first character from this text and joins the rest to its own fields, so it
    // must stay one object that begins with a brace and holds at least one field.
    facts.record =
        "{\"setup\":" + encodeSetup(s.setup) + ",\"inputs\":" + encodeInputs(s.inputs) + "}";
    if (!s.against.empty()) facts.against = s.against;

    // Set inside the write and read after it, to choose the answer. The log and the answer speak
    // of a ranked pull only when its row was recorded.
    bool spent = false, ranked = false, beat = false;
    std::optional<std::int64_t> done;
    std::optional<CareerService::Paid> paid;
    try {
        pool_.write(worker, [&](Database& db) {
            // Each try has a transaction of its own. When payPull returns none, the try ends
            // without a commit, which also takes back the spent ticket and the recorded pull; the
            // next try therefore finds the claim in place and starts afresh. After five such tries
            // `paid` is still empty and the client is asked to come back.
            for (int attempt = 0; attempt < 5 && !paid; ++attempt) {
                Transaction tx(db);
                // A copy of a device's own ticket may have been taken meanwhile.
                done = careers_->pullTaken(db, player, s.ticket);
                if (done) return;
                if (!local) {
                    // The claim's time is not tested again: a replay longer than ten seconds still
                    // counts if nobody else has claimed the ticket since. No changed row means the
                    // ticket is no longer this request's.
                    spent = db.run(
                                  "UPDATE tickets SET used = 1, claim = NULL, claimed_until = 0 "
                                  "WHERE id = $1 AND claim = $2 AND used = 0",
                                  {ticket, *claim})
                                .affected != 1;
                    if (spent) return;
                    // In the same transaction as the payment, so a pull is never on the board
                    // without its points, nor paid without its place there.
                    recordPull(db, ticket, player.id, s.board, s.distance, at, facts);
                    ranked = true;
                    // A challenge taken on its own track and beaten by someone else counts.
                    beat = facts.against &&
                           db.run(
                                 "UPDATE pulls SET beaten = beaten + 1 WHERE ticket = $1 AND "
                                 "board = $2 AND seed = $3 AND player <> $4 AND (distance < $5 "
                                 "OR (distance = $5 AND COALESCE(stop_seconds, 1e9) > $6))",
                                 {*facts.against, s.board, static_cast<std::int64_t>(seed),
                                  player.id, s.distance, s.stopSeconds.value_or(UNTIMED)})
                                   .affected == 1;
                }
                // None when another server took a step of the career first.
                paid = careers_->payPull(db, player, s, start, replay);
                if (paid) tx.commit();
            }
        });
    } catch (const DatabaseError& e) {
        // With InDoubt the commit may have gone through, so the claim is left alone. A resend then
        // finds the pull taken, or claims the ticket once the hold has run out.
        if (e.kind() != DatabaseError::Kind::InDoubt) release();
        throw;
    }
    if (done) {
        release();
        return duplicate(*done);
    }
    // No release here: the ticket was spent or has passed to another request, so there is nothing
    // of this one's to give back.
    if (spent) return refuse(409, "the ticket was used already");
    if (!paid) {
        release();
        return {503, errorBody("the career was changed by another server meanwhile; try again")};
    }

    // Read after the commit, outside it: the rank is news, the pull is kept.
    std::string rank = "null", rankToday = "null";
    if (ranked) {
        try {
            pool_.read(worker, [&](Database& db) {
                // The rank is that of the player's best pull, which need not be the one just sent.
                // One more than the players ahead, so with 4 ahead it is 5.
                const std::optional<BestRow> best = bestRowOf(db, s.board, player.id);
                if (best)
                    rank = std::to_string(
                        1 + playersAhead(db, s.board, best->distance, best->stopSeconds));
                // Without a day there is no day's ranking, and rankToday stays null.
                if (!day) return;
                const std::optional<BestRow> today = bestRowOf(db, s.board, player.id, day);
                if (today)
                    rankToday =
                        std::to_string(1 + playersAheadOnDay(db, s.board, *day, today->distance,
                                                             today->stopSeconds));
            });
        } catch (const DatabaseError& e) {
            // Only logged: the pull is already committed, and an error now would make the client
            // think that it was lost.
            log(std::string("the rank of an accepted pull could not be read: ") + e.what());
        }
    }
    log(std::string(local ? "career pull" : "ranked pull") + " from player " + player.id +
        ": board " + std::to_string(s.board) + ", " + jsonNumber(s.distance) + " ft" +
        (s.stopSeconds ? " in " + jsonNumber(*s.stopSeconds) + " s" : std::string()) +
        (ranked ? ", rank " + rank : std::string()) +
        (beat ? ", beat the challenge " + *facts.against : std::string()) + ", " +
        jsonNumber(replay.award) + " points");
    // A device's own pull has no "pull" and no ranks, since it was not recorded for a board.
    // "version" and "previous" tell the device where the payment left its career.
    return {201,
            "{\"accepted\":true,\"ranked\":" + std::string(ranked ? "true" : "false") +
                (local ? std::string() : ",\"pull\":" + jsonString(ticket)) +
                ",\"board\":" + std::to_string(s.board) +
                ",\"distance\":" + jsonNumber(s.distance) + stopField(s.stopSeconds) +
                (ranked ? ",\"rank\":" + rank + ",\"rankToday\":" + rankToday : std::string()) +
                ",\"beat\":" + (beat ? "true" : "false") + ",\"award\":" +
                jsonNumber(replay.award) + ",\"version\":" + std::to_string(paid->version) +
                ",\"previous\":" + std::to_string(paid->previous) + "}"};
}

Answer PullServer::board(int worker, int board, const std::string& player) {
    const std::int64_t today = utcDay(now());
    std::vector<BestRow> top, topToday;
    std::optional<BestRow> best, bestToday;
    std::int64_t ahead = 0, aheadToday = 0;
    pool_.read(worker, [&](Database& db) {
        top = topOfBoard(db, board, BOARD_TOP_ROWS);
        topToday = topOfBoard(db, board, BOARD_TOP_ROWS, today);
        // Without a player's id only the two lists are read, and both "you" rows stay empty.
        if (player.empty()) return;
        best = bestRowOf(db, board, player);
        if (best) ahead = playersAhead(db, board, best->distance, best->stopSeconds);
        bestToday = bestRowOf(db, board, player, today);
        if (bestToday)
            aheadToday =
                playersAheadOnDay(db, board, today, bestToday->distance, bestToday->stopSeconds);
    });
    // Equal results share a rank: the same distance, and at the stop the same time.
    auto rows = [](const std::vector<BestRow>& bests) {
        std::vector<BoardRow> out;
        for (std::size_t i = 0; i < bests.size(); ++i) {
            const BestRow& b = bests[i];
            BoardRow row;
            // A row is compared with the one before it, so the list must come sorted with the best
            // first. Distances 310, 300, 300 and 290, with no times, get ranks 1, 2, 2 and 4: a
            // tie repeats the last rank, and the next row takes its place in the list.
            row.rank = i == 0 || b.distance != bests[i - 1].distance ||
                               b.stopSeconds != bests[i - 1].stopSeconds
                           ? static_cast<int>(i) + 1
                           : out.back().rank;
            row.name = b.name;
            row.distance = b.distance;
            row.stopSeconds = b.stopSeconds;
            // The id is given only for a pull that can be raced, so a client can offer a race
            // wherever it finds one.
            if (b.raceable) row.pull = b.pull;
            out.push_back(std::move(row));
        }
        return out;
    };
    auto you = [](const std::optional<BestRow>& b, std::int64_t playersAhead) {
        std::optional<BoardRow> row;
        if (!b) return row;
        row.emplace();
        // Counted from the players ahead, not from the list, so a player below the last row shown
        // still gets a rank.
        row->rank = static_cast<int>(1 + playersAhead);
        row->distance = b->distance;
        row->stopSeconds = b->stopSeconds;
        row->pull = b->pull;
        return row;
    };
    OnlineBoard out;
    out.board = board;
    out.day = dayText(today);
    // The seed of today's track, the same number issueTicket hands out for this board today.
    out.track = trackSeed(key_, board, today);
    out.top = rows(top);
    out.you = you(best, ahead);
    out.today = rows(topToday);
    out.youToday = you(bestToday, aheadToday);
    return {200, boardJson(out)};
}

Answer PullServer::pull(int worker, const std::string& id) {
    // The form of the id is tested first, so a malformed one costs no query.
    if (!isPullId(id)) return {404, errorBody("no such pull")};
    SqlResult r;
    pool_.read(worker, [&](Database& db) {
        r = db.run(
            "SELECT players.name, pulls.board, pulls.event, pulls.day, pulls.seed, "
            "pulls.distance, pulls.stop_seconds, pulls.beaten, pulls.record FROM pulls JOIN "
            "players ON players.id = pulls.player WHERE pulls.ticket = $1",
            {id});
    });
    if (r.rows.empty()) return {404, errorBody("no such pull")};
    const SqlRow& row = r.rows[0];
    // The join below needs a record that begins with a brace, and the answer needs a day; a row
    // lacking either is answered as too old to race.
    if (!row[8] || !row[3] || row[8]->empty() || row[8]->front() != '{')
        return {404, errorBody("that pull was kept before pulls could be raced")};
    const std::int64_t day = static_cast<std::int64_t>(number(row[3]));
    // Empty for a pull that never reached the stop; stopField then leaves the field out instead of
    // sending 0.
    std::optional<double> stop;
    if (row[6]) stop = number(row[6]);
    // The kept record is an object of its own: its fields follow these.
    return {200, "{\"pull\":" + jsonString(id) + ",\"name\":" + jsonString(row[0].value_or("")) +
                     ",\"board\":" + row[1].value_or("0") + ",\"event\":" + row[2].value_or("0") +
                     ",\"day\":" + jsonString(dayText(day)) +
                     ",\"today\":" + (day == utcDay(now()) ? "true" : "false") +
                     ",\"seed\":" + std::to_string(static_cast<std::int64_t>(number(row[4]))) +
                     ",\"distance\":" + jsonNumber(number(row[5])) + stopField(stop) +
                     ",\"beaten\":" + row[7].value_or("0") + "," + row[8]->substr(1)};
}

// For career calls that need nothing but a write: the call's Answer is carried out of it. A
// DatabaseError passes through to handle().
Answer PullServer::inCareer(int worker, const std::function<Answer(Database&)>& call) {
    Answer answer;
    pool_.write(worker, [&](Database& db) { answer = call(db); });
    return answer;
}

// Public paths come first and the player's own after them, so a token is looked up only when the
// path needs one. The method is tested before any rate is charged, so a wrong one costs nothing in
// the database.
Answer PullServer::route(int worker, const HttpRequest& req) {
    const std::string& path = req.path;
    const std::string& method = req.method;
    // Where the load balancer and the monitor look: the database's state,
    // not counted against any rate.
    if (path == "/v1/health") {
        if (method != "GET") return {405, errorBody("method not allowed")};
        return health(worker);
    }
    const std::string from = address(req);
    const Limit perAddress = addressLimit(from);
    // Comes before anything but the health check can reach the database. It looks without
    // charging; each action charges the address once later on.
    if (std::optional<Answer> refused = refusedHere({perAddress})) return *refused;
    // Requests drive the cleaning, which has no thread of its own; on most calls it is one look at
    // the clock.
    tidy(worker);
    auto methodIs = [&](const char* wanted) { return method == wanted; };
    const Answer notAllowed{405, errorBody("method not allowed")};

    if (path.rfind("/v1/boards/", 0) == 0) {
        const std::string n = path.substr(11);
        // Three digits at most, which keeps the later cast to int within range. wholeNumber takes
        // no sign, so only the upper bound is left to test.
        const std::optional<std::int64_t> which = n.size() <= 3 ? wholeNumber(n) : std::nullopt;
        if (!which) return {404, errorBody("no such resource")};
        if (!methodIs("GET")) return notAllowed;
        if (*which >= BOARD_COUNT) return {404, errorBody("no board " + std::to_string(*which))};
        if (std::optional<Answer> refused = admit(worker, {perAddress})) return *refused;
        return board(worker, static_cast<int>(*which), req.param("player"));
    }
    // A board pull, whole: anyone may race it.
    if (path.rfind("/v1/pulls/", 0) == 0) {
        if (!methodIs("GET")) return notAllowed;
        if (std::optional<Answer> refused = admit(worker, {perAddress})) return *refused;
        return pull(worker, path.substr(10));
    }
    if (path == "/v1/players") {
        if (!methodIs("POST")) return notAllowed;
        // No admit() here: registerPlayer charges the address together with its own limits, after
        // it has checked the name.
        return registerPlayer(worker, req.body, from);
    }
    if (path == "/v1/signin") {
        if (!methodIs("POST")) return notAllowed;
        // Codes are short: trying them is slow from any one address.
        if (std::optional<Answer> refused =
                admit(worker, {perAddress,
                               {"signin " + from, config_.signinsPerMinute, 0,
                                "too many sign-in codes tried; try again later"}}))
            return *refused;
        return inCareer(worker, [&](Database& db) { return careers_->signIn(db, req.body); });
    }
    if (path == "/v1/awards") {
        if (!methodIs("POST")) return notAllowed;
        if (std::optional<Answer> refused = admit(worker, {perAddress})) return *refused;
        // No device token is asked for on this path. The award gets the body just as it arrived,
        // together with the signature sent for it.
        const std::string signature = req.header("x-tillgrove-signature");
        return inCareer(worker,
                        [&](Database& db) { return careers_->award(db, req.body, signature); });
    }

    // The player's own: signed in with a device's token.
    enum class Kind { None, Rename, Tickets, Pulls, Career, Steps, Codes, Devices, Revoke };
    // The path is settled first, then the method, then the player: an unknown path gets 404 and a
    // wrong method 405 without a query for the token.
    Kind kind = Kind::None;
    const char* wanted = "";
    std::string device;
    if (path == "/v1/players/me") {
        kind = Kind::Rename, wanted = "PUT";
    } else if (path == "/v1/tickets") {
        kind = Kind::Tickets, wanted = "POST";
    } else if (path == "/v1/pulls") {
        kind = Kind::Pulls, wanted = "POST";
    } else if (path == "/v1/career") {
        kind = Kind::Career, wanted = "GET";
    } else if (path == "/v1/career/actions") {
        kind = Kind::Steps, wanted = "POST";
    } else if (path == "/v1/signin-codes") {
        kind = Kind::Codes, wanted = "POST";
    } else if (path == "/v1/devices") {
        kind = Kind::Devices, wanted = "GET";
    } else if (path.rfind("/v1/devices/", 0) == 0) {
        device = path.substr(12);
        // A device's id from the path must be 1 to 64 lower-case hex digits; anything else is a
        // path that does not exist.
        const bool plain = !device.empty() && device.size() <= 64 &&
                           device.find_first_not_of("0123456789abcdef") == std::string::npos;
        if (!plain) return {404, errorBody("no such resource")};
        kind = Kind::Revoke, wanted = "DELETE";
    }
    if (kind == Kind::None) return {404, errorBody("no such resource")};
    if (!methodIs(wanted)) return notAllowed;

    std::string why;
    const std::optional<Player> player = authenticate(worker, req.header("authorization"), why);
    if (!player) {
        log("refused " + method + " " + path + " from " + from + ": " + why);
        return {401, errorBody(why)};
    }
    // Tickets, pulls and sign-in codes count against the player's rate,
    // career steps against a rate of their own (a device back online sends
    // many at once); each in the same write as the request's own.
    const Limits replays = {perAddress, playerLimit(player->id)};
    const Limits steps = {perAddress,
                          {"steps " + player->id, config_.stepsPerMinute, 0,
                           "too many requests from this player; try again later"}};
    // None when the parameter is missing or is not a plain number. The career calls are handed
    // that as it is.
    const std::optional<std::int64_t> base = wholeNumber(req.param("base"));
    switch (kind) {
        case Kind::Rename:
            if (std::optional<Answer> refused = admit(worker, {perAddress})) return *refused;
            return renamePlayer(worker, *player, req.body);
        case Kind::Tickets:
            // Only a look in memory, here and for pulls: issueTicket and submitPull charge these
            // limits in their own write, and admit() would charge them a second time.
            if (std::optional<Answer> refused = refusedHere(replays)) return *refused;
            return issueTicket(worker, *player, replays);
        case Kind::Pulls:
            if (std::optional<Answer> refused = refusedHere(replays)) return *refused;
            return submitPull(worker, *player, req.body, from, replays, base);
        case Kind::Codes:
            if (std::optional<Answer> refused = admit(worker, replays)) return *refused;
            return inCareer(worker,
                            [&](Database& db) { return careers_->signinCode(db, *player); });
        // Career, steps, devices and revoking go on to the second switch, past the limit they
        // share.
        default:
            break;
    }
    if (std::optional<Answer> refused = admit(worker, steps)) return *refused;
    switch (kind) {
        case Kind::Career: {
            const std::optional<std::int64_t> since = wholeNumber(req.param("since"));
            return inCareer(worker,
                            [&](Database& db) { return careers_->career(db, *player, since); });
        }
        case Kind::Steps: {
            const std::string entry = req.param("id");
            return inCareer(worker, [&](Database& db) {
                return careers_->takeStep(db, *player, req.body, base, entry);
            });
        }
        case Kind::Devices: {
            // Listing the devices changes nothing, so it goes through a read, unlike its
            // neighbours.
            Answer answer;
            pool_.read(worker, [&](Database& db) { answer = careers_->devices(db, *player); });
            return answer;
        }
        // Only Revoke is left here: the other kinds have returned above, and None was answered
        // with 404.
        default:
            return inCareer(worker,
                            [&](Database& db) { return careers_->revoke(db, *player, device); });
    }
}

// Turns what route() returns or throws into a response, so DatabaseError and other standard
// exceptions do not reach the worker's loop. Their details go to the log, while the client gets a
// general text.
HttpResponse PullServer::handle(int worker, const HttpRequest& req) {
    HttpResponse response;
    try {
        const Answer a = route(worker, req);
        response.status = a.status;
        response.body = a.body;
        if (!a.retryAfter.empty()) response.headers.emplace_back("Retry-After", a.retryAfter);
    } catch (const DatabaseError& e) {
        log(std::string("request failed: ") + e.what());
        // Failed means the statement itself went wrong, and sending it again would not help. The
        // other kinds, such as a lost connection or a conflict, may pass, so they get 503 and a
        // second's wait.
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
