#include "base/number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tg {

std::string formatNumber(double value) {
    return formatNumber("%.14g", value);
}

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

std::optional<double> parseNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace tg
