#include "contract/online_rules.h"

namespace tg {

int leaderboardNumber(const std::string& tractorClass) {
    if (tractorClass == "Super Farm") return 1;
    if (tractorClass == "Super Stock") return 2;
    return 0;
}

std::string displayNameProblem(const std::string& name) {
    if (name.empty()) return "A name needs at least one character.";
    if (name.size() > MAX_NAME_LENGTH)
        return "A name has at most " + std::to_string(MAX_NAME_LENGTH) + " characters.";
    bool onlySpaces = true;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '_' || c == '.';
        if (!ok) return "A name may have only letters, digits, spaces and the marks - _ and .";
        if (c != ' ') onlySpaces = false;
    }
    if (onlySpaces) return "A name cannot be only spaces.";
    return "";
}

}  // namespace tg
