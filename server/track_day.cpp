/*
 * Turns a Unix time into a UTC day number, and that number into a date text or a board's seed;
 * nothing is stored, so equal key, board and day give an equal seed.
 */
#include "track_day.h"

#include <cstdio>
#include <cstdlib>

#include "crypto.h"

namespace tg::server {

std::int64_t utcDay(std::int64_t unixSeconds) {
    // Floor division: a time before 1970 is on the day before, not after.
    return unixSeconds >= 0 ? unixSeconds / SECONDS_A_DAY
                            : -((-unixSeconds + SECONDS_A_DAY - 1) / SECONDS_A_DAY);
}

std::string dayText(std::int64_t day) {
    // The civil date of a day number (Howard Hinnant's algorithm).
    const std::int64_t z = day + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    // Counted from 1 March, so a leap day comes last in its year: day 0 gives 306, which is 1
    // January.
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", static_cast<long long>(y),
                  static_cast<long long>(m), static_cast<long long>(d));
    return text;
}

std::uint32_t trackSeed(std::string_view key, int board, std::int64_t day) {
    // The space between the numbers keeps board 1, day 23 apart from board 12, day 3.
    const std::string mac =
        hmacSha256Hex(key, "track " + std::to_string(board) + " " + std::to_string(day));
    // Eight hex digits are 32 bits, so the cast loses nothing.
    return static_cast<std::uint32_t>(std::strtoul(mac.substr(0, 8).c_str(), nullptr, 16));
}

}  // namespace tg::server
