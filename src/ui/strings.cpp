#include "ui/strings.h"

namespace tg {

bool starts(const std::string& str, const std::string& start) {
    return str.size() >= start.size() && str.compare(0, start.size(), start) == 0;
}

std::vector<std::string> split(const std::string& str, const std::string& pat) {
    std::vector<std::string> pieces;
    if (str.empty()) return pieces;
    if (pat.empty()) return {str};
    size_t from = 0;
    for (;;) {
        const size_t at = str.find(pat, from);
        if (at == std::string::npos) break;
        // A separator at the very start ends an empty piece that is dropped.
        if (at != 0) pieces.push_back(str.substr(from, at - from));
        from = at + pat.size();
    }
    if (from < str.size()) pieces.push_back(str.substr(from));
    return pieces;
}

}  // namespace tg
