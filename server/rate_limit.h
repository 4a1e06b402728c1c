#pragma once

// Requests a minute, as buckets that refill evenly: a key (a player, an
// address) may make `perMinute` requests at once and then one every
// 60 / perMinute seconds. The buckets that count are in the database, so
// every server sharing it counts the same requests; each process keeps its
// own as well, which never allows more than the database's and refuses a
// flood without a statement.

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "database.h"

namespace tg::server {

// Takes a request from the key's bucket in the database, which holds up to
// `burst` and refills `perMinute` a minute; false when it is empty (and then
// nothing is taken).
bool takeFromBucket(Database& db, const std::string& key, double perMinute, double burst,
                    std::int64_t nowMs);
// Buckets untouched for a while are full again, and as good as absent: an
// hour covers the slowest rate (registrations an hour).
void forgetFullBuckets(Database& db, std::int64_t nowMs);

class LocalBuckets {
public:
    // Whether the key's bucket here holds a request. Never takes one.
    bool holds(const std::string& key, double perMinute, double burst, std::int64_t nowMs);
    // Takes one (after the database's bucket gave one).
    void take(const std::string& key);

    static constexpr std::size_t MAX_BUCKETS = 100000;

private:
    struct Bucket {
        double tokens = 0;
        std::int64_t updatedMs = 0;
    };
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace tg::server
