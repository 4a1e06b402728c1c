// The pool's writes from many workers at once: on SQLite they are committed
// in groups, and a unit that fails, or rolls its own transaction back, takes
// nothing of its own along and nothing of anyone else's.
#include "database_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "server_databases.h"

namespace tg::server {
namespace {

class DatabasePoolTest : public ::testing::TestWithParam<std::string> {
protected:
    ScratchDirectory dir_{"tg-pool-test-"};
};

TEST_P(DatabasePoolTest, ConcurrentWritesKeepEachUnitWholeOrNotAtAll) {
    const std::string where = freshDatabase(GetParam(), dir_);
    ASSERT_FALSE(where.empty());
    openDatabase(where)->run("CREATE TABLE marks (worker INTEGER, n INTEGER, step INTEGER)");
    constexpr int WORKERS = 12, WRITES = 40;
    DatabasePool pool(where, WORKERS);
    std::atomic<int> failedAsMeant{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < WORKERS; ++w) {
        workers.emplace_back([&, w] {
            for (int n = 0; n < WRITES; ++n) {
                const int kind = n % 4;
                const DatabasePool::Unit unit = [&, kind](Database& db) {
                    if (kind == 3) {
                        // Its own transaction, given up: nothing stays.
                        Transaction tx(db);
                        db.run("INSERT INTO marks VALUES ($1, $2, 0)", {w, n});
                        return;
                    }
                    Transaction tx(db);
                    db.run("INSERT INTO marks VALUES ($1, $2, 1)", {w, n});
                    db.run("INSERT INTO marks VALUES ($1, $2, 2)", {w, n});
                    // Fails halfway through its own transaction.
                    if (kind == 2) throw std::runtime_error("meant");
                    tx.commit();
                };
                try {
                    if (n % 2 == 0)
                        pool.write(w, unit);
                    else
                        pool.writeQuickly(w, unit);
                } catch (const std::runtime_error& e) {
                    if (std::string(e.what()) == "meant") ++failedAsMeant;
                }
            }
        });
    }
    for (std::thread& t : workers) t.join();
    EXPECT_EQ(failedAsMeant.load(), WORKERS * WRITES / 4);

    std::unique_ptr<Database> db = openDatabase(where);
    // Of each worker's four kinds of unit only the first two are kept, each
    // with both its rows.
    const SqlResult kept =
        db->run("SELECT n % 4, step, COUNT(*) FROM marks GROUP BY n % 4, step ORDER BY 1, 2");
    ASSERT_EQ(kept.rows.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(*kept.rows[i][0], i < 2 ? "0" : "1");
        EXPECT_EQ(*kept.rows[i][1], i % 2 == 0 ? "1" : "2");
        EXPECT_EQ(*kept.rows[i][2], std::to_string(WORKERS * WRITES / 4));
    }
    // Reads on every worker's own connection see them.
    for (int w = 0; w < WORKERS; ++w) {
        std::string count;
        pool.read(w, [&](Database& reader) {
            count = *reader.run("SELECT COUNT(*) FROM marks").rows.at(0).at(0);
        });
        EXPECT_EQ(count, std::to_string(WORKERS * WRITES));
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, DatabasePoolTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace tg::server
