#pragma once

// Text wrapped into lines that fit a width: control labels and dialog texts.

#include <functional>
#include <string>
#include <vector>

namespace tg {

class Platform;

// Measures a text's width in pixels.
using TextWidthFn = std::function<double(const std::string&)>;

// Wraps text into lines narrower than maxWidth, breaking only at spaces;
// continuation lines keep the space they were broken at as their first
// character, and a word wider than the limit keeps a line of its own.
std::vector<std::string> parseStringForMultiLine(const std::string& str, double maxWidth,
                                                 const TextWidthFn& width);
std::vector<std::string> parseStringForMultiLine(Platform& platform, const std::string& str,
                                                 double maxWidth, const std::string& font,
                                                 double scale = 1.0);

}  // namespace tg
