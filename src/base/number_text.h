#pragma once

#include <optional>
#include <string>

namespace tg {

// Numbers become text in one way everywhere: the general form with at most
// 14 significant digits (600, 2.5, 2.8345678901235, 1e+20).
std::string formatNumber(double value);

// printf-style formatting of one number, for the few places with a fixed
// format ("%.2f" feet, "%0.3f" ratios, "%3.3f" best pulls).
std::string formatNumber(const char* format, double value);
// The same appended to `out`, with nothing allocated on the way (the save
// writer appends thousands of numbers).
void appendNumber(std::string& out, const char* format, double value);

// The way back: the whole of `text` as a finite number, or none when it is
// empty, holds anything else, or does not fit a double.
std::optional<double> parseNumber(const std::string& text);

}  // namespace tg
