/*
 * Breaks a text greedily: each pass takes the longest prefix ending before a space that measures
 * below the limit, then carries on with the remainder. The second overload only supplies a
 * measurer backed by the platform's font metrics.
 */
#include "ui/text_wrap.h"

#include "platform/platform.h"

namespace tg {

std::vector<std::string> parseStringForMultiLine(const std::string& str, double maxWidth,
                                                 const TextWidthFn& width) {
    std::vector<std::string> lines;
    if (str.empty()) return lines;
    std::string rest = str;
    for (;;) {
        if (width(rest) < maxWidth || rest.find(' ') == std::string::npos) {
            lines.push_back(rest);
            return lines;
        }
        bool broke = false;
        // Tries the last space first, then earlier ones. With one unit per character and a limit
        // of 6, "aa bb cc" breaks at index 5 into "aa bb" and " cc".
        size_t at = rest.rfind(' ');
        for (;;) {
            if (at == 0) {
                // Only the leading space is left to break at: keep the rest whole.
                lines.push_back(rest);
                return lines;
            }
            const std::string candidate = rest.substr(0, at);
            if (width(candidate) < maxWidth || candidate.find(' ') == std::string::npos) {
                lines.push_back(candidate);
                rest = rest.substr(at);
                broke = true;
                break;
            }
            at = rest.rfind(' ', at - 1);
        }
        if (!broke) return lines;
    }
}

std::vector<std::string> parseStringForMultiLine(Platform& platform, const std::string& str,
                                                 double maxWidth, const std::string& font,
                                                 double scale) {
    // Capturing by reference is enough, as the measurer is used only during this call.
    return parseStringForMultiLine(str, maxWidth, [&](const std::string& s) {
        return platform.draw().measureText(font, s, scale).width;
    });
}

}  // namespace tg
