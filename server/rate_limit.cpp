#include "rate_limit.h"

#include <algorithm>

namespace tg::server {

bool takeFromBucket(Database& db, const std::string& key, double perMinute, double burst,
                    std::int64_t nowMs) {
    // One statement: two servers taking from one bucket at once take turns
    // on its row, and neither sees a count the other is about to change.
    const SqlResult r = db.run(
        "INSERT INTO rate_buckets (key, tokens, updated) VALUES ($1, $2 - 1, $3) "
        "ON CONFLICT (key) DO UPDATE SET tokens = (CASE WHEN rate_buckets.tokens + ($3 - "
        "rate_buckets.updated) * $4 > $2 THEN $2 ELSE rate_buckets.tokens + ($3 - "
        "rate_buckets.updated) * $4 END) - 1, updated = $3 WHERE (CASE WHEN rate_buckets.tokens "
        "+ ($3 - rate_buckets.updated) * $4 > $2 THEN $2 ELSE rate_buckets.tokens + ($3 - "
        "rate_buckets.updated) * $4 END) >= 1 RETURNING tokens",
        {key, burst, nowMs, perMinute / 60000.0});
    return !r.rows.empty();
}

void forgetFullBuckets(Database& db, std::int64_t nowMs) {
    db.run("DELETE FROM rate_buckets WHERE updated < $1", {nowMs - 3600000});
}

bool LocalBuckets::holds(const std::string& key, double perMinute, double burst,
                         std::int64_t nowMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A flood of addresses must not grow the table without end. Full
    // buckets carry no state; and as the database's buckets are the ones
    // that count, forgetting fresh ones only lets it decide. Swept seldom
    // enough to cost nothing a request.
    if (buckets_.size() >= MAX_BUCKETS) {
        for (auto it = buckets_.begin(); it != buckets_.end();) {
            if (nowMs - it->second.updatedMs > 3600000)
                it = buckets_.erase(it);
            else
                ++it;
        }
        if (buckets_.size() >= MAX_BUCKETS * 3 / 4) buckets_.clear();
    }
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst, nowMs});
    Bucket& b = it->second;
    if (!fresh) {
        b.tokens = std::min(burst, b.tokens + (nowMs - b.updatedMs) * perMinute / 60000.0);
        b.updatedMs = nowMs;
    }
    return b.tokens >= 1;
}

void LocalBuckets::take(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = buckets_.find(key);
    if (it != buckets_.end()) it->second.tokens = std::max(0.0, it->second.tokens - 1);
}

}  // namespace tg::server
