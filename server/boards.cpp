/*
 * Records pulls and keeps the tables derived from them in step: all-time bests, day bests, and the
 * count of all-time bests in every whole-foot and hundredth stretch. recordPull reads the old best
 * through bestRowOf, writes what the new pull improves, and moves the player between stretches
 * through applyCounts. playersAhead turns those counts back into a rank, so it holds only while
 * they agree with the bests; rebuildRankCounts derives them afresh. Day boards have no counts and
 * are ranked by counting rows.
 */
#include "boards.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <tuple>

namespace tg::server {

namespace {

// A NULL column reads as 0, so callers that must tell a missing value from a zero test the
// optional first.
double number(const std::optional<std::string>& text) {
    return text ? std::strtod(text->c_str(), nullptr) : 0;
}

// Undoes value_or(UNTIMED): the stored sentinel becomes an empty stop time again, as does a NULL.
std::optional<double> stopOf(const std::optional<std::string>& text) {
    const double t = number(text);
    if (!text || t >= UNTIMED) return std::nullopt;
    return t;
}

// Further, or as far and at the stop sooner.
bool better(double distance, double stop, const BestRow& than) {
    // A full tie is not better, so the earlier pull keeps its row and its reached_at. Two untimed
    // pulls of one distance compare 1e9 < 1e9 and tie.
    return distance > than.distance ||
           (distance == than.distance && stop < than.stopSeconds.value_or(UNTIMED));
}

// One signed change to a stretch's count: players is a difference, not a total.
struct CountChange {
    int board = 0, width = 0;
    std::int64_t bucket = 0;
    std::int64_t players = 0;
};

// Applied in one order in every transaction, so two pulls changing the same
// counts never wait on each other in a circle.
void applyCounts(Database& db, std::vector<CountChange> changes) {
    // The sort also brings changes to the same stretch together, which the merging below relies
    // on.
    std::sort(changes.begin(), changes.end(), [](const CountChange& a, const CountChange& b) {
        return std::tie(a.board, a.width, a.bucket) < std::tie(b.board, b.width, b.bucket);
    });
    for (std::size_t i = 0; i < changes.size();) {
        CountChange merged = changes[i];
        std::size_t j = i + 1;
        for (; j < changes.size() && changes[j].board == merged.board &&
               changes[j].width == merged.width && changes[j].bucket == merged.bucket;
             ++j) {
            merged.players += changes[j].players;
        }
        i = j;
        // A player who improves within one stretch leaves and enters it, which needs no write.
        if (merged.players == 0) continue;
        db.run(
            "INSERT INTO rank_counts (board, width, bucket, players) VALUES ($1, $2, $3, $4) "
            "ON CONFLICT (board, width, bucket) DO UPDATE SET players = rank_counts.players + "
            "excluded.players",
            {merged.board, merged.width, merged.bucket, merged.players});
    }
}

}  // namespace

std::int64_t bucketOf(double distance, int width) {
    // The estimate can land one stretch off: 0.29 * 100 gives 28.999999999999996, which floors to
    // 28, but stretch 29 starts at 29 / 100.0, the same double as 0.29, so the second loop moves k
    // to 29.
    auto k = static_cast<std::int64_t>(std::floor(distance * 100.0 / width));
    // The product rounds: the bounds, as doubles, decide.
    while (bucketStart(k, width) > distance) --k;
    while (bucketStart(k + 1, width) <= distance) ++k;
    return k;
}

double bucketStart(std::int64_t bucket, int width) {
    // The product is taken in integers, so the division is the only rounding. Foot 312 and
    // hundredth 31200 both start at 31200 / 100.0, so fine stretches nest exactly in their foot.
    return static_cast<double>(bucket * width) / 100.0;
}

// The query is run for its row lock alone and its result is dropped.
void lockPlayer(Database& db, const std::string& player) {
    // SQLite's write transactions hold the whole file already.
    if (*db.forUpdate() != '\0')
        db.run(std::string("SELECT id FROM players WHERE id = $1") + db.forUpdate(), {player});
}

void recordPull(Database& db, const std::string& ticket, const std::string& player, int board,
                double distance, std::int64_t at, const PullFacts& facts) {
    // Taken before any best is read: otherwise two pulls of one player could both see the same old
    // best and both subtract it from the counts.
    lockPlayer(db, player);
    // An empty record is stored as NULL, which is what topOfBoard tests to tell whether a pull can
    // be raced.
    const std::optional<std::string> record =
        facts.record.empty() ? std::nullopt : std::optional<std::string>(facts.record);
    db.run(
        "INSERT INTO pulls (ticket, player, board, distance, created, day, seed, stop_seconds, "
        "event, record, against) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)",
        {ticket, player, board, distance, at, SqlParam::orNull(facts.day),
         static_cast<std::int64_t>(facts.seed), SqlParam::orNull(facts.stopSeconds), facts.event,
         SqlParam::orNull(record), SqlParam::orNull(facts.against)});
    // The bests tables store the sentinel, not NULL, because where NULLs fall in an ascending sort
    // depends on the database.
    const double stop = facts.stopSeconds.value_or(UNTIMED);

    // The day's board comes first because the all-time part below returns early, and a pull can be
    // the best of its day without beating the player's all-time best.
    if (facts.day) {
        const std::optional<BestRow> oldToday = bestRowOf(db, board, player, facts.day);
        if (!oldToday) {
            db.run(
                "INSERT INTO day_bests (board, day, player, best, stop_seconds, pull, reached_at) "
                "VALUES ($1, $2, $3, $4, $5, $6, $7)",
                {board, *facts.day, player, distance, stop, ticket, at});
        } else if (better(distance, stop, *oldToday)) {
            db.run(
                "UPDATE day_bests SET best = $1, stop_seconds = $2, pull = $3, reached_at = $4 "
                "WHERE board = $5 AND day = $6 AND player = $7",
                {distance, stop, ticket, at, board, *facts.day, player});
        }
    }

    const std::optional<BestRow> old = bestRowOf(db, board, player);
    if (old && !better(distance, stop, *old)) return;
    if (old) {
        db.run(
            "UPDATE bests SET best = $1, stop_seconds = $2, pull = $3, reached_at = $4 WHERE "
            "board = $5 AND player = $6",
            {distance, stop, ticket, at, board, player});
    } else {
        db.run(
            "INSERT INTO bests (board, player, best, stop_seconds, pull, reached_at) VALUES ($1, "
            "$2, $3, $4, $5, $6)",
            {board, player, distance, stop, ticket, at});
    }
    // Only a new distance moves the player to another stretch.
    if (old && old->distance == distance) return;
    // Going from 312.41 to 312.87 makes +1 and -1 for foot 312, which cancel, then +1 for
    // hundredth 31287 and -1 for 31241. A first best only adds, so a player counts once in each
    // width.
    std::vector<CountChange> changes;
    for (int width : {COARSE_WIDTH, FINE_WIDTH}) {
        changes.push_back({board, width, bucketOf(distance, width), 1});
        if (old) changes.push_back({board, width, bucketOf(old->distance, width), -1});
    }
    applyCounts(db, std::move(changes));
}

std::vector<BestRow> topOfBoard(Database& db, int board, int rows,
                                std::optional<std::int64_t> day) {
    const std::string table = day ? "day_bests" : "bests";
    std::vector<SqlParam> params{board, rows};
    if (day) params.emplace_back(*day);
    // The LEFT JOIN keeps a best whose pull row is absent; it then shows as not raceable. Ordering
    // last by player keeps full ties in a fixed order.
    const SqlResult r = db.run(
        "SELECT players.name, b.best, b.stop_seconds, b.pull, CASE WHEN pulls.record IS NULL THEN "
        "0 ELSE 1 END FROM " +
            table +
            " AS b JOIN players ON players.id = b.player LEFT JOIN pulls ON pulls.ticket = b.pull "
            "WHERE b.board = $1" +
            (day ? " AND b.day = $3" : "") +
            " ORDER BY b.best DESC, b.stop_seconds, b.reached_at, b.player LIMIT $2",
        params);
    std::vector<BestRow> out;
    out.reserve(r.rows.size());
    for (const SqlRow& row : r.rows) {
        out.push_back({row[0].value_or(""), number(row[1]), stopOf(row[2]), row[3].value_or(""),
                       row[4].value_or("0") == "1"});
    }
    return out;
}

std::optional<double> bestOf(Database& db, int board, const std::string& player) {
    const SqlResult r =
        db.run("SELECT best FROM bests WHERE board = $1 AND player = $2", {board, player});
    if (r.rows.empty() || !r.rows[0][0]) return std::nullopt;
    return number(r.rows[0][0]);
}

// Leaves name and raceable at their defaults, as neither is queried.
std::optional<BestRow> bestRowOf(Database& db, int board, const std::string& player,
                                 std::optional<std::int64_t> day) {
    std::vector<SqlParam> params{board, player};
    if (day) params.emplace_back(*day);
    const SqlResult r = db.run(
        std::string("SELECT best, stop_seconds, pull FROM ") + (day ? "day_bests" : "bests") +
            " WHERE board = $1 AND player = $2" + (day ? " AND day = $3" : ""),
        params);
    if (r.rows.empty() || !r.rows[0][0]) return std::nullopt;
    BestRow out;
    out.distance = number(r.rows[0][0]);
    out.stopSeconds = stopOf(r.rows[0][1]);
    out.pull = r.rows[0][2].value_or("");
    return out;
}

std::int64_t playersAhead(Database& db, int board, double distance,
                          std::optional<double> stopSeconds) {
    // Whole feet above the distance's foot, hundredths above its hundredth
    // within that foot, the few bests of its own hundredth that are
    // further, and the bests as far that got to the stop sooner: each an
    // index range.
    const std::int64_t foot = bucketOf(distance, COARSE_WIDTH);
    const std::int64_t hundredth = bucketOf(distance, FINE_WIDTH);
    // SUM over no rows is NULL, which would turn the whole total NULL and read as 0, hence each
    // COALESCE. The comparisons are strict, so a best equal in distance and time is not ahead.
    const SqlResult r = db.run(
        "SELECT (SELECT COALESCE(SUM(players), 0) FROM rank_counts WHERE board = $1 AND "
        "width = $2 AND bucket > $3) + (SELECT COALESCE(SUM(players), 0) FROM rank_counts WHERE "
        "board = $1 AND width = $4 AND bucket > $5 AND bucket < $6) + (SELECT COUNT(*) FROM "
        "bests WHERE board = $1 AND best > $7 AND best < $8) + (SELECT COUNT(*) FROM bests WHERE "
        "board = $1 AND best = $7 AND stop_seconds < $9)",
        {board, COARSE_WIDTH, foot, FINE_WIDTH, hundredth, (foot + 1) * (COARSE_WIDTH / FINE_WIDTH),
         distance, bucketStart(hundredth + 1, FINE_WIDTH), stopSeconds.value_or(UNTIMED)});
    return static_cast<std::int64_t>(number(r.rows.at(0).at(0)));
}

// The WHERE clause repeats the order of better(), so the two must change together.
std::int64_t playersAheadOnDay(Database& db, int board, std::int64_t day, double distance,
                               std::optional<double> stopSeconds) {
    // A day's board holds that day's players only.
    const SqlResult r = db.run(
        "SELECT COUNT(*) FROM day_bests WHERE board = $1 AND day = $2 AND (best > $3 OR (best = "
        "$3 AND stop_seconds < $4))",
        {board, day, distance, stopSeconds.value_or(UNTIMED)});
    return static_cast<std::int64_t>(number(r.rows.at(0).at(0)));
}

// Opens no transaction itself; until the last flush the counts are short, and a rank read from
// them would come out too good.
void rebuildRankCounts(Database& db) {
    db.run("DELETE FROM rank_counts");
    std::map<std::tuple<int, int, std::int64_t>, std::int64_t> counts;
    const SqlResult bests = db.run("SELECT board, best FROM bests");
    for (const SqlRow& row : bests.rows) {
        const int board = static_cast<int>(number(row[0]));
        const double best = number(row[1]);
        for (int width : {COARSE_WIDTH, FINE_WIDTH})
            ++counts[{board, width, bucketOf(best, width)}];
    }
    // Many rows a statement: a fresh board of a million pulls has tens of
    // thousands of stretches.
    constexpr std::size_t PER_STATEMENT = 250;
    std::vector<SqlParam> params;
    std::string sql;
    // Clears both together, since placeholder numbers are taken from the size of params. With
    // nothing gathered, as on empty boards, it sends no statement.
    auto flush = [&] {
        if (params.empty()) return;
        db.run("INSERT INTO rank_counts (board, width, bucket, players) VALUES " + sql, params);
        params.clear();
        sql.clear();
    };
    for (const auto& [key, players] : counts) {
        const auto& [board, width, bucket] = key;
        // The third row of a statement finds 8 parameters and becomes ($9, $10, $11, $12).
        const std::size_t at = params.size();
        if (!sql.empty()) sql += ", ";
        sql += "($" + std::to_string(at + 1) + ", $" + std::to_string(at + 2) + ", $" +
               std::to_string(at + 3) + ", $" + std::to_string(at + 4) + ")";
        params.insert(params.end(), {board, width, bucket, players});
        if (params.size() >= PER_STATEMENT * 4) flush();
    }
    // Sends the remainder: 600 stretches go as 250, 250 and 100.
    flush();
}

}  // namespace tg::server
