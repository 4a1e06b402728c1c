// The load benchmark of tillgrove-server (make bench-server): boards filled
// to a million pulls of 200,000 players, then wrk (Debian's) against
//   - one process on SQLite,
//   - one process on PostgreSQL,
//   - four processes behind nginx with TLS on one PostgreSQL,
// the last two started by scripts/server-cluster.sh, as deployed. For each:
// board views and verified submissions a second with their p50 and p99 at
// 1, 64 and 256 connections, the CPU each verification costs, while 1,000
// idle connections stay open beside them. The board queries themselves are
// timed on the filled databases, the old ones beside the new, with their
// plans. The figures go into the report between markers named by --label,
// so a run against an older server (--server) keeps its own table.
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "boards.h"
#include "common/scratch_directory.h"
#include "crypto.h"
#include "data/json.h"
#include "database.h"
#include "headless/pull_replay.h"
#include "support/ranked_pull.h"

// Measures a pull server from outside. main plays a few real pulls once, and sqliteRun and
// clusterRun each fill a database, start the server as a child process and hand its address to
// measure. measure holds idle connections open, writes wrk's scripts and ticket files, and runs
// wrk at each connection count, sampling CPU time from /proc before and after. The figures gather
// in Figures and QueryTimes, which report turns into Markdown tables. Filling comes before the
// server starts, so the start time includes its migration, and tickets are written to the database
// the server is already using.
extern char** environ;

namespace {

using namespace tg;
using namespace tg::server;
using Clock = std::chrono::steady_clock;

// The recorded pulls and the tickets must carry this same seed: playPulls drives the game with it
// and makeTickets signs it into each ticket. With two different seeds, a replay of the submission
// would not run the pull that was recorded.
inline constexpr std::uint32_t SEED = 1234567;
// Stands in the submission bodies where the ticket goes. The search text in WRK_PULLS is a second
// copy of this string, so both must change together.
inline constexpr const char* TICKET_MARK = "@@TICKET@@";
// The players who submit in the benchmark (their tokens are known).
inline constexpr int SUBMITTERS = 5000;
// Shared by both sides: makeTickets signs with it, and sqliteRun and clusterRun write it to the
// key file the server is started with. The tickets are therefore made here without asking the
// server for them.
const char* const KEY = "5e1f6c0a9d3b47e28c61f0a4b7d2e9c35e1f6c0a9d3b47e28c61f0a4b7d2e9c3";

struct Options {
    std::string report, label = "after", server, cluster;
    long pulls = 1000000, players = 200000;
    int seconds = 8, idle = 1000;
    // Searched for each configuration's name as a substring, so the order and the separator do not
    // matter: "sqlite,cluster" runs the first and the last and leaves out the single PostgreSQL
    // process.
    std::string only = "sqlite,postgresql,cluster";
    // --fill-only: fill the database at TILLGROVE_DATABASE and stop (the
    // cluster script runs this before its servers start).
    bool fillOnly = false;
    // The board queries timed too (they migrate the boards to the newest
    // schema, which an older server's run must not meet).
    bool queries = true;
};

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// 32 hexadecimal digits padded with zeros, so player 255 is thirty zeros and "ff". The board
// script in WRK_BOARDS builds the same form with its own format string; if one changes, the other
// must follow or the requests name players who do not exist.
std::string playerId(long i) {
    char id[40];
    std::snprintf(id, sizeof id, "%032lx", i);
    return id;
}
// The plain token, which the submissions send after the player id and a colon. fill stores only
// its SHA-256 in the players table, so the token has to be computable from the player's number
// alone.
std::string playerToken(long i) {
    return "token" + std::to_string(i);
}

// Rows in batches: (?, ?, ...), (?, ?, ...) with numbered parameters.
class BatchInsert {
public:
    // The head is the statement up to VALUES, and columns must equal the number of columns it
    // names. Each row passed to add needs at least that many values, since add reads them by index
    // without a check.
    BatchInsert(Database& db, std::string head, int columns)
        : db_(db), head_(std::move(head)), columns_(columns) {}
    // Sends the rows still waiting, so an object has to go out of scope before the transaction is
    // committed. The inner braces in fill and makeTickets exist for that; without them the last
    // partial batch would come after the commit.
    ~BatchInsert() { flush(); }
    void add(std::vector<SqlParam> row) {
        if (!sql_.empty()) sql_ += ",";
        sql_ += "(";
        for (int c = 0; c < columns_; ++c) {
            // Parameters are numbered through the whole batch, not per row: with five columns the
            // first row takes $1 to $5 and the second $6 to $10. The number comes from the size
            // before the push, so this line must stay ahead of the push_back.
            sql_ += (c ? ",$" : "$") + std::to_string(params_.size() + 1);
            params_.push_back(std::move(row[static_cast<std::size_t>(c)]));
        }
        sql_ += ")";
        // Bounds the parameters in one statement. Checked after a whole row, it sends 400 rows at
        // a time with five columns and 500 with four.
        if (params_.size() >= 2000) flush();
    }
    void flush() {
        // With no rows the statement would end after VALUES, which is not valid SQL. This also
        // makes the destructor harmless when the last add has just flushed.
        if (params_.empty()) return;
        db_.run(head_ + " VALUES " + sql_, params_);
        params_.clear();
        sql_.clear();
    }

private:
    Database& db_;
    std::string head_, sql_;
    int columns_;
    std::vector<SqlParam> params_;
};

// The boards as they were before bests were kept: players, spent tickets
// and their pulls, distances spread round each board's typical pull.
void fill(const std::string& where, const Options& o) {
    const Clock::time_point t0 = Clock::now();
    std::unique_ptr<Database> db = openDatabase(where);
    // Stops at schema version 1, so that bringing the filled boards up to date is left to the
    // server's start, and its cost falls into the time measured there.
    migrate(*db, 1);
    db->begin();
    {
        BatchInsert players(*db, "INSERT INTO players (id, token_hash, name, created)", 4);
        for (long i = 0; i < o.players; ++i)
            players.add({playerId(i), sha256Hex(playerToken(i)), "Player " + std::to_string(i),
                         std::int64_t{1700000000}});
    }
    // A fixed seed, unlike the one in measure, so repeated fills with the same counts on the same
    // build draw the same players, boards and distances.
    std::mt19937_64 random(42);
    std::uniform_int_distribution<long> anyPlayer(0, o.players - 1);
    // Weights for boards 0, 1 and 2: about half of the pulls go to board 0, which timeQueries
    // relies on as the biggest board.
    std::discrete_distribution<int> anyBoard({50, 30, 20});
    const double typical[] = {180, 220, 260};
    std::normal_distribution<double> spread(0, 30);
    {
        BatchInsert tickets(*db, "INSERT INTO tickets (id, player, seed, expires, used)", 5);
        BatchInsert pulls(*db, "INSERT INTO pulls (ticket, player, board, distance, created)", 5);
        for (long i = 0; i < o.pulls; ++i) {
            // Every player pulls at least once; the rest fall anywhere.
            const long p = i < o.players ? i : anyPlayer(random);
            const int board = anyBoard(random);
            // A normal spread of 30 round the board's typical distance, held within 5 to 330. The
            // lower bound means that every filled distance is above 0, which the slowest rank
            // query in timeQueries counts on.
            const double d = std::clamp(typical[board] + spread(random), 5.0, 330.0);
            // Replaces the leading zero of the padded number by "f", so ticket 1 is "f", thirty
            // zeros and "1". The ids stay 32 digits long and are unique by the pull's number.
            const std::string ticket = "f" + playerId(i).substr(1);
            tickets.add({ticket, playerId(p), std::int64_t{1}, std::int64_t{1700000600}, 1});
            pulls.add({ticket, playerId(p), board, d, std::int64_t{1700000000} + i});
        }
    }
    db->commit();
    std::cerr << "filled " << where << " with " << o.pulls << " pulls of " << o.players
              << " players in " << seconds(t0) << " s\n";
}

struct Pulls {
    std::vector<std::string> templates;  // submission JSON with TICKET_MARK for the ticket
    std::vector<std::string> setups;     // each one's set-up, as a career logs a pull's start
};

// Real pulls of the headless game on the seed every benchmark ticket has:
// a few ways of driving, each sent with many tickets.
Pulls playPulls() {
    Pulls out;
    std::vector<RankedPullPlay> ways(4);
    ways[0].varied = true;
    ways[1].varied = false;
    ways[2].keysAndPad = true;
    ways[3].noisyTilt = true;
    for (RankedPullPlay& play : ways) {
        play.ticket = TICKET_MARK;
        play.seed = SEED;
        const std::string body = playRankedPull(play);
        PullSubmission s;
        std::string error;
        // A way of driving that gives no readable submission is left out of both lists at once, so
        // index w in templates and in setups is the same pull. If none is left, main stops before
        // makeTickets divides by their number.
        if (body.empty() || !decodeSubmission(body, s, error)) continue;
        out.templates.push_back(body);
        out.setups.push_back(encodeSetup(s.setup));
    }
    return out;
}

// `count` unspent tickets of the submitting players, signed with the key,
// as "PLAYER:TOKEN TICKET WAY" lines; where the server keeps careers, each
// with the start of its pull in the player's career, as a device sends it.
std::vector<std::string> makeTickets(const std::string& where, int count, const Pulls& pulls,
                                     std::mt19937_64& random) {
    const int ways = static_cast<int>(pulls.templates.size());
    std::unique_ptr<Database> db = openDatabase(where);
    // Schema version 2 is taken as the sign that the server keeps careers. It is read from the
    // database after the server has migrated it, so an older server's run simply gets no rows in
    // pull_starts.
    const bool careers =
        !db->run("SELECT version FROM schema_version WHERE version = 2").rows.empty();
    // One hour ahead, in seconds of the system clock because the server compares real time. Taking
    // the 3600 off again below gives the moment of this call as the pull's start.
    const std::int64_t expires = std::chrono::duration_cast<std::chrono::seconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count() +
                                 3600;
    std::vector<std::string> lines;
    db->begin();
    {
        BatchInsert tickets(*db, "INSERT INTO tickets (id, player, seed, expires, used)", 5);
        BatchInsert starts(*db, "INSERT INTO pull_starts (player, ticket, setup, event, started)",
                           5);
        for (int i = 0; i < count; ++i) {
            // Only the first SUBMITTERS players are drawn. main raises the number of players to at
            // least that many, so each one drawn has a row whose token hash matches playerToken.
            const long p = static_cast<long>(random() % SUBMITTERS);
            char id[40];
            std::snprintf(id, sizeof id, "%016llx%016llx",
                          static_cast<unsigned long long>(random()),
                          static_cast<unsigned long long>(random()));
            // The ticket reads ID.SEED.EXPIRES.MAC. The code is taken over the first three parts
            // and the player's id, though the id is not part of the ticket text, so a ticket
            // belongs to the one player it was signed for.
            const std::string signedPart =
                std::string(id) + "." + std::to_string(SEED) + "." + std::to_string(expires);
            const std::string mac = hmacSha256Hex(KEY, signedPart + "." + playerId(p));
            tickets.add(
                {std::string(id), playerId(p), static_cast<std::int64_t>(SEED), expires, 0});
            const std::string ticket = signedPart + "." + mac;
            if (careers)
                starts.add({playerId(p), ticket, pulls.setups[static_cast<std::size_t>(i % ways)],
                            "", expires - 3600});
            // The way is i % ways, the same index that chose the set-up logged above. Sending
            // another way's body would not match the start recorded for this ticket. With four
            // ways, ticket 6 uses template 2.
            lines.push_back(playerId(p) + ":" + playerToken(p) + " " + ticket + " " +
                            std::to_string(i % ways));
        }
    }
    db->commit();
    return lines;
}

// --- processes ----------------------------------------------------------------

pid_t spawn(const std::vector<std::string>& args, const std::string& errFile,
            const std::vector<std::string>& extraEnv = {}) {
    // Both string vectors are complete before pointers into them are taken, and they live until
    // posix_spawn returns. Adding a string after the pointer loops could move the storage and
    // leave argv or envp dangling.
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> argv, envp;
    std::vector<std::string> a = args;
    for (std::string& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // Only standard error goes to the file, which is created or emptied first. waitForLine reads
    // that file, so the lines it looks for have to be printed on standard error.
    posix_spawn_file_actions_addopen(&files, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = -1;
    // The program is started from argv[0] as a path, without a search through PATH, which is why
    // clusterRun names /bin/bash in full. A failed start gives -1, which stopProcess ignores.
    if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The rest of the line of `file` starting with `marker`, once written
// ("" if the process ends first or after the bound).
std::string waitForLine(const std::string& file, const std::string& marker, pid_t pid,
                        int boundSeconds = 900) {
    const Clock::time_point t0 = Clock::now();
    for (;;) {
        const std::string text = readFile(file);
        const std::size_t at = text.find(marker);
        if (at != std::string::npos && text.find('\n', at) != std::string::npos)
            return text.substr(at + marker.size(), text.find('\n', at) - at - marker.size());
        // Looked at only after the file has been read, so a line printed just before the process
        // ended is normally still found. The call also reaps a process that has ended. The long
        // default bound leaves room for filling and migrating the boards.
        if (waitpid(pid, nullptr, WNOHANG) == pid || seconds(t0) > boundSeconds) return "";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void stopProcess(pid_t pid) {
    // Zero and negative numbers mean groups of processes to kill, and -1 means every process that
    // may be signalled, so the -1 of a failed spawn must never reach it.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    // Blocks until the process is gone. sqliteRun depends on this: its queries are timed on the
    // database after the server has let go of it.
    waitpid(pid, nullptr, 0);
}

// CPU seconds a process has used, with its children when asked.
double cpuOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name stands in parentheses and may itself hold spaces or parentheses, so the
    // fields are counted from the last one. Two characters further on comes field 3, the state,
    // where the loop starts.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string f;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        // Fields 14 and 15 are the user and system time in clock ticks. At 100 ticks a second, 200
        // and 50 make 2.5 seconds. Only the process itself is counted here; cpuWithChildren adds
        // the children. A process that cannot be read counts as 0.
        if (i == 14 || i == 15) ticks += std::atof(f.c_str());
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}
// Goes through every numbered entry of /proc and keeps those whose parent field matches, so only
// direct children are found. That is enough for PostgreSQL's backends and nginx's workers, which
// their master starts itself.
std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> out;
    if (DIR* d = opendir("/proc")) {
        while (dirent* e = readdir(d)) {
            const pid_t pid = std::atoi(e->d_name);
            if (pid <= 0) continue;
            std::ifstream in(std::string("/proc/") + e->d_name + "/stat");
            std::string text((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
            const std::size_t close = text.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream fields(text.substr(close + 2));
            std::string state, ppid;
            fields >> state >> ppid;
            if (std::atoi(ppid.c_str()) == parent) out.push_back(pid);
        }
        closedir(d);
    }
    return out;
}
// A sum over the children alive at this moment. Taking the difference of two samples, as runWrk
// does, therefore rests on the same children being there both times.
double cpuWithChildren(pid_t pid) {
    double total = cpuOf(pid);
    for (pid_t child : childrenOf(pid)) total += cpuOf(child);
    return total;
}

// --- idle connections ---------------------------------------------------------

// Connections that connect and send nothing, as an idle or stalled client's
// do; one the server closes is opened again at once.
class IdleConnections {
public:
    // All connections are tried here, before the thread starts, so measure begins its first run
    // with them in place. One that cannot be opened stays -1 and is tried again by hold. With a
    // count of 0 or less there is no thread at all.
    IdleConnections(int port, int count) : port_(port) {
        if (count <= 0) return;
        fds_.assign(static_cast<std::size_t>(count), -1);
        for (int& fd : fds_) fd = open();
        thread_ = std::thread([this] { hold(); });
    }
    ~IdleConnections() {
        stop_ = true;
        // The thread must be joined before the descriptors are closed, since it polls and replaces
        // them. It notices stop_ after at most one poll of 200 ms.
        if (thread_.joinable()) thread_.join();
        for (int fd : fds_) {
            if (fd >= 0) ::close(fd);
        }
    }
    long reopened() const { return reopened_; }
    int held() const {
        return static_cast<int>(
            std::count_if(fds_.begin(), fds_.end(), [](int fd) { return fd >= 0; }));
    }

private:
    // A blocking connect to the loopback address. It returns a descriptor the caller owns, or -1
    // with nothing left open. Close-on-exec keeps these connections out of the servers and tools
    // started later.
    int open() const {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port_));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
            return fd;
        if (fd >= 0) ::close(fd);
        return -1;
    }
    void hold() {
        std::vector<pollfd> polls;
        while (!stop_) {
            polls.clear();
            // The list is rebuilt on each round so that polls[i] belongs to fds_[i] even after
            // replacements. An entry of -1 is ignored by poll and comes back with no events.
            for (int fd : fds_) polls.push_back({fd, POLLIN, 0});
            ::poll(polls.data(), polls.size(), 200);
            for (std::size_t i = 0; i < fds_.size(); ++i) {
                // Only a live connection without events is left alone. Any event, including the
                // end of file when the server closes, leads to a new connection, and so does a
                // slot holding -1, which is how failed opens are tried again.
                if (fds_[i] >= 0 && polls[i].revents == 0) continue;
                if (fds_[i] >= 0) ::close(fds_[i]);
                fds_[i] = open();
                ++reopened_;
            }
        }
    }

    int port_;
    std::vector<int> fds_;
    std::atomic<bool> stop_{false};
    std::atomic<long> reopened_{0};
    std::thread thread_;
};

// --- wrk ----------------------------------------------------------------------

struct Run {
    // The field is filled by runWrk from the script's counts: status 201 for submissions, other
    // statuses below 300 for board views. Refused and failed answers are part of requests but not
    // of this rate.
    double perSecond = 0;  // answered requests (submissions: verified ones) a second
    double p50ms = 0, p99ms = 0;
    long requests = 0, accepted = 0, refused = 0, failed = 0, errors = 0;
    bool healthy = true;  // the health check answered before the run
    double serverCpu = 0, databaseCpu = 0, proxyCpu = 0;
};

// The part every script shares: counts answers by kind, prints one line.
const char* const WRK_COMMON = R"LUA(
counts = {ok = 0, accepted = 0, refused = 0, failed = 0}
local threads = {}
local next_id = 0
function setup(thread)
  thread:set("id", next_id)
  next_id = next_id + 1
  table.insert(threads, thread)
end
function response(status, headers, body)
  if status == 201 then counts.accepted = counts.accepted + 1
  elseif status < 300 then counts.ok = counts.ok + 1
  elseif status < 500 then counts.refused = counts.refused + 1
  else counts.failed = counts.failed + 1 end
end
function done(summary, latency, requests)
  local c = {ok = 0, accepted = 0, refused = 0, failed = 0}
  for _, t in ipairs(threads) do
    local mine = t:get("counts")
    for k, v in pairs(mine) do c[k] = c[k] + v end
  end
  local e = summary.errors
  local p50, p99 = 0, 0
  if summary.requests > 0 then p50, p99 = latency:percentile(50), latency:percentile(99) end
  io.write(string.format("RESULT %d %d %d %d %d %d %d %d %d\n", summary.requests,
    summary.duration, p50, p99, c.ok, c.accepted, c.refused, c.failed,
    e.connect + e.read + e.write + e.timeout))
end
function address()
  return string.format("10.%d.%d.%d", math.random(0, 255), math.random(0, 255), math.random(1, 254))
end
)LUA";

// Appended to WRK_COMMON, which gives each thread its id and the address function. The id goes
// into the random seed so that threads ask for different boards and players. The one argument is
// the number of players, whose ids run from 0 to that number less one.
const char* const WRK_BOARDS = R"LUA(
function init(args)
  math.randomseed(id * 7919 + 1)
  players = tonumber(args[1])
end
function request()
  local p = math.random(0, players - 1)
  return wrk.format("GET", string.format("/v1/boards/%d?player=%032x", math.random(0, 2), p),
    {["X-Forwarded-For"] = address()})
end
)LUA";

// Takes the ticket file, the thread count, the number of ways and the path prefix of the bodies.
// Lines are dealt by number modulo threads, so no two threads hold the same ticket: 60000 lines
// over 8 threads give 7500 each. Each body is cut once at the ticket mark, and a request only
// joins the halves round its ticket. After its last line a thread starts again at its first, so
// the list must outlast the run.
const char* const WRK_PULLS = R"LUA(
function init(args)
  math.randomseed(id * 7919 + 1)
  lines = {}
  local threads = tonumber(args[2])
  local n = 0
  for line in io.lines(args[1]) do
    if n % threads == id then table.insert(lines, line) end
    n = n + 1
  end
  prefixes, suffixes = {}, {}
  for w = 0, tonumber(args[3]) - 1 do
    local f = io.open(args[4] .. w .. ".json")
    local t = f:read("*a")
    f:close()
    local a, b = t:find("@@TICKET@@", 1, true)
    prefixes[w], suffixes[w] = t:sub(1, a - 1), t:sub(b + 1)
  end
  at = 1
end
function request()
  local line = lines[at]
  at = at % #lines + 1
  local auth, ticket, way = line:match("(%S+) (%S+) (%d+)")
  way = tonumber(way)
  return wrk.format("POST", "/v1/pulls", {["Authorization"] = "Bearer " .. auth,
    ["Content-Type"] = "application/json", ["X-Forwarded-For"] = address()},
    prefixes[way] .. ticket .. suffixes[way])
end
)LUA";

struct Target {
    std::string url;  // http://127.0.0.1:PORT or https://...
    std::vector<pid_t> servers;
    pid_t database = -1;  // PostgreSQL's postmaster, with its backends
    pid_t proxy = -1;     // nginx's master, with its workers
};

// Whether the server answers its health check within the bound: a run
// starts on a server that has finished with the last one's requests.
bool answersHealth(const Target& target, int boundSeconds) {
    // With -f an HTTP error status counts as a failure, and -k accepts a certificate that cannot
    // be verified, as may be met behind the TLS proxy. The bound is tested between attempts, so
    // the last one may overrun it by up to 5 seconds.
    const std::string command = "curl -sfk -o /dev/null --max-time 5 " + target.url + "/v1/health";
    const Clock::time_point t0 = Clock::now();
    while (seconds(t0) < boundSeconds) {
        if (std::system(command.c_str()) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

Run runWrk(const Target& target, const std::string& script, const std::string& args,
           int connections, int secs) {
    // wrk needs at least one connection per thread, so one connection gets one thread, and 64 or
    // 256 get 8. measure passes the same minimum to the pulls script, which deals the tickets by
    // it.
    const int threads = std::min(connections, 8);
    auto cpu = [&](double& server, double& database, double& proxy) {
        server = 0;
        for (pid_t p : target.servers) server += cpuOf(p);
        database = target.database > 0 ? cpuWithChildren(target.database) : 0;
        proxy = target.proxy > 0 ? cpuWithChildren(target.proxy) : 0;
    };
    Run run;
    // A server that does not answer within the bound is measured all the same; the flag only puts
    // a remark into the report. The first CPU sample comes after this wait, so work left from the
    // previous run stays out of the difference.
    run.healthy = answersHealth(target, 60);
    double s0, d0, p0, s1, d1, p1;
    cpu(s0, d0, p0);
    const std::string command = "wrk -t" + std::to_string(threads) + " -c" +
                                std::to_string(connections) + " -d" + std::to_string(secs) +
                                "s --timeout 10s -s " + script + " " + target.url + " -- " + args +
                                " 2>&1";
    FILE* out = popen(command.c_str(), "r");
    if (out == nullptr) return run;
    char line[1024];
    while (std::fgets(line, sizeof line, out) != nullptr) {
        // Everything else wrk prints, its errors included, is passed over. The field order is that
        // of the format string in WRK_COMMON's done function. If no such line arrives, the counts
        // and rates stay 0.
        if (std::strncmp(line, "RESULT ", 7) != 0) continue;
        long duration = 0, p50 = 0, p99 = 0, ok = 0;
        std::sscanf(line + 7, "%ld %ld %ld %ld %ld %ld %ld %ld %ld", &run.requests, &duration, &p50,
                    &p99, &ok, &run.accepted, &run.refused, &run.failed, &run.errors);
        // wrk gives the duration and the latencies in microseconds: 8000000 becomes 8 seconds of
        // wall time, and a latency of 2500 becomes 2.5 ms. The choice of count on the next line
        // goes by the script's path, so the submission script must keep "pulls" in its name.
        const double wall = duration / 1e6;
        run.perSecond = (script.find("pulls") != std::string::npos ? run.accepted : ok) / wall;
        run.p50ms = p50 / 1000.0;
        run.p99ms = p99 / 1000.0;
    }
    pclose(out);
    cpu(s1, d1, p1);
    run.serverCpu = s1 - s0;
    run.databaseCpu = d1 - d0;
    run.proxyCpu = p1 - p0;
    return run;
}

// --- the queries on the filled boards ------------------------------------------

struct QueryTimes {
    std::string database;
    double topNew = 0, rankNew = 0, topOld = 0, rankOld = 0;  // ms, mean
    double rankNewWorst = 0;                                  // ms
    std::string plans;
};

// Migrates the database to the newest schema before timing, so a server of an older schema cannot
// be put on it afterwards. The players count must be above 0, since ids are drawn modulo it.
QueryTimes timeQueries(const std::string& where, const std::string& name, long players) {
    QueryTimes q;
    q.database = name;
    std::unique_ptr<Database> db = openDatabase(where);
    migrate(*db);
    std::mt19937_64 random(99);
    auto mean = [](const std::vector<double>& v) {
        double s = 0;
        for (double x : v) s += x;
        return v.empty() ? 0 : s / static_cast<double>(v.size());
    };
    std::vector<double> top, rank;
    for (int i = 0; i < 300; ++i) {
        const int board = static_cast<int>(random() % 3);
        Clock::time_point t0 = Clock::now();
        topOfBoard(*db, board, 10);
        top.push_back(seconds(t0) * 1000);
        // Fetches a real distance to rank, outside both timed stretches, because the clock is set
        // again afterwards. A player without a pull on this board has no best, and 100 is ranked
        // instead.
        const std::optional<double> best =
            bestOf(*db, board,
                   playerId(static_cast<long>(random() % static_cast<unsigned long>(players))));
        t0 = Clock::now();
        playersAhead(*db, board, best.value_or(100.0));
        rank.push_back(seconds(t0) * 1000);
    }
    // The slowest rank to count: the last player of the biggest board.
    Clock::time_point t0 = Clock::now();
    // Distance 0 lies below every filled pull, so everyone on board 0 is ahead and has to be
    // counted.
    playersAhead(*db, 0, 0.0);
    q.rankNewWorst = seconds(t0) * 1000;
    q.topNew = mean(top);
    q.rankNew = mean(rank);
    std::vector<double> oldTop, oldRank;
    // The older form of the queries, which finds each player's best by grouping all pulls of the
    // board. It still works after the migration because it needs only the pulls and players
    // tables.
    for (int i = 0; i < 5; ++i) {
        t0 = Clock::now();
        db->run(
            "SELECT players.name, bests.best FROM (SELECT player, MAX(distance) AS best FROM pulls "
            "WHERE board = $1 GROUP BY player) AS bests JOIN players ON players.id = bests.player "
            "ORDER BY bests.best DESC, players.id LIMIT 10",
            {0});
        oldTop.push_back(seconds(t0) * 1000);
        t0 = Clock::now();
        db->run(
            "SELECT COUNT(*) FROM (SELECT player, MAX(distance) AS best FROM pulls WHERE board = "
            "$1 "
            "GROUP BY player) AS bests WHERE bests.best > $2",
            {0, 180.0});
        oldRank.push_back(seconds(t0) * 1000);
    }
    q.topOld = mean(oldTop);
    q.rankOld = mean(oldRank);

    // The two databases name the plan differently. PostgreSQL's ANALYZE really runs the query,
    // while the switched-off options keep costs and times out of the text; SQLite only describes
    // what it would do.
    const bool pg = std::string(db->kind()) == "postgresql";
    const std::string explain =
        pg ? "EXPLAIN (ANALYZE, COSTS OFF, TIMING OFF, SUMMARY OFF) " : "EXPLAIN QUERY PLAN ";
    auto plan = [&](const std::string& title, const std::string& sql,
                    const std::vector<SqlParam>& params) {
        q.plans += title + ":\n";
        for (const SqlRow& row : db->run(explain + sql, params).rows) {
            q.plans += "    ";
            // SQLite: id, parent, notused, detail; PostgreSQL: one line.
            q.plans += row.empty() ? "" : row.back().value_or("");
            q.plans += "\n";
        }
    };
    const double d = 180.0;
    plan("top ten",
         "SELECT players.name, bests.best FROM bests JOIN players ON players.id = bests.player "
         "WHERE bests.board = $1 ORDER BY bests.best DESC, bests.reached_at, bests.player LIMIT $2",
         {0, 10});
    // The rank is a sum of three counts: players in coarse buckets above the distance's own,
    // players in higher fine buckets inside that coarse one, and single bests inside the
    // distance's fine bucket. The factor 100 takes 100 fine buckets to a coarse one: for coarse
    // bucket 3, the fine ones counted end below 400. This SQL is separate from playersAhead, so a
    // change to either does not carry over.
    plan(
        "rank",
        "SELECT (SELECT COALESCE(SUM(players), 0) FROM rank_counts WHERE board = $1 AND width = "
        "$2 AND bucket > $3) + (SELECT COALESCE(SUM(players), 0) FROM rank_counts WHERE board = $1 "
        "AND width = $4 AND bucket > $5 AND bucket < $6) + (SELECT COUNT(*) FROM bests WHERE board "
        "= $1 AND best > $7 AND best < $8)",
        {0, COARSE_WIDTH, bucketOf(d, COARSE_WIDTH), FINE_WIDTH, bucketOf(d, FINE_WIDTH),
         (bucketOf(d, COARSE_WIDTH) + 1) * 100, d,
         bucketStart(bucketOf(d, FINE_WIDTH) + 1, FINE_WIDTH)});
    return q;
}

// --- one configuration --------------------------------------------------------

struct Figures {
    // One row of each table. boards and pulls are keyed by connection count, and report reads them
    // with at, which throws on a missing key. main therefore keeps a Figures only when its run
    // returned true, after measure has filled every level.
    std::string name;
    double startSeconds = 0;  // start to listening: the migration of the filled boards
    std::map<int, Run> boards, pulls;
    long idleHeld = 0, idleReopened = 0;
    std::string note;
};

// report depends on these values as well: it ends its lists at 256, takes the CPU figures from 64
// and spells out the levels in its headings. measure also treats 1 apart when it counts tickets.
constexpr int LEVELS[] = {1, 64, 256};

void measure(const Options& o, const Target& target, int idlePort, const std::string& database,
             const std::string& work, const Pulls& pulls, Figures& f) {
    // Ticket ids of their own for every configuration on one database.
    std::mt19937_64 random(std::random_device{}());
    // Lives to the end of the function, so the idle connections stand beside every run below, and
    // their counts are read while they are still open.
    const IdleConnections idle(idlePort, o.idle);
    {
        // Each temporary stream is closed at the end of its statement, so the scripts and bodies
        // are complete on disk before wrk reads them.
        std::ofstream(work + "/boards.lua") << WRK_COMMON << WRK_BOARDS;
        std::ofstream(work + "/pulls.lua") << WRK_COMMON << WRK_PULLS;
        for (std::size_t w = 0; w < pulls.templates.size(); ++w)
            std::ofstream(work + "/way" + std::to_string(w) + ".json") << pulls.templates[w];
    }
    for (int c : LEVELS) {
        // The board views are all measured before the first submission, so they meet the boards as
        // they were filled.
        f.boards[c] = runWrk(target, work + "/boards.lua", std::to_string(o.players), c, o.seconds);
        std::cerr << f.name << ": boards at c=" << c << ": " << f.boards[c].perSecond << "/s\n";
    }
    // Enough tickets that no run runs out: more than the most a run could
    // verify on every core.
    for (int c : LEVELS) {
        // With runs of 8 seconds, 20000 tickets last up to 2500 verifications a second and 60000
        // up to 7500. A longer --seconds lowers these limits, and the note below tells when a run
        // has used its tickets up.
        const int count = c == 1 ? 20000 : 60000;
        const std::vector<std::string> lines = makeTickets(database, count, pulls, random);
        const std::string file = work + "/tickets" + std::to_string(c) + ".txt";
        {
            std::ofstream out(file);
            for (const std::string& l : lines) out << l << "\n";
        }
        // The arguments follow the order in which WRK_PULLS reads them. The thread count has to
        // equal the one runWrk gives to wrk: if it were higher, the lines dealt to the missing
        // threads would never be sent.
        f.pulls[c] = runWrk(target, work + "/pulls.lua",
                            file + " " + std::to_string(std::min(c, 8)) + " " +
                                std::to_string(pulls.templates.size()) + " " + work + "/way",
                            c, o.seconds);
        std::cerr << f.name << ": pulls at c=" << c << ": " << f.pulls[c].perSecond
                  << " verified/s\n";
        if (f.pulls[c].accepted >= count)
            f.note += " Every ticket of the run at c=" + std::to_string(c) + " was spent.";
    }
    f.idleHeld = idle.held();
    f.idleReopened = idle.reopened();
}

// Puts the limits per player, per address and on open tickets out of reach, since a few thousand
// players send far more in a run than such limits are meant to let through.
std::vector<std::string> serverFlags(const Options&) {
    return {"--player-rate", "1000000000",     "--address-rate",
            "1000000000",    "--open-tickets", "1000000000"};
}

bool sqliteRun(const Options& o, const Pulls& pulls, Figures& f, std::vector<QueryTimes>& queries) {
    const ScratchDirectory dir("tillgrove-bench-sqlite-");
    const std::string db = dir.file("boards.db");
    // Filled before the key is written and the server started, so that startSeconds covers the
    // server's own start and migration but not the filling.
    fill(db, o);
    {
        std::ofstream key(dir.file("server.key"));
        key << KEY;
    }
    chmod(dir.file("server.key").c_str(), 0600);
    // Port 0 lets the system choose a free one, and the real number is then read from the server's
    // log. The scripts send made-up X-Forwarded-For addresses, which goes with --behind-proxy.
    std::vector<std::string> args = {
        o.server,         "--host",     "127.0.0.1", "--port",     "0",
        "--behind-proxy", "--database", db,          "--key-file", dir.file("server.key")};
    for (const std::string& a : serverFlags(o)) args.push_back(a);
    const Clock::time_point t0 = Clock::now();
    const pid_t pid = spawn(args, dir.file("server.log"));
    const std::string port =
        waitForLine(dir.file("server.log"), "listening on http://127.0.0.1:", pid);
    if (port.empty()) {
        std::cerr << "the server did not start: " << readFile(dir.file("server.log")) << "\n";
        stopProcess(pid);
        return false;
    }
    f.startSeconds = seconds(t0);
    Target target;
    target.url = "http://127.0.0.1:" + std::to_string(std::atoi(port.c_str()));
    target.servers = {pid};
    measure(o, target, std::atoi(port.c_str()), db, dir.path(), pulls, f);
    stopProcess(pid);
    if (o.queries) queries.push_back(timeQueries(db, "SQLite", o.players));
    return true;
}

// PostgreSQL runs through the cluster script: `servers` processes, reached
// directly for one, through nginx for more.
bool clusterRun(const Options& o, const std::string& dir, int servers, bool fillIt,
                const Pulls& pulls, Figures& f, std::vector<QueryTimes>* queries) {
    // The result is not checked, because main passes the same directory to both PostgreSQL runs
    // and the second finds it there already. Mode 0711 lets other users pass through it without
    // listing it.
    mkdir(dir.c_str(), 0711);
    {
        std::ofstream key(dir + "/server.key");
        key << KEY;
    }
    chmod((dir + "/server.key").c_str(), 0600);
    std::vector<std::string> args = {"/bin/bash", o.cluster, "--servers", std::to_string(servers),
                                     "--port",    "0",       "--dir",     dir,
                                     "--server",  o.server};
    char self[4096] = {};
    // readlink does not end the text with a zero. The buffer is zeroed and one byte is kept back,
    // so self is a proper string even when the path fills it.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (fillIt && n > 0) {
        args.push_back("--fill");
        // The script is given this very program as the command that fills the database. The number
        // of players is passed on as main has already raised it, because the --fill-only path
        // returns before that step.
        args.push_back(std::string(self) + " --fill-only --players " + std::to_string(o.players) +
                       " --pulls " + std::to_string(o.pulls));
    }
    std::string flags;
    for (const std::string& a : serverFlags(o)) flags += a + " ";
    const Clock::time_point t0 = Clock::now();
    const std::string log = dir + "/cluster.log";
    const pid_t pid = spawn(args, log, {"SERVER_ARGS=" + flags});
    const std::string ready = waitForLine(log, "cluster ready ", pid);
    if (ready.empty()) {
        std::cerr << "the cluster did not start: " << readFile(log) << "\n";
        stopProcess(pid);
        return false;
    }
    std::map<std::string, std::string> fields;
    std::istringstream words(ready);
    for (std::string w; words >> w;) {
        // Each word splits at its first equals sign, so a line with "servers=8080 pids=11,12"
        // gives "8080" and "11,12", and a value may hold further equals signs. Words without one
        // are ignored, and a missing name later reads as empty.
        const std::size_t eq = w.find('=');
        if (eq != std::string::npos) fields[w.substr(0, eq)] = w.substr(eq + 1);
    }
    f.startSeconds = seconds(t0);
    Target target;
    std::istringstream pids(fields["pids"]);
    for (std::string p; std::getline(pids, p, ',');) target.servers.push_back(std::atoi(p.c_str()));
    // The first line of PostgreSQL's postmaster.pid is the postmaster's process id, and atoi stops
    // at the end of that line.
    target.database = std::atoi(readFile(dir + "/pg/postmaster.pid").c_str());
    int idlePort = 0;
    if (servers == 1) {
        const std::string port = fields["servers"];
        target.url = "http://127.0.0.1:" + port;
        idlePort = std::atoi(port.c_str());
    } else {
        target.url = fields["url"];
        target.proxy = std::atoi(fields["nginx"].c_str());
        idlePort = std::atoi(target.url.substr(target.url.rfind(':') + 1).c_str());
    }
    measure(o, target, idlePort, fields["database"], dir, pulls, f);
    // The servers stand idle meanwhile (stopping one would end the cluster).
    if (queries && o.queries)
        queries->push_back(timeQueries(fields["database"], "PostgreSQL 15", o.players));
    stopProcess(pid);
    return true;
}

// --- the report -----------------------------------------------------------------

std::string fixed(double v, int digits) {
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", digits, v);
    return b;
}

std::string report(const Options& o, const std::vector<Figures>& all,
                   const std::vector<QueryTimes>& queries, const std::string& load) {
    std::ostringstream s;
    s << "Boards of " << o.pulls << " pulls by " << o.players << " players; wrk for " << o.seconds
      << " s a run with " << o.idle << " idle connections held open beside it; "
      << std::thread::hardware_concurrency() << " hardware threads, load average " << load
      << " at the start. \"Up after\" is the time from starting the servers to their answering; "
         "the first run on each database includes building the boards from the million pulls "
         "(a newer server's schema), and on PostgreSQL also making the database and filling it. "
         "Through nginx a connection that sends nothing is closed after 10 s "
         "(client_header_timeout) and opened again at once.\n\n";
    s << "| configuration | up after (s) | boards a second, c=1 / 64 / 256 | p50 / p99 ms, c=1 | "
         "p50 "
         "/ "
         "p99 ms, c=64 | p50 / p99 ms, c=256 |\n|---|---|---|---|---|---|\n";
    for (const Figures& f : all) {
        s << "| " << f.name << " | " << fixed(f.startSeconds, 1) << " | ";
        for (int c : LEVELS) s << fixed(f.boards.at(c).perSecond, 0) << (c == 256 ? "" : " / ");
        for (int c : LEVELS)
            s << " | " << fixed(f.boards.at(c).p50ms, 2) << " / " << fixed(f.boards.at(c).p99ms, 2);
        s << " |\n";
    }
    s << "\n| configuration | verified a second, c=1 / 64 / 256 | p50 / p99 ms, c=1 | p50 / p99 "
         "ms, "
         "c=64 | p50 / p99 ms, c=256 | CPU ms a verification, server + database + proxy (c=64) | "
         "verified a server CPU-second (c=64) |\n|---|---|---|---|---|---|---|\n";
    for (const Figures& f : all) {
        s << "| " << f.name << " | ";
        for (int c : LEVELS) s << fixed(f.pulls.at(c).perSecond, 0) << (c == 256 ? "" : " / ");
        for (int c : LEVELS)
            s << " | " << fixed(f.pulls.at(c).p50ms, 1) << " / " << fixed(f.pulls.at(c).p99ms, 1);
        const Run& r = f.pulls.at(64);
        // Milliseconds for each second of CPU time, per accepted pull: 48 CPU seconds over 24000
        // verified pulls are 1000 / 24000 * 48 = 2 ms. With nothing accepted the factor is 0, so
        // the columns show 0.00 instead of dividing by zero.
        const double per = r.accepted > 0 ? 1000.0 / static_cast<double>(r.accepted) : 0;
        s << " | " << fixed(r.serverCpu * per, 2) << " + " << fixed(r.databaseCpu * per, 2) << " + "
          << fixed(r.proxyCpu * per, 2) << " | "
          << (r.serverCpu > 0 ? fixed(static_cast<double>(r.accepted) / r.serverCpu, 0) : "-")
          << " |\n";
    }
    s << "\nAnswers that were not 2xx, and the idle connections:\n\n";
    for (const Figures& f : all) {
        s << "- " << f.name << ": ";
        for (int c : LEVELS) {
            const Run& b = f.boards.at(c);
            const Run& p = f.pulls.at(c);
            auto run = [&](const char* what, const Run& r) {
                s << what << " " << r.requests << " answered, " << r.refused << " 4xx, " << r.failed
                  << " 5xx, " << r.errors << " socket errors or timeouts"
                  << (r.healthy ? "" : " (no health answer in 60 s before it)");
            };
            s << "c=" << c << ": ";
            run("boards", b);
            s << "; ";
            run("pulls", p);
            s << ". ";
        }
        s << f.idleHeld << " idle connections open at the end, " << f.idleReopened
          << " opened again after the server closed them." << f.note << "\n";
    }
    if (!queries.empty()) {
        s << "\nThe board queries on the filled boards, mean of 300 (the old ones: of 5), in "
             "ms:\n\n"
             "| database | top ten | rank | rank of the last player | old top ten | old rank |\n"
             "|---|---|---|---|---|---|\n";
        for (const QueryTimes& q : queries) {
            s << "| " << q.database << " | " << fixed(q.topNew, 3) << " | " << fixed(q.rankNew, 3)
              << " | " << fixed(q.rankNewWorst, 3) << " | " << fixed(q.topOld, 1) << " | "
              << fixed(q.rankOld, 1) << " |\n";
        }
        for (const QueryTimes& q : queries) {
            s << "\n" << q.database << ":\n\n```\n" << q.plans << "```\n";
        }
    }
    return s.str();
}

bool writeReport(const std::string& file, const std::string& label, const std::string& text) {
    std::string doc = readFile(file);
    const std::string begin = "<!-- bench-server " + label + " begin -->\n";
    const std::string end = "<!-- bench-server " + label + " end -->";
    // Both markers have to be in the file already, the first ahead of the second; otherwise the
    // file is left as it is. The label is part of them, so runs under different labels replace
    // only their own section.
    const std::size_t a = doc.find(begin), b = doc.find(end);
    if (a == std::string::npos || b == std::string::npos || b < a) {
        std::cerr << file << " has no bench-server " << label << " markers\n";
        return false;
    }
    // Keeps both markers and replaces only what lies between them, so the same command can be run
    // again. The end marker follows the text directly, which works because report ends with a
    // newline.
    doc = doc.substr(0, a + begin.size()) + text + doc.substr(b);
    std::ofstream(file) << doc;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves i on to the option's value. An option that comes last without one yields an empty
        // string, which the number options read as 0.
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--report")
            o.report = value();
        else if (a == "--label")
            o.label = value();
        else if (a == "--server")
            o.server = value();
        else if (a == "--cluster")
            o.cluster = value();
        else if (a == "--pulls")
            o.pulls = std::atol(value().c_str());
        else if (a == "--players")
            o.players = std::atol(value().c_str());
        else if (a == "--seconds")
            o.seconds = std::atoi(value().c_str());
        else if (a == "--idle")
            o.idle = std::atoi(value().c_str());
        else if (a == "--only")
            o.only = value();
        else if (a == "--fill-only")
            o.fillOnly = true;
        else if (a == "--no-queries")
            o.queries = false;
        else {
            std::cerr << "usage: bench_server --server PROGRAM --cluster SCRIPT [--report FILE] "
                         "[--label NAME] [--pulls N] [--players N] [--seconds N] [--idle N] "
                         "[--only sqlite,postgresql,cluster] [--no-queries]\n";
            return 2;
        }
    }
    // Handled before the check for --server and --cluster, because the command that clusterRun
    // builds passes neither.
    if (o.fillOnly) {
        const char* where = std::getenv("TILLGROVE_DATABASE");
        if (where == nullptr) return 2;
        fill(where, o);
        return 0;
    }
    if (o.server.empty() || o.cluster.empty()) {
        std::cerr << "bench_server: --server and --cluster are needed\n";
        return 2;
    }
    // Must come before any filling: makeTickets signs tickets for the first SUBMITTERS players,
    // and a smaller database would lack some of them.
    o.players = std::max<long>(o.players, SUBMITTERS);
    // wrk's and the idle connections' descriptors.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        // Raises the soft limit to the hard one, which needs no privilege. Child processes inherit
        // it, so wrk and the servers started later get it too.
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    std::string load = "unknown";
    // Read before the pulls are played and the databases filled, so that the report shows the
    // machine's load from other work. Only the first number, the one-minute average, is taken.
    std::ifstream("/proc/loadavg") >> load;

    const Pulls pulls = playPulls();
    if (pulls.templates.empty()) {
        std::cerr << "bench_server: the game sent no submission\n";
        return 1;
    }
    std::vector<Figures> all;
    std::vector<QueryTimes> queries;
    if (o.only.find("sqlite") != std::string::npos) {
        Figures f;
        f.name = "SQLite, one process";
        if (sqliteRun(o, pulls, f, queries)) all.push_back(f);
    }
    const ScratchDirectory pgDir("tillgrove-bench-pg-");
    chmod(pgDir.path().c_str(), 0711);
    const std::string cluster = pgDir.path() + "/cluster";
    // Set only when the single-process run has succeeded on the shared directory. The four-process
    // run then neither fills the database nor times the queries again; if the first was left out
    // or failed, it does both itself.
    bool filled = false;
    if (o.only.find("postgresql") != std::string::npos) {
        Figures f;
        f.name = "PostgreSQL, one process";
        if (clusterRun(o, cluster, 1, true, pulls, f, &queries)) {
            all.push_back(f);
            filled = true;
        }
    }
    if (o.only.find("cluster") != std::string::npos) {
        Figures f;
        f.name = "PostgreSQL, 4 processes behind nginx (TLS)";
        if (clusterRun(o, cluster, 4, !filled, pulls, f, filled ? nullptr : &queries))
            all.push_back(f);
    }
    const std::string text = report(o, all, queries, load);
    // Printed before the report file is touched, so the figures are not lost when the markers are
    // missing.
    std::cout << text;
    if (!o.report.empty() && !writeReport(o.report, o.label, text)) return 1;
    // A configuration that could not start is left out of the tables and does not fail the whole
    // run; the exit code is 1 only when none produced figures or the report could not be placed.
    return all.empty() ? 1 : 0;
}
