// A bounded load test of tillgrove-server on loopback, with SQLite and with a
// throwaway PostgreSQL: ranked pulls submitted and verified by replay, and
// board requests, from several client threads. Writes its table into the
// report file between the bench markers.
#include <httplib.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/scratch_directory.h"
#include "data/career_action.h"
#include "data/json.h"
#include "data/player_record.h"
#include "headless/pull_replay.h"
#include "pull_server.h"
#include "support/ranked_pull.h"
#include "throwaway_postgres.h"

namespace {

using namespace tg;
using namespace tg::server;

inline constexpr int PLAYERS = 8;
inline constexpr int PULLS_PER_PLAYER = 15;
inline constexpr int CLIENT_THREADS = 4;
inline constexpr double BOARD_SECONDS = 3;

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Figures {
    std::string database;
    int submitted = 0, accepted = 0;
    double submitWall = 0, submitCpu = 0;
    long boardRequests = 0;
    double boardWall = 0;
};

Value json(const std::string& text) {
    std::string error;
    return parseJson(text, error).value_or(Value());
}

bool measure(const std::string& where, const std::string& label, Figures& out) {
    std::unique_ptr<Database> db = openDatabase(where);
    migrate(*db);
    ServerConfig config;
    config.port = 0;
    config.playerPerMinute = 1e9;
    config.addressPerMinute = 1e9;
    config.maxOpenTickets = PULLS_PER_PLAYER;  // each player's tickets are fetched first
    config.log = [](const std::string&) {};
    PullServer server(config, std::move(db), std::string(64, 'b'));
    if (!server.bind()) return false;
    std::thread serving([&] { server.run(); });
    httplib::Client client("127.0.0.1", server.port());
    for (int i = 0; i < 500 && !client.Get("/v1/health"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    // Players, tickets and their pulls, made before the clock starts.
    struct Pending {
        httplib::Headers auth;
        std::string body;
    };
    std::vector<Pending> pending;
    for (int p = 0; p < PLAYERS; ++p) {
        auto r = client.Post("/v1/players", "{\"name\":\"Bench " + std::to_string(p) + "\"}",
                             "application/json");
        const Value who = json(r ? r->body : "");
        const httplib::Headers auth = {{"Authorization", "Bearer " + who.get("player").asString() +
                                                             ":" + who.get("token").asString()}};
        // Each pull is played on the career's record as it stood at its
        // start, which is sent first, as a device does.
        int steps = 0;
        auto step = [&](const std::string& action) {
            client.Post("/v1/career/actions?id=b" + std::to_string(++steps), auth, action,
                        "application/json");
        };
        step(
            encodeCareerAction({.kind = CAREER_BUY, .category = "Hot Farm", .item = "Big Yeller"}));
        for (int k = 0; k < PULLS_PER_PLAYER; ++k) {
            auto t = client.Post("/v1/tickets", auth, "{}", "application/json");
            const Value ticket = json(t ? t->body : "");
            auto c = client.Get("/v1/career", auth);
            const std::optional<ParsedSave> record =
                parseSaveText(json(c ? c->body : "").get("record").asString());
            RankedPullPlay play;
            play.ticket = ticket.get("ticket").asString();
            play.seed = static_cast<std::uint32_t>(ticket.get("seeds").get(1).asNumber());
            play.varied = (k % 2) == 0;
            if (record) play.record = record->record;
            const RankedPullOutcome outcome = playRankedPullOutcome(play);
            for (const std::string& command : outcome.commands)
                if (command.rfind("careerAction ", 0) == 0) step(command.substr(13));
            pending.push_back({auth, outcome.submission});
        }
    }

    std::atomic<std::size_t> next{0};
    std::atomic<int> accepted{0};
    const double cpu0 = cpuSeconds(), wall0 = wallSeconds();
    std::vector<std::thread> clients;
    for (int c = 0; c < CLIENT_THREADS; ++c) {
        clients.emplace_back([&] {
            httplib::Client mine("127.0.0.1", server.port());
            mine.set_read_timeout(60, 0);
            for (std::size_t i = next++; i < pending.size(); i = next++) {
                auto r =
                    mine.Post("/v1/pulls", pending[i].auth, pending[i].body, "application/json");
                if (r && r->status == 201) ++accepted;
            }
        });
    }
    for (std::thread& t : clients) t.join();
    out.submitWall = wallSeconds() - wall0;
    out.submitCpu = cpuSeconds() - cpu0;
    out.submitted = static_cast<int>(pending.size());
    out.accepted = accepted;

    std::atomic<long> boards{0};
    const double until = wallSeconds() + BOARD_SECONDS;
    const double boardStart = wallSeconds();
    clients.clear();
    for (int c = 0; c < CLIENT_THREADS; ++c) {
        clients.emplace_back([&, c] {
            httplib::Client mine("127.0.0.1", server.port());
            while (wallSeconds() < until) {
                auto r = mine.Get(("/v1/boards/0?player=" + std::to_string(c)).c_str());
                if (r && r->status == 200) ++boards;
            }
        });
    }
    for (std::thread& t : clients) t.join();
    out.boardWall = wallSeconds() - boardStart;
    out.boardRequests = boards;
    out.database = label;
    server.stop();
    serving.join();
    return true;
}

std::string table(const std::vector<Figures>& all) {
    std::ostringstream s;
    char line[512];
    s << "| database | pulls submitted (accepted) | verified a second | verified a CPU-second | "
         "board requests a second |\n|---|---|---|---|---|\n";
    for (const Figures& f : all) {
        std::snprintf(line, sizeof line, "| %s | %d (%d) | %.1f | %.1f | %.0f |\n",
                      f.database.c_str(), f.submitted, f.accepted, f.submitted / f.submitWall,
                      f.submitted / f.submitCpu, f.boardRequests / f.boardWall);
        s << line;
    }
    return s.str();
}

}  // namespace

int main(int argc, char** argv) {
    std::string report;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--report") report = argv[i + 1];
    }
    // A shared machine's load changes every figure: it is written beside them.
    std::string load = "unknown";
    std::ifstream("/proc/loadavg") >> load;
    std::vector<Figures> all;
    const ScratchDirectory dir("tillgrove-bench-server-");
    Figures sqlite;
    if (measure(dir.path() + "/bench.db", "SQLite (WAL, one file)", sqlite)) all.push_back(sqlite);
    ThrowawayPostgres pg;
    if (pg.ok()) {
        Figures postgres;
        if (measure(pg.url(), "PostgreSQL 15 (Unix socket)", postgres)) all.push_back(postgres);
    } else {
        std::cerr << "PostgreSQL skipped: " << pg.error() << "\n";
    }
    const std::string text = table(all);
    std::cout << text;

    if (report.empty()) return 0;
    std::ifstream in(report);
    std::stringstream whole;
    whole << in.rdbuf();
    std::string doc = whole.str();
    const std::string begin = "<!-- bench-server begin -->\n", end = "<!-- bench-server end -->";
    const std::size_t a = doc.find(begin), b = doc.find(end);
    if (a == std::string::npos || b == std::string::npos || b < a) {
        std::cerr << report << " has no bench-server markers\n";
        return 1;
    }
    char when[256];
    std::snprintf(when, sizeof when,
                  "%d players x %d pulls from %d client threads on loopback, on a machine with "
                  "%u hardware threads and a load average of %s when it started; boards for "
                  "%.0f s.\n\n",
                  PLAYERS, PULLS_PER_PLAYER, CLIENT_THREADS, std::thread::hardware_concurrency(),
                  load.c_str(), BOARD_SECONDS);
    doc = doc.substr(0, a + begin.size()) + when + text + doc.substr(b);
    std::ofstream(report) << doc;
    return 0;
}
