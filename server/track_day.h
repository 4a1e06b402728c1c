#pragma once

// The day's track: every ranked pull on a board on one UTC day runs on the
// same track, its randomness seeded from the server's HMAC of the board and
// the day, so no ticket draws a kinder track than another and nobody can
// know a later day's before it comes.

#include <cstdint>
#include <string>
#include <string_view>

namespace tg::server {

inline constexpr std::int64_t SECONDS_A_DAY = 86400;

// Days since 1970-01-01 (UTC) of a Unix time.
std::int64_t utcDay(std::int64_t unixSeconds);
// "2024-06-01".
std::string dayText(std::int64_t day);
// The seed of the board's track on that day, from the server's key.
std::uint32_t trackSeed(std::string_view key, int board, std::int64_t day);

}  // namespace tg::server
