// The boards from each player's best and the counted stretches answer what
// the old queries over every pull answered, on both databases: random pulls,
// many ties, distances on and beside every stretch's edge, some pulls stored
// before the schema had bests (so the migration builds them) and the rest
// recorded one by one after.
#include "boards.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "database.h"
#include "server_databases.h"

namespace tg::server {
namespace {

// A column arrives as text and a NULL as an empty optional, which counts as 0 here. Counts go
// through the same path, since a double holds whole numbers exactly up to 2^53.
double number(const std::optional<std::string>& text) {
    return text ? std::strtod(text->c_str(), nullptr) : 0;
}

// What the server asked before bests were kept.
std::vector<std::pair<std::string, double>> oldTop(Database& db, int board, int rows) {
    // Equal bests are ordered by player id here, while the board puts the one reached first ahead.
    // The two lists may therefore name different players at a tie, so callers can compare
    // distances row by row but not names.
    const SqlResult r = db.run(
        "SELECT players.name, bests.best FROM (SELECT player, MAX(distance) AS best FROM pulls "
        "WHERE board = $1 GROUP BY player) AS bests JOIN players ON players.id = bests.player "
        "ORDER BY bests.best DESC, players.id LIMIT $2",
        {board, rows});
    std::vector<std::pair<std::string, double>> out;
    for (const SqlRow& row : r.rows) out.emplace_back(*row[0], number(row[1]));
    return out;
}

// Strictly greater: players level with the given best are not ahead of it. COUNT(*) without an
// outer GROUP BY gives one row even when nothing matches, so reading the first cell holds for an
// empty board too.
std::int64_t oldAhead(Database& db, int board, double best) {
    const SqlResult r = db.run(
        "SELECT COUNT(*) FROM (SELECT player, MAX(distance) AS best FROM pulls WHERE board = $1 "
        "GROUP BY player) AS bests WHERE bests.best > $2",
        {board, best});
    return static_cast<std::int64_t>(number(r.rows.at(0).at(0)));
}

// Keyed by name, which works because the test gives each player a different one. A player with no
// pull on the board has no entry, and that absence is compared with an empty bestOf.
std::map<std::string, double> oldBests(Database& db, int board) {
    const SqlResult r = db.run(
        "SELECT players.name, MAX(pulls.distance) FROM pulls JOIN players ON players.id = "
        "pulls.player WHERE pulls.board = $1 GROUP BY players.name",
        {board});
    std::map<std::string, double> out;
    for (const SqlRow& row : r.rows) out[*row[0]] = number(row[1]);
    return out;
}

// Flattens the counts to sorted lines, so two states of the table compare as plain vectors. Rows
// at zero are left out: a stretch whose last player moved on must equal one that never had a row.
std::vector<std::string> countsOf(Database& db) {
    const SqlResult r = db.run(
        "SELECT board, width, bucket, players FROM rank_counts WHERE players <> 0 ORDER BY board, "
        "width, bucket");
    std::vector<std::string> out;
    for (const SqlRow& row : r.rows)
        out.push_back(*row[0] + "/" + *row[1] + "/" + *row[2] + "=" + *row[3]);
    return out;
}

// Distances that find the faults: whole feet and hundredths exactly, the
// doubles just beside them, a few values shared by many players, and any.
double anyDistance(std::mt19937& random) {
    std::uniform_int_distribution<int> kind(0, 5);
    std::uniform_int_distribution<int> hundredths(0, 32000);
    std::uniform_real_distribution<double> anywhere(0.0, 320.0);
    switch (kind(random)) {
        case 0:
            return hundredths(random) / 100.0;
        case 1:
            // Stepping toward 0 leaves 0 itself unchanged, so no distance goes negative.
            return std::nextafter(hundredths(random) / 100.0, 0.0);
        case 2:
            return std::nextafter(hundredths(random) / 100.0, 1000.0);
        case 3:
            // Integer division drops the hundredths before the cast: 14856 becomes 148, a whole
            // foot.
            return static_cast<double>(hundredths(random) / 100);
        case 4: {
            // In doubles 0.29 * 100 comes out just under 29, so multiplying and cutting off would
            // put it in hundredth 28. Four values for a sixth of all pulls also give many players
            // equal bests.
            static const double shared[] = {148.56000000000003, 150.0, 0.29, 300.0};
            return shared[std::uniform_int_distribution<int>(0, 3)(random)];
        }
        default:
            return anywhere(random);
    }
}

// The parameter names the kind of database, and each test makes its own fresh one, so no test sees
// another's players or counts.
class BoardStore : public ::testing::TestWithParam<std::string> {
protected:
    ScratchDirectory dir_{"tg-boards-test-"};
};

TEST_P(BoardStore, BestsAndRanksAnswerWhatTheOldQueriesOverEveryPullAnswered) {
    const std::string where = freshDatabase(GetParam(), dir_);
    ASSERT_FALSE(where.empty());
    std::unique_ptr<Database> db = openDatabase(where);
    // Stops at the first schema, so the pulls inserted next get no bests or counts until the
    // second migrate call builds them.
    ASSERT_EQ(migrate(*db, 1), 1);

    // A fixed seed, so a failure comes back on the next run with the same standard library. Adding
    // or moving a draw changes all the data after it.
    std::mt19937 random(20260102);
    // 1200 pulls over 150 players and 3 boards is about 2.7 for each pairing: many players improve
    // on a board, and a few should have no pull there, which exercises the empty answers.
    constexpr int PLAYERS = 150;
    constexpr int PULLS = 1200;
    for (int p = 0; p < PLAYERS; ++p) {
        db->run("INSERT INTO players (id, token_hash, name, created) VALUES ($1, 'x', $2, 0)",
                {"id" + std::to_string(p), "name" + std::to_string(p)});
    }
    std::uniform_int_distribution<int> anyPlayer(0, PLAYERS - 1), anyBoard(0, 2);
    // The index i makes the ticket's id and also serves as the pull's time, so later pulls are
    // later in time. The ticket row goes in before the pull that refers to it. The caller must
    // have opened the transaction.
    auto pull = [&](int i, bool recorded) {
        const std::string ticket = "t" + std::to_string(i);
        const std::string player = "id" + std::to_string(anyPlayer(random));
        const int board = anyBoard(random);
        const double distance = anyDistance(random);
        db->run("INSERT INTO tickets (id, player, seed, expires, used) VALUES ($1, $2, 1, 0, 1)",
                {ticket, player});
        if (recorded) {
            recordPull(*db, ticket, player, board, distance, i);
        } else {
            db->run(
                "INSERT INTO pulls (ticket, player, board, distance, created) VALUES ($1, $2, "
                "$3, $4, $5)",
                {ticket, player, board, distance, i});
        }
    };

    // Half stored under the old schema, half recorded after the migration.
    db->begin();
    for (int i = 0; i < PULLS / 2; ++i) pull(i, false);
    db->commit();
    ASSERT_EQ(migrate(*db), newestSchemaVersion());
    for (int i = PULLS / 2; i < PULLS; ++i) {
        Transaction tx(*db);
        pull(i, true);
        tx.commit();
    }

    for (int board = 0; board < 3; ++board) {
        const std::map<std::string, double> bests = oldBests(*db, board);
        // Keeps the comparisons below from passing on nearly empty boards, and leaves more players
        // than the ten rows asked for.
        ASSERT_GT(bests.size(), 20u);
        // The top: the same distances in the same order, each listed player
        // truly holding that best, nobody twice.
        const auto before = oldTop(*db, board, 10);
        const std::vector<BestRow> now = topOfBoard(*db, board, 10);
        ASSERT_EQ(now.size(), before.size());
        std::set<std::string> listed;
        for (std::size_t i = 0; i < now.size(); ++i) {
            // Names are not compared with the old list because ties are ordered differently. The
            // next two checks make up for it: the listed player holds exactly this best, and
            // appears once.
            EXPECT_EQ(now[i].distance, before[i].second) << "board " << board << " row " << i;
            EXPECT_EQ(bests.at(now[i].name), now[i].distance) << now[i].name;
            EXPECT_TRUE(listed.insert(now[i].name).second) << now[i].name << " twice";
        }
        // Every player's best and rank.
        for (int p = 0; p < PLAYERS; ++p) {
            const std::string name = "name" + std::to_string(p);
            const std::optional<double> best = bestOf(*db, board, "id" + std::to_string(p));
            // A best must exist exactly when the old query found the player, so neither a missing
            // row nor an invented one passes.
            ASSERT_EQ(best.has_value(), bests.count(name) == 1) << name;
            if (!best) continue;
            EXPECT_EQ(*best, bests.at(name));
            EXPECT_EQ(playersAhead(*db, board, *best), oldAhead(*db, board, *best)) << *best;
        }
        // Just short of every best, at the start of its hundredth and of
        // the hundredth before: where a best on a stretch's edge is counted
        // twice or not at all. And distances nobody reached.
        std::vector<double> probes;
        for (const auto& [name, best] : bests) {
            // For a best of 148.56 this is 14856, and the probes are the double just under the
            // best, 148.56, 148.55, the double just under 148.56, and 148, the start of its foot.
            const std::int64_t hundredth = bucketOf(best, FINE_WIDTH);
            probes.push_back(std::nextafter(best, 0.0));
            probes.push_back(bucketStart(hundredth, FINE_WIDTH));
            probes.push_back(bucketStart(hundredth - 1, FINE_WIDTH));
            probes.push_back(std::nextafter(bucketStart(hundredth, FINE_WIDTH), 0.0));
            probes.push_back(static_cast<double>(bucketOf(best, COARSE_WIDTH)));
        }
        for (int i = 0; i < 200; ++i) probes.push_back(anyDistance(random));
        for (double d : probes)
            EXPECT_EQ(playersAhead(*db, board, d), oldAhead(*db, board, d)) << d;
    }

    // The counts kept pull by pull are the counts made afresh.
    const std::vector<std::string> kept = countsOf(*db);
    // This replaces the counts in the table, so the ones kept pull by pull have to be read before
    // it.
    rebuildRankCounts(*db);
    EXPECT_EQ(countsOf(*db), kept);
}

// Ann's second 150 must not replace her first. If it did, her best would date from pull 4, after
// Bo's at pull 3, and the two would change places.
TEST_P(BoardStore, OfEqualBestsTheOneReachedFirstIsListedFirst) {
    const std::string where = freshDatabase(GetParam(), dir_);
    ASSERT_FALSE(where.empty());
    std::unique_ptr<Database> db = openDatabase(where);
    migrate(*db);
    for (const char* p : {"ann", "bo", "cy"}) {
        // $1 fills both id and name, so the same short word serves as the player to record for and
        // as the name expected on the board.
        db->run("INSERT INTO players (id, token_hash, name, created) VALUES ($1, 'x', $1, 0)", {p});
    }
    // Ann reaches 150 ft first and again later; Bo reaches it between;
    // Cy goes further last.
    const struct {
        const char* player;
        double distance;
    } pulls[] = {{"ann", 150}, {"bo", 120}, {"bo", 150}, {"ann", 150}, {"cy", 151}};
    int at = 0;
    for (const auto& p : pulls) {
        const std::string ticket = "t" + std::to_string(++at);
        Transaction tx(*db);
        db->run("INSERT INTO tickets (id, player, seed, expires, used) VALUES ($1, $2, 1, 0, 1)",
                {ticket, p.player});
        recordPull(*db, ticket, p.player, 0, p.distance, at);
        tx.commit();
    }
    const std::vector<BestRow> top = topOfBoard(*db, 0, 10);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].name, "cy");
    EXPECT_EQ(top[1].name, "ann");
    EXPECT_EQ(top[2].name, "bo");
    // Only Cy's 151 is ahead of 150; Ann and Bo are level with it and do not count.
    EXPECT_EQ(playersAhead(*db, 0, 150), 1);
    // All five pulls stay stored, including Bo's 120 and Ann's repeat, which are nobody's best.
    EXPECT_EQ(std::stol(*db->run("SELECT COUNT(*) FROM pulls").rows.at(0).at(0)), 5);
}

// A stretch includes its start and excludes its end, so each distance belongs to exactly one. The
// neighbouring doubles are tried as well, because rounding in the division would first go wrong
// there.
TEST(Boards, EveryDistanceFallsInsideItsStretchAndEachFootHoldsAHundred) {
    const double cases[] = {0.0,   0.29,    0.3,   1.0,  99.99, 100.0, 148.56000000000003,
                            150.0, 299.995, 300.0, 0.07, 1e-9,  12.345};
    for (double d : cases) {
        for (double x : {d, std::nextafter(d, 0.0), std::nextafter(d, 1e9)}) {
            for (int width : {COARSE_WIDTH, FINE_WIDTH}) {
                const std::int64_t k = bucketOf(x, width);
                EXPECT_LE(bucketStart(k, width), x) << x << " width " << width;
                EXPECT_GT(bucketStart(k + 1, width), x) << x << " width " << width;
            }
            const std::int64_t foot = bucketOf(x, COARSE_WIDTH);
            const std::int64_t hundredth = bucketOf(x, FINE_WIDTH);
            // Foot 148 must hold hundredths 14800 to 14899. If the two widths disagreed at an
            // edge, a count made of whole feet plus hundredths would miss a player or count one
            // twice.
            EXPECT_GE(hundredth, foot * 100) << x;
            EXPECT_LT(hundredth, (foot + 1) * 100) << x;
        }
    }
}

TEST_P(BoardStore, AtTheStopTheQuickerThereRanksFirstAllTimeAndOnItsDay) {
    const std::string where = freshDatabase(GetParam(), dir_);
    ASSERT_FALSE(where.empty());
    std::unique_ptr<Database> db = openDatabase(where);
    migrate(*db);
    for (const char* p : {"ann", "bo", "cy", "di"}) {
        db->run("INSERT INTO players (id, token_hash, name, created) VALUES ($1, 'x', $1, 0)", {p});
    }
    // Plain consecutive day numbers; only their being different and adjacent matters here.
    constexpr std::int64_t DAY_ONE = 20000, DAY_TWO = 20001;
    const struct {
        const char* player;
        double distance;
        std::optional<double> stop;
        std::int64_t day;
    } pulls[] = {
        {"ann", 500, 9.8, DAY_ONE},         {"bo", 500, 9.5, DAY_ONE},
        {"cy", 480, std::nullopt, DAY_ONE}, {"ann", 500, 9.9, DAY_TWO},  // slower: her best stays
        {"di", 500, 9.7, DAY_TWO},          {"ann", 500, 9.4, DAY_TWO},  // quicker: her best now
        {"bo", 500, 9.5, DAY_TWO},  // as quick as before: his best stays the first
    };
    // Numbers the tickets t1 to t7 in the order of the table above. The expected rows name these
    // tickets, so inserting or moving a pull means renumbering them.
    int at = 0;
    for (const auto& p : pulls) {
        const std::string ticket = "t" + std::to_string(++at);
        Transaction tx(*db);
        db->run("INSERT INTO tickets (id, player, seed, expires, used) VALUES ($1, $2, 1, 0, 1)",
                {ticket, p.player});
        PullFacts facts;
        facts.day = p.day;
        facts.stopSeconds = p.stop;
        recordPull(*db, ticket, p.player, 1, p.distance, at, facts);
        tx.commit();
    }

    struct Row {
        std::string name;
        std::optional<double> stop;
        std::string pull;
    };
    auto rows = [](const std::vector<BestRow>& top) {
        std::vector<Row> out;
        for (const BestRow& b : top) out.push_back({b.name, b.stopSeconds, b.pull});
        return out;
    };
    // The size check comes first because the loop indexes both lists. Its ASSERT leaves only this
    // lambda, so the test goes on to the next board.
    auto same = [](const std::vector<Row>& got, const std::vector<Row>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].name, want[i].name) << "row " << i;
            EXPECT_EQ(got[i].stop, want[i].stop) << got[i].name;
            EXPECT_EQ(got[i].pull, want[i].pull) << got[i].name;
        }
    };
    // Ann's 9.8 (t1) survives 9.9 (t4) and falls to 9.4 (t6). Bo's equal 9.5 on day two leaves t2
    // in place. Cy has no stop time and the shortest distance, so he comes last.
    same(rows(topOfBoard(*db, 1, 10)),
         {{"ann", 9.4, "t6"}, {"bo", 9.5, "t2"}, {"di", 9.7, "t5"}, {"cy", std::nullopt, "t3"}});
    same(rows(topOfBoard(*db, 1, 10, DAY_ONE)),
         {{"bo", 9.5, "t2"}, {"ann", 9.8, "t1"}, {"cy", std::nullopt, "t3"}});
    // A day's bests stand apart from the all-time ones: Bo's t7 is his best of day two although it
    // changed nothing overall.
    same(rows(topOfBoard(*db, 1, 10, DAY_TWO)),
         {{"ann", 9.4, "t6"}, {"bo", 9.5, "t7"}, {"di", 9.7, "t5"}});
    EXPECT_TRUE(topOfBoard(*db, 1, 10, DAY_TWO + 1).empty());

    // Ranks: who is ahead of a result, by distance and then by time.
    struct Probe {
        double distance;
        std::optional<double> stop;
        std::int64_t allTime, dayOne, dayTwo;
    };
    // At 500 with 9.5, only Ann's 9.4 is ahead all time, and Bo's equal time is not. At 500
    // without a time, all three timed pulls are ahead. At 479 Cy's 480 counts too, except on day
    // two, when he did not pull.
    for (const Probe& p : {Probe{500, 9.4, 0, 0, 0}, Probe{500, 9.5, 1, 0, 1},
                           Probe{500, 9.6, 2, 1, 2}, Probe{500, std::nullopt, 3, 2, 3},
                           Probe{490, std::nullopt, 3, 2, 3}, Probe{479, std::nullopt, 4, 3, 3}}) {
        EXPECT_EQ(playersAhead(*db, 1, p.distance, p.stop), p.allTime) << p.distance;
        EXPECT_EQ(playersAheadOnDay(*db, 1, DAY_ONE, p.distance, p.stop), p.dayOne) << p.distance;
        EXPECT_EQ(playersAheadOnDay(*db, 1, DAY_TWO, p.distance, p.stop), p.dayTwo) << p.distance;
    }
    const std::optional<BestRow> ann = bestRowOf(*db, 1, "ann");
    ASSERT_TRUE(ann);
    EXPECT_EQ(ann->stopSeconds, 9.4);
    EXPECT_EQ(bestRowOf(*db, 1, "ann", DAY_ONE)->stopSeconds, 9.8);
    // Cy pulled on day one only, so his all-time best must not show up as a result of day two.
    EXPECT_FALSE(bestRowOf(*db, 1, "cy", DAY_TWO));
    // A quicker time at the same distance moves nobody to another stretch.
    const std::vector<std::string> kept = countsOf(*db);
    rebuildRankCounts(*db);
    EXPECT_EQ(countsOf(*db), kept);
}

// Runs each BoardStore test once per database, with the parameter as the suffix of its name.
// GoogleTest allows only letters, digits and underscores there, so a new value must keep to those.
INSTANTIATE_TEST_SUITE_P(Databases, BoardStore, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace tg::server
