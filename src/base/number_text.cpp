/*
 * Turns doubles into text with snprintf and back with strtod. The formatters all end in
 * appendNumber, which prints into a stack buffer before it touches the caller's string; the
 * player's forms cut the feet before printing, so that the print cannot round them up.
 */
#include "base/number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tg {

std::string formatNumber(double value) {
    return formatNumber("%.14g", value);
}

std::string formatNumber(const char* format, double value) {
    std::string out;
    appendNumber(out, format, value);
    return out;
}

void appendNumber(std::string& out, const char* format, double value) {
    char buffer[64];
    int n = std::snprintf(buffer, sizeof buffer, format, value);
    if (n < 0) return;
    // snprintf returns the length the whole text needs, without its terminator, so 64 or more
    // means the buffer was too short. The string then grows with one byte to spare for the
    // terminator, which the last resize drops.
    if (static_cast<std::size_t>(n) >= sizeof buffer) {
        const std::size_t at = out.size();
        out.resize(at + static_cast<std::size_t>(n) + 1);
        std::snprintf(out.data() + at, static_cast<std::size_t>(n) + 1, format, value);
        out.resize(at + static_cast<std::size_t>(n));
        return;
    }
    out.append(buffer, static_cast<std::size_t>(n));
}

std::string formatFeet(double feet) {
    if (!std::isfinite(feet)) feet = 0;
    // The nudge keeps a tenth that binary cannot hold exactly (148.6 is
    // 148.59999...) from losing its last digit.
    const double tenths = std::floor(feet * 10 + 1e-7);
    return formatNumber("%.1f", tenths / 10) + " ft";
}

std::string formatPullResult(double feet, std::optional<double> stopSeconds) {
    if (!stopSeconds || !std::isfinite(*stopSeconds)) return formatFeet(feet);
    return formatNumber(std::floor(feet + 1e-7)) + " ft in " + formatNumber("%.2f", *stopSeconds) +
           " s";
}

std::optional<double> parseNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so "5 ft" fails on the blank, and "1e999"
    // fails as infinite.
    if (end == text.c_str() || *end != '\0' || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace tg
