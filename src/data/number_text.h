#pragma once

#include <string>

namespace tg {

// Numbers become text in one way everywhere: the general form with at most
// 14 significant digits (600, 2.5, 2.8345678901235, 1e+20).
std::string formatNumber(double value);

// printf-style formatting of one number, for the few places with a fixed
// format ("%.2f" feet, "%0.3f" ratios, "%3.3f" best pulls).
std::string formatNumber(const char* format, double value);

}  // namespace tg
