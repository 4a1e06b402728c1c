/*
 * Gives a tractor class its board number and checks names and pull ids byte by byte. The character
 * ranges are spelt out, so the answers do not depend on a locale.
 */
#include "contract/online_rules.h"

namespace tg {

int leaderboardNumber(const std::string& tractorClass) {
    if (tractorClass == "Super Farm") return 1;
    if (tractorClass == "Super Stock") return 2;
    return 0;
}

bool nameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
           c == '-' || c == '_' || c == '.';
}

std::string plainNameProblem(const std::string& name) {
    if (name.empty()) return "A name needs at least one character.";
    if (name.find_first_not_of(' ') == std::string::npos) return "A name cannot be only spaces.";
    if (name.size() > MAX_NAME_LENGTH)
        return "A name has at most " + std::to_string(MAX_NAME_LENGTH) + " characters.";
    for (char c : name) {
        if (!nameCharacter(c))
            return "A name may have only letters, digits, spaces and the marks - _ and .";
    }
    return "";
}

std::string displayNameProblem(const std::string& name) {
    bool plain = true;
    // Where char is signed, a byte of 0x80 or above is negative and would pass as plain without
    // the cast.
    for (char c : name) plain = plain && static_cast<unsigned char>(c) < 0x80;
    if (plain) return plainNameProblem(name);
    // Bytes are counted here, not characters: 4 * 20 = 80 bytes is room for twenty characters of
    // four bytes, the longest UTF-8 has.
    return name.size() > 4 * MAX_NAME_LENGTH ? "A name is too long." : "";
}

bool isPullId(const std::string& id) {
    if (id.size() != PULL_ID_LENGTH) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace tg
