/*
 * Formats through a 64-byte stack buffer. When the length snprintf reports does not fit, the
 * number is printed again into a string of that size, and a negative result gives an empty string.
 */
#include "data/number_text.h"

#include <cstdio>

namespace tg {

std::string formatNumber(double value) { return formatNumber("%.14g", value); }

std::string formatNumber(const char* format, double value) {
    char buffer[64];
    int n = std::snprintf(buffer, sizeof buffer, format, value);
    if (n < 0) return std::string();
    if (static_cast<std::size_t>(n) >= sizeof buffer) {
        std::string big(static_cast<std::size_t>(n) + 1, '\0');
        std::snprintf(big.data(), big.size(), format, value);
        big.resize(static_cast<std::size_t>(n));
        return big;
    }
    return std::string(buffer, static_cast<std::size_t>(n));
}

}  // namespace tg
