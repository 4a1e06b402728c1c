#include "pull_server.h"

#include <fcntl.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>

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

inline constexpr std::size_t KEY_BYTES = 32;
inline constexpr std::size_t ID_BYTES = PULL_ID_LENGTH / 2;
inline constexpr std::size_t TOKEN_BYTES = 32;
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

// A time to the hard stop as the database orders it: a pull without one
// (short of the stop, or kept before times were) comes after every timed one.
inline constexpr double UNTIMED = 1e9;

std::optional<double> optionalNumber(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return std::strtod(text->c_str(), nullptr);
}

// ,"stopSeconds":T for a pull that reached the stop; nothing otherwise.
std::string stopField(std::optional<double> stopSeconds) {
    return stopSeconds ? ",\"stopSeconds\":" + jsonNumber(*stopSeconds) : "";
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

// The text of the regular file open as `fd` (closed here), without its
// trailing line breaks, when only its owner may read it and it holds at
// least `least` characters; none, with the reason, otherwise.
std::optional<std::string> readOwnerOnly(int fd, const std::string& path, const std::string& what,
                                         std::size_t least, std::string& error) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 077) != 0) {
        ::close(fd);
        error = "the " + what + " " + path + " may be read by others: chmod 600 it";
        return std::nullopt;
    }
    std::string text(1024, '\0');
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
    if (fd < 0 && errno == ENOENT) {
        const std::optional<std::string> key = randomHex(KEY_BYTES);
        if (!key) {
            error = "no random bytes for a key";
            return std::nullopt;
        }
        const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out < 0) {
            error = "cannot make the key file " + path;
            return std::nullopt;
        }
        const bool written =
            ::write(out, key->data(), key->size()) == static_cast<ssize_t>(key->size()) &&
            ::fsync(out) == 0;
        ::close(out);
        if (!written) {
            ::unlink(path.c_str());
            error = "cannot write the key file " + path;
            return std::nullopt;
        }
        return key;
    }
    if (fd < 0) {
        error = "cannot read the key file " + path;
        return std::nullopt;
    }
    return readOwnerOnly(fd, path, "key file", KEY_BYTES, error);
}

std::optional<std::string> loadSecretFile(const std::string& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        error = "cannot read the secret file " + path;
        return std::nullopt;
    }
    return readOwnerOnly(fd, path, "secret file", 32, error);
}

PullServer::PullServer(ServerConfig config, std::unique_ptr<Database> db, std::string key)
    : config_(std::move(config)),
      db_(std::move(db)),
      key_(std::move(key)),
      http_(std::make_unique<httplib::Server>()) {
    careers_ = std::make_unique<CareerService>(
        config_.career, *db_, dbMutex_, [this] { return now(); },
        [this](const std::string& line) { log(line); });
    routes();
}

PullServer::~PullServer() {
    stop();
}

std::int64_t PullServer::now() const {
    if (config_.clock) return config_.clock();
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void PullServer::log(const std::string& line) const {
    if (config_.log) {
        config_.log(line);
    } else {
        std::cerr << line << std::endl;
    }
}

bool PullServer::bind() {
    if (config_.port == 0) {
        port_ = http_->bind_to_any_port(config_.host.c_str());
        return port_ > 0;
    }
    if (!http_->bind_to_port(config_.host.c_str(), config_.port)) return false;
    port_ = config_.port;
    return true;
}

void PullServer::run() {
    http_->listen_after_bind();
}

void PullServer::stop() {
    if (http_) http_->stop();
}

std::string PullServer::address(const httplib::Request& req) const {
    if (!config_.behindProxy) return req.remote_addr;
    const std::string forwarded = req.get_header_value("X-Forwarded-For");
    if (forwarded.empty()) return req.remote_addr;
    std::string last = forwarded.substr(forwarded.rfind(',') + 1);
    while (!last.empty() && last.front() == ' ') last.erase(0, 1);
    return last.empty() ? req.remote_addr : last;
}

bool PullServer::allow(const std::string& key, double perMinute, double burst) {
    if (burst <= 0) burst = perMinute;
    const std::int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count();
    std::lock_guard<std::mutex> lock(bucketMutex_);
    // A flood of addresses must not grow the table without end: full buckets
    // carry no state and are dropped.
    if (buckets_.size() > 100000) {
        for (auto it = buckets_.begin(); it != buckets_.end();) {
            if (ms - it->second.updatedMs > 60000)
                it = buckets_.erase(it);
            else
                ++it;
        }
    }
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst, ms});
    Bucket& b = it->second;
    if (!fresh) {
        b.tokens = std::min(burst, b.tokens + (ms - b.updatedMs) * perMinute / 60000.0);
        b.updatedMs = ms;
    }
    if (b.tokens < 1) return false;
    b.tokens -= 1;
    return true;
}

std::optional<PullServer::Player> PullServer::authenticate(const std::string& header,
                                                           std::string& why) {
    const std::string prefix = "Bearer ";
    why = header.empty() ? "no Authorization: Bearer PLAYER:TOKEN header"
                         : "unknown player or wrong token";
    if (header.rfind(prefix, 0) != 0) return std::nullopt;
    const std::string credentials = header.substr(prefix.size());
    const std::size_t colon = credentials.find(':');
    if (colon == std::string::npos) return std::nullopt;
    const std::string id = credentials.substr(0, colon);
    const std::string hash = sha256Hex(credentials.substr(colon + 1));
    SqlResult r;
    {
        std::lock_guard<std::mutex> lock(dbMutex_);
        r = db_->run(
            "SELECT devices.id, devices.token_hash, devices.revoked, players.name FROM devices "
            "JOIN players ON players.id = devices.player WHERE devices.player = $1",
            {id});
    }
    // Every device's hash is compared in full, and one for an unknown
    // player too, so the time says nothing.
    std::optional<Player> found;
    bool revoked = false;
    const std::string none(hash.size(), '0');
    if (r.rows.empty()) constantTimeEqual(hash, none);
    for (const SqlRow& row : r.rows) {
        if (!constantTimeEqual(hash, row[1].value_or(none))) continue;
        if (row[2]) {
            revoked = true;
            continue;
        }
        found = Player{id, row[3].value_or(""), row[0].value_or("")};
    }
    if (!found && revoked) why = "this device was signed out of the career";
    return found;
}

Answer PullServer::registerPlayer(const std::string& body, const std::string& address) {
    const std::optional<std::string> raw = nameFromBody(body);
    const NameCheck name = checkName(raw.value_or(""));
    if (!name.error.empty()) return {400, errorBody(name.error)};
    // Names cost nothing: many players from one address or one block of
    // addresses is a flood, however the addresses are spread inside it.
    if (!allow("register " + address, config_.registrationsPerHour / 60,
               config_.registrationsPerHour) ||
        !allow("register block " + addressBlock(address), config_.blockRegistrationsPerHour / 60,
               config_.blockRegistrationsPerHour)) {
        log("refused a registration from " + address + ": too many from there");
        return {429, errorBody("too many new players from this network; try again later")};
    }
    const std::optional<std::string> id = randomHex(ID_BYTES);
    if (!id) return {500, errorBody("no random bytes; try again later")};
    std::optional<std::pair<std::string, std::string>> device;
    const auto taken = [&] {
        return !db_->run("SELECT 1 FROM players WHERE name_key = $1", {name.key}).rows.empty();
    };
    {
        std::lock_guard<std::mutex> lock(dbMutex_);
        if (taken()) return {409, errorBody("the name \"" + name.name + "\" is taken")};
        try {
            Transaction tx(*db_);
            db_->run(
                "INSERT INTO players (id, token_hash, name, name_key, created) VALUES ($1, "
                "'', $2, $3, $4)",
                {*id, name.name, name.key, now()});
            device = careers_->newDevice(*id);
            if (!device) return {500, errorBody("no random bytes; try again later")};
            careers_->beginCareer(*id);
            tx.commit();
        } catch (const std::exception&) {
            // Another server took the name at the same moment.
            if (taken()) return {409, errorBody("the name \"" + name.name + "\" is taken")};
            throw;
        }
    }
    return {201, "{\"player\":" + jsonString(*id) + ",\"token\":" + jsonString(device->second) +
                     ",\"device\":" + jsonString(device->first) +
                     ",\"name\":" + jsonString(name.name) + "}"};
}

Answer PullServer::renamePlayer(const Player& player, const std::string& body) {
    const std::optional<std::string> raw = nameFromBody(body);
    const NameCheck name = checkName(raw.value_or(""));
    if (!name.error.empty()) return {400, errorBody(name.error)};
    {
        std::lock_guard<std::mutex> lock(dbMutex_);
        if (!db_->run("SELECT 1 FROM players WHERE name_key = $1 AND id <> $2",
                      {name.key, player.id})
                 .rows.empty())
            return {409, errorBody("the name \"" + name.name + "\" is taken")};
        db_->run("UPDATE players SET name = $1, name_key = $2 WHERE id = $3",
                 {name.name, name.key, player.id});
    }
    return {200,
            "{\"player\":" + jsonString(player.id) + ",\"name\":" + jsonString(name.name) + "}"};
}

Answer PullServer::issueTicket(const Player& player) {
    const std::optional<std::string> id = randomHex(ID_BYTES);
    if (!id) return {500, errorBody("no random bytes; try again later")};
    const std::int64_t issued = now();
    const std::int64_t expires = issued + config_.ticketSeconds;
    // The ticket names the day it was issued on: its pulls run on that
    // day's tracks, whenever they are sent.
    const std::int64_t day = utcDay(issued);
    const std::string signedPart = *id + "." + std::to_string(day) + "." + std::to_string(expires);
    const std::string mac = hmacSha256Hex(key_, signedPart + "." + player.id);
    {
        std::lock_guard<std::mutex> lock(dbMutex_);
        // The player's tickets that ran out unused go as new ones come,
        // once no pull started in time on one can still arrive.
        db_->run("DELETE FROM tickets WHERE player = $1 AND used = 0 AND expires < $2",
                 {player.id, issued - config_.career.lateSeconds});
        const SqlResult open =
            db_->run("SELECT COUNT(*) FROM tickets WHERE player = $1 AND used = 0 AND expires > $2",
                     {player.id, issued});
        if (number(open.rows.at(0).at(0)) >= config_.maxOpenTickets)
            return {429, errorBody("too many unspent tickets; finish a pull or wait for one to "
                                   "expire")};
        db_->run(
            "INSERT INTO tickets (id, player, seed, expires, used, day) VALUES ($1, $2, 0, $3, 0, "
            "$4)",
            {*id, player.id, expires, day});
    }
    std::string seeds;
    for (int board = 0; board < BOARD_COUNT; ++board)
        seeds += (board > 0 ? "," : "") + std::to_string(trackSeed(key_, board, day));
    return {201, "{\"ticket\":" + jsonString(signedPart + "." + mac) +
                     ",\"day\":" + jsonString(dayText(day)) + ",\"seeds\":[" + seeds +
                     "],\"expires\":" + std::to_string(expires) + "}"};
}

std::vector<PullServer::Best> PullServer::topPulls(int board, std::optional<std::int64_t> day) {
    // Each player's best pull (the window picks it), then the best of those.
    const std::string where = day ? "board = $1 AND day = $3" : "board = $1";
    std::vector<SqlParam> params{board, BOARD_TOP_ROWS};
    if (day) params.emplace_back(*day);
    const SqlResult r = db_->run(
        "SELECT ranked.ticket, players.name, ranked.distance, ranked.stop_seconds, "
        "ranked.raceable FROM (SELECT ticket, player, distance, stop_seconds, CASE WHEN record IS "
        "NULL THEN 0 ELSE 1 END AS raceable, ROW_NUMBER() OVER (PARTITION BY player ORDER BY "
        "distance DESC, COALESCE(stop_seconds, 1e9) ASC, created ASC, ticket ASC) AS n FROM pulls "
        "WHERE " +
            where +
            ") AS ranked JOIN players ON players.id = ranked.player WHERE ranked.n = 1 ORDER BY "
            "ranked.distance DESC, COALESCE(ranked.stop_seconds, 1e9) ASC, players.id LIMIT $2",
        params);
    std::vector<Best> out;
    for (const SqlRow& row : r.rows) {
        Best b;
        b.pull = row[0].value_or("");
        b.name = row[1].value_or("");
        b.distance = number(row[2]);
        b.stopSeconds = optionalNumber(row[3]);
        b.raceable = row[4].value_or("0") == "1";
        out.push_back(std::move(b));
    }
    return out;
}

std::optional<PullServer::Best> PullServer::bestOf(int board, std::optional<std::int64_t> day,
                                                   const std::string& player) {
    const std::string where = day ? " AND day = $3" : "";
    std::vector<SqlParam> params{board, player};
    if (day) params.emplace_back(*day);
    const SqlResult r = db_->run(
        "SELECT ticket, distance, stop_seconds FROM pulls WHERE board = $1 AND player = $2" +
            where + " ORDER BY distance DESC, COALESCE(stop_seconds, 1e9) ASC, created ASC LIMIT 1",
        params);
    if (r.rows.empty()) return std::nullopt;
    Best b;
    b.pull = r.rows[0][0].value_or("");
    b.distance = number(r.rows[0][1]);
    b.stopSeconds = optionalNumber(r.rows[0][2]);
    return b;
}

int PullServer::rankOf(int board, std::optional<std::int64_t> day, double distance,
                       std::optional<double> stopSeconds) {
    // A player with any better pull has a better best.
    const std::string where = day ? " AND day = $4" : "";
    std::vector<SqlParam> params{board, distance, stopSeconds.value_or(UNTIMED)};
    if (day) params.emplace_back(*day);
    const SqlResult r =
        db_->run("SELECT COUNT(DISTINCT player) FROM pulls WHERE board = $1" + where +
                     " AND (distance > $2 OR (distance = $2 AND COALESCE(stop_seconds, 1e9) < $3))",
                 params);
    return 1 + static_cast<int>(number(r.rows.at(0).at(0)));
}

Answer PullServer::submitPull(const Player& player, const std::string& body,
                              const std::string& address, std::optional<std::int64_t> base) {
    auto refuse = [&](int status, const std::string& reason) {
        log("refused pull from player " + player.id + " at " + address + ": " + reason);
        return Answer{status, errorBody(reason)};
    };
    PullSubmission s;
    std::string error;
    if (!decodeSubmission(body, s, error)) return refuse(400, error);
    const std::int64_t at = now();
    const auto duplicate = [&](std::int64_t version) {
        return Answer{200, "{\"accepted\":true,\"duplicate\":true,\"previous\":" +
                               std::to_string(version - 1) + "}"};
    };

    // The ticket: one of this server's, signed for this player, unused, and
    // a pull started in its time arrives within the late limit; or the
    // device's own, whose pull counts for the career but not on a board.
    const bool local = s.ticket.rfind(DEVICE_TICKET_PREFIX, 0) == 0;
    const std::vector<std::string> fields = split(s.ticket, '.');
    std::uint32_t seed = s.seed;
    std::optional<std::int64_t> day;
    if (local) {
        if (s.ticket.size() > 80) return refuse(400, "the device's ticket is too long");
        std::lock_guard<std::mutex> lock(dbMutex_);
        if (const std::optional<std::int64_t> done = careers_->pullTaken(player, s.ticket))
            return duplicate(*done);
    } else {
        if (fields.size() != 4 ||
            !constantTimeEqual(hmacSha256Hex(key_, fields[0] + "." + fields[1] + "." + fields[2] +
                                                       "." + player.id),
                               fields[3])) {
            return refuse(409, "the ticket is unknown or not this player's");
        }
        std::lock_guard<std::mutex> lock(dbMutex_);
        const SqlResult r =
            db_->run("SELECT seed, expires, used, day FROM tickets WHERE id = $1 AND player = $2",
                     {fields[0], player.id});
        if (r.rows.empty()) return refuse(409, "the ticket is unknown or not this player's");
        if (r.rows[0][2].value_or("0") != "0") {
            // Sent again after its answer was lost: it counted once.
            if (const std::optional<std::int64_t> done = careers_->pullTaken(player, s.ticket))
                return duplicate(*done);
            return refuse(409, "the ticket was used already");
        }
        if (number(r.rows[0][1]) + static_cast<double>(config_.career.lateSeconds) <=
            static_cast<double>(at))
            return refuse(409, "the ticket ran out more than " +
                                   std::to_string(config_.career.lateSeconds / 86400) +
                                   " days before the pull arrived");
        // A ticket of its day runs on the day's track of the board; one
        // issued before there were days' tracks, on its own seed (and on no
        // day's ranking).
        if (r.rows[0][3]) {
            day = static_cast<std::int64_t>(number(r.rows[0][3]));
            seed = trackSeed(key_, s.board, *day);
        } else {
            seed = static_cast<std::uint32_t>(number(r.rows[0][0]));
        }
    }

    if (const std::optional<std::string> problem = submissionProblem(s))
        return refuse(422, *problem);
    // The set-up the career held when the pull started, and nothing else.
    PullStartRow start;
    {
        std::lock_guard<std::mutex> lock(dbMutex_);
        if (std::optional<Answer> conflict = careers_->pullConflict(player, s, base, start))
            return *conflict;
    }
    const PullEntry entry = CareerService::entryOf(start);
    const PullReplayResult replay = replayPull(s.setup, seed, s.inputs, entry);
    if (!replay.ok && replay.fault) {
        log("could not run a pull of player " + player.id + " again: " + replay.error);
        return {503, errorBody("the server could not run the pull again; it is tried later")};
    }
    if (!replay.ok) return refuse(422, "the pull does not run again: " + replay.error);
    if (replay.distance != s.distance)
        return refuse(422, "the pull run again reaches " + jsonNumber(replay.distance) +
                               " ft, not the " + jsonNumber(s.distance) + " ft claimed");
    // The tie-break at the stop is checked as the distance is.
    if (replay.stopSeconds != s.stopSeconds) {
        const auto said = [](std::optional<double> t) {
            return t ? "the stop in " + jsonNumber(*t) + " s" : std::string("no stop");
        };
        return refuse(422, "the pull run again reaches " + said(replay.stopSeconds) + ", not " +
                               said(s.stopSeconds) + " as claimed");
    }
    if (replay.award != s.award)
        return refuse(422, "the pull run again pays " + jsonNumber(replay.award) +
                               " points, not the " + jsonNumber(s.award) + " claimed");

    // Kept whole, so that anyone may race it as a ghost.
    const std::string record =
        "{\"setup\":" + encodeSetup(s.setup) + ",\"inputs\":" + encodeInputs(s.inputs) + "}";
    const std::optional<std::string> against =
        s.against.empty() ? std::nullopt : std::optional<std::string>(s.against);
    std::lock_guard<std::mutex> lock(dbMutex_);
    for (int attempt = 0; attempt < 5; ++attempt) {
        Transaction tx(*db_);
        std::optional<int> rank, rankToday;
        bool beat = false;
        if (!local) {
            // Taking the ticket is one statement in the database, so two
            // servers sharing it cannot both take it.
            const SqlResult taken = db_->run(
                "UPDATE tickets SET used = 1 WHERE id = $1 AND player = $2 AND used = 0 AND "
                "expires > $3",
                {fields[0], player.id, at - config_.career.lateSeconds});
            if (taken.affected != 1) return refuse(409, "the ticket was used already");
            db_->run(
                "INSERT INTO pulls (ticket, player, board, distance, created, day, seed, "
                "stop_seconds, event, record, against) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, "
                "$9, $10, $11)",
                {fields[0], player.id, s.board, s.distance, at, SqlParam::orNull(day),
                 static_cast<std::int64_t>(seed), SqlParam::orNull(s.stopSeconds), entry.event,
                 record, SqlParam::orNull(against)});
            // A challenge taken on its own track and beaten by someone else counts.
            if (against) {
                beat = db_->run(
                              "UPDATE pulls SET beaten = beaten + 1 WHERE ticket = $1 AND "
                              "board = $2 AND seed = $3 AND player <> $4 AND (distance < $5 OR "
                              "(distance = $5 AND COALESCE(stop_seconds, 1e9) > $6))",
                              {*against, s.board, static_cast<std::int64_t>(seed), player.id,
                               s.distance, s.stopSeconds.value_or(UNTIMED)})
                           .affected == 1;
            }
            const std::optional<Best> best = bestOf(s.board, std::nullopt, player.id);
            rank = rankOf(s.board, std::nullopt, best->distance, best->stopSeconds);
            if (day) {
                const std::optional<Best> bestToday = bestOf(s.board, day, player.id);
                rankToday = rankOf(s.board, day, bestToday->distance, bestToday->stopSeconds);
            }
        }
        const std::optional<CareerService::Paid> paid = careers_->payPull(player, s, start, replay);
        if (!paid) continue;  // another server took a step of the career first
        tx.commit();
        log(std::string(local ? "career pull" : "ranked pull") + " from player " + player.id +
            ": board " + std::to_string(s.board) + ", " + jsonNumber(s.distance) + " ft" +
            (s.stopSeconds ? " in " + jsonNumber(*s.stopSeconds) + " s" : std::string()) +
            (rank ? ", rank " + std::to_string(*rank) : std::string()) +
            (beat ? ", beat the challenge " + *against : std::string()) + ", " +
            jsonNumber(replay.award) + " points");
        return {201,
                "{\"accepted\":true,\"ranked\":" + std::string(rank ? "true" : "false") +
                    (local ? std::string() : ",\"pull\":" + jsonString(fields[0])) +
                    ",\"board\":" + std::to_string(s.board) +
                    ",\"distance\":" + jsonNumber(s.distance) + stopField(s.stopSeconds) +
                    (rank ? ",\"rank\":" + std::to_string(*rank) : std::string()) +
                    (rank ? ",\"rankToday\":" + (rankToday ? std::to_string(*rankToday) : "null")
                          : std::string()) +
                    ",\"beat\":" + (beat ? "true" : "false") + ",\"award\":" +
                    jsonNumber(replay.award) + ",\"version\":" + std::to_string(paid->version) +
                    ",\"previous\":" + std::to_string(paid->previous) + "}"};
    }
    return {503, errorBody("the career was changed by another server meanwhile; try again")};
}

Answer PullServer::board(int board, const std::string& player) {
    const std::int64_t today = utcDay(now());
    std::lock_guard<std::mutex> lock(dbMutex_);
    // Equal results share a rank: the same distance, and at the stop the same time.
    auto rows = [](const std::vector<Best>& top) {
        std::vector<BoardRow> out;
        for (std::size_t i = 0; i < top.size(); ++i) {
            const Best& b = top[i];
            BoardRow row;
            row.rank = i == 0 || b.distance != top[i - 1].distance ||
                               b.stopSeconds != top[i - 1].stopSeconds
                           ? static_cast<int>(i) + 1
                           : out.back().rank;
            row.name = b.name;
            row.distance = b.distance;
            row.stopSeconds = b.stopSeconds;
            if (b.raceable) row.pull = b.pull;
            out.push_back(std::move(row));
        }
        return out;
    };
    auto you = [&](std::optional<std::int64_t> day) -> std::optional<BoardRow> {
        if (player.empty()) return std::nullopt;
        const std::optional<Best> best = bestOf(board, day, player);
        if (!best) return std::nullopt;
        BoardRow row;
        row.rank = rankOf(board, day, best->distance, best->stopSeconds);
        row.distance = best->distance;
        row.stopSeconds = best->stopSeconds;
        row.pull = best->pull;
        return row;
    };
    OnlineBoard out;
    out.board = board;
    out.day = dayText(today);
    out.track = trackSeed(key_, board, today);
    out.top = rows(topPulls(board, std::nullopt));
    out.you = you(std::nullopt);
    out.today = rows(topPulls(board, today));
    out.youToday = you(today);
    return {200, boardJson(out)};
}

Answer PullServer::pull(const std::string& id) {
    if (!isPullId(id)) return {404, errorBody("no such pull")};
    SqlResult r;
    {
        std::lock_guard<std::mutex> lock(dbMutex_);
        r = db_->run(
            "SELECT players.name, pulls.board, pulls.event, pulls.day, pulls.seed, "
            "pulls.distance, pulls.stop_seconds, pulls.beaten, pulls.record FROM pulls JOIN "
            "players ON players.id = pulls.player WHERE pulls.ticket = $1",
            {id});
    }
    if (r.rows.empty()) return {404, errorBody("no such pull")};
    const SqlRow& row = r.rows[0];
    if (!row[8] || !row[3] || row[8]->empty() || row[8]->front() != '{')
        return {404, errorBody("that pull was kept before pulls could be raced")};
    const std::int64_t day = static_cast<std::int64_t>(number(row[3]));
    // The kept record is an object of its own: its fields follow these.
    return {200, "{\"pull\":" + jsonString(id) + ",\"name\":" + jsonString(row[0].value_or("")) +
                     ",\"board\":" + row[1].value_or("0") + ",\"event\":" + row[2].value_or("0") +
                     ",\"day\":" + jsonString(dayText(day)) +
                     ",\"today\":" + (day == utcDay(now()) ? "true" : "false") +
                     ",\"seed\":" + std::to_string(static_cast<std::int64_t>(number(row[4]))) +
                     ",\"distance\":" + jsonNumber(number(row[5])) +
                     stopField(optionalNumber(row[6])) + ",\"beaten\":" + row[7].value_or("0") +
                     "," + row[8]->substr(1)};
}

void PullServer::routes() {
    httplib::Server& http = *http_;
    http.set_payload_max_length(config_.maxBodyBytes);

    auto send = [](httplib::Response& res, const Answer& a) {
        res.status = a.status;
        res.set_content(a.body, "application/json");
    };
    // Every request: its address's rate, and a body over the limit refused
    // from its header, before a byte of it is read.
    http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        const std::string length = req.get_header_value("Content-Length");
        const std::optional<std::int64_t> bytes = wholeNumber(length);
        if (!length.empty() &&
            (!bytes || *bytes > static_cast<std::int64_t>(config_.maxBodyBytes))) {
            log("refused a body of " + length + " bytes from " + address(req));
            res.status = 413;
            res.set_header("Connection", "close");
            res.set_content(errorBody("the body is over the limit of " +
                                      std::to_string(config_.maxBodyBytes) + " bytes"),
                            "application/json");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (!allow("address " + address(req), config_.addressPerMinute)) {
            res.status = 429;
            res.set_header("Retry-After", "60");
            res.set_content(errorBody("too many requests from this address; try again later"),
                            "application/json");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return;
        const char* reason = res.status == 404   ? "no such resource"
                             : res.status == 413 ? "the body is over the limit"
                             : res.status == 405 ? "method not allowed"
                                                 : "the request was refused";
        res.set_content(errorBody(reason), "application/json");
    });
    http.set_exception_handler(
        [this](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
            try {
                if (ep) std::rethrow_exception(ep);
            } catch (const std::exception& e) {
                log(std::string("request failed: ") + e.what());
            } catch (...) {
                log("request failed");
            }
            res.status = 500;
            res.set_content(errorBody("the server failed; try again later"), "application/json");
        });

    // Runs `handler` for an authenticated player, 401 otherwise; tickets and
    // pulls count against the player's rate, career steps against a rate of
    // their own (a device back online sends many at once).
    enum class Limit { None, Replays, Steps };
    using Authed = std::function<Answer(const Player&, const httplib::Request&)>;
    auto authed = [this, send](Limit limited, Authed handler) {
        return [this, send, limited, handler](const httplib::Request& req, httplib::Response& res) {
            std::string why;
            const std::optional<Player> player =
                authenticate(req.get_header_value("Authorization"), why);
            if (!player) {
                log("refused " + req.method + " " + req.path + " from " + address(req) + ": " +
                    why);
                send(res, {401, errorBody(why)});
                return;
            }
            const bool allowed =
                limited == Limit::Replays ? allow("player " + player->id, config_.playerPerMinute)
                : limited == Limit::Steps ? allow("steps " + player->id, config_.stepsPerMinute)
                                          : true;
            if (!allowed) {
                res.set_header("Retry-After", "60");
                send(res, {429, errorBody("too many requests from this player; try again later")});
                return;
            }
            send(res, handler(*player, req));
        };
    };

    http.Get("/v1/health", [send](const httplib::Request&, httplib::Response& res) {
        send(res, {200, "{\"ok\":true}"});
    });
    // The version a device's record stood on, when it says.
    auto base = [](const httplib::Request& req) -> std::optional<std::int64_t> {
        return wholeNumber(req.get_param_value("base"));
    };
    http.Post("/v1/players", [this, send](const httplib::Request& req, httplib::Response& res) {
        send(res, registerPlayer(req.body, address(req)));
    });
    http.Put("/v1/players/me",
             authed(Limit::None, [this](const Player& p, const httplib::Request& req) {
                 return renamePlayer(p, req.body);
             }));
    http.Post("/v1/tickets",
              authed(Limit::Replays,
                     [this](const Player& p, const httplib::Request&) { return issueTicket(p); }));
    http.Post("/v1/pulls",
              authed(Limit::Replays, [this, base](const Player& p, const httplib::Request& req) {
                  return submitPull(p, req.body, address(req), base(req));
              }));
    http.Get("/v1/career",
             authed(Limit::Steps, [this](const Player& p, const httplib::Request& req) {
                 return careers_->career(p, wholeNumber(req.get_param_value("since")));
             }));
    http.Post("/v1/career/actions",
              authed(Limit::Steps, [this, base](const Player& p, const httplib::Request& req) {
                  return careers_->takeStep(p, req.body, base(req), req.get_param_value("id"));
              }));
    http.Post("/v1/signin-codes",
              authed(Limit::Replays, [this](const Player& p, const httplib::Request&) {
                  return careers_->signinCode(p);
              }));
    http.Post("/v1/signin", [this, send](const httplib::Request& req, httplib::Response& res) {
        // Codes are short: trying them is slow from any one address.
        if (!allow("signin " + address(req), config_.signinsPerMinute)) {
            res.set_header("Retry-After", "60");
            send(res, {429, errorBody("too many sign-in codes tried; try again later")});
            return;
        }
        send(res, careers_->signIn(req.body));
    });
    http.Get("/v1/devices", authed(Limit::Steps, [this](const Player& p, const httplib::Request&) {
                 return careers_->devices(p);
             }));
    http.Delete(R"(/v1/devices/([0-9a-f]{1,64}))",
                authed(Limit::Steps, [this](const Player& p, const httplib::Request& req) {
                    return careers_->revoke(p, req.matches[1].str());
                }));
    http.Post("/v1/awards", [this, send](const httplib::Request& req, httplib::Response& res) {
        send(res, careers_->award(req.body, req.get_header_value("X-Tillgrove-Signature")));
    });
    http.Get(R"(/v1/pulls/([0-9a-f]{1,64}))",
             [this, send](const httplib::Request& req, httplib::Response& res) {
                 send(res, pull(req.matches[1].str()));
             });
    http.Get(R"(/v1/boards/(\d{1,3}))",
             [this, send](const httplib::Request& req, httplib::Response& res) {
                 const int n = std::atoi(req.matches[1].str().c_str());
                 if (n < 0 || n >= BOARD_COUNT) {
                     send(res, {404, errorBody("no board " + std::to_string(n))});
                     return;
                 }
                 send(res, board(n, req.get_param_value("player")));
             });
}

}  // namespace tg::server
