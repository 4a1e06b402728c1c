#pragma once

#include <optional>
#include <string>

namespace tg {

// Numbers become text in one way everywhere: the general form with at most
// 14 significant digits (600, 2.5, 2.8345678901235, 1e+20).
std::string formatNumber(double value);

// printf-style formatting of one number, for the few places with a fixed
// format ("%.2f" feet in a post, "%0.3f" ratios).
std::string formatNumber(const char* format, double value);
// The same appended to `out`, with nothing allocated on the way (the save
// writer appends thousands of numbers).
void appendNumber(std::string& out, const char* format, double value);

// A pull's distance as the player reads it everywhere: feet cut to one
// decimal, with the unit ("148.5 ft"). Cut, not rounded, so a pull shown as
// "150.0 ft" has really reached a 150 ft goal and 149.96 ft reads 149.9.
std::string formatFeet(double feet);
// A pull's result: its distance, or for a pull that reached the hard stop
// the time it took to get there ("500 ft in 9.42 s").
std::string formatPullResult(double feet, std::optional<double> stopSeconds);

// The way back: the whole of `text` as a finite number, or none when it is
// empty, holds anything else, or does not fit a double.
std::optional<double> parseNumber(const std::string& text);

}  // namespace tg
