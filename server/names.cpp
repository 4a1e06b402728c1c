/*
 * Decides whether a display name can be used, and groups client addresses into network blocks.
 * checkName takes the raw text through a size limit, NFKC, trimming and the name rule, lower-cases
 * the result into the key, and squashes that key to compare it with the reserved words. The first
 * step that fails fills error and leaves name and key empty. Whether another player holds the key
 * is left to the caller, who asks the database.
 */
#include "names.h"

#include <arpa/inet.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdio>

#include "contract/online_rules.h"

namespace tg::server {

namespace {

inline constexpr const char* NAME_RULE =
    "a name is 1 to 20 letters, digits, spaces, '-', '_' or '.', and not only spaces";

// Names that would pass for the game's own people or for nobody.
inline constexpr const char* RESERVED[] = {
    "admin",     "administrator", "root",      "moderator", "mod",      "system",    "sysop",
    "staff",     "support",       "official",  "tillgrove", "brenwick", "server",    "owner",
    "developer", "dev",           "anonymous", "nobody",    "null",     "undefined",
};

std::string nfkc(const std::string& text, bool& ok) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status) || normalizer == nullptr) {
        ok = false;
        return text;
    }
    const icu::UnicodeString in = icu::UnicodeString::fromUTF8(text);
    // Bytes that are not UTF-8 come back as U+FFFD: refused below as not a letter.
    const icu::UnicodeString out = normalizer->normalize(in, status);
    if (U_FAILURE(status)) {
        ok = false;
        return text;
    }
    std::string utf8;
    out.toUTF8String(utf8);
    ok = true;
    return utf8;
}

// Letters and digits only, lower case, without trailing digits: "Ad.Min 2"
// is "admin".
std::string squashed(const std::string& key) {
    std::string out;
    // Expects a key already in lower case. Trailing digits go after the separators have gone, so
    // "mod-1-2" becomes "mod12" and then "mod"; a name of digits alone ends up empty and matches
    // no reserved word.
    for (char c : key)
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
    while (!out.empty() && out.back() >= '0' && out.back() <= '9') out.pop_back();
    return out;
}

}  // namespace

NameCheck checkName(const std::string& raw) {
    NameCheck out;
    // Counts bytes, not characters, and before trimming: a UTF-8 character takes at most four.
    // Text far too long never reaches ICU.
    if (raw.size() > 4 * MAX_NAME_LENGTH) {
        out.error = NAME_RULE;
        return out;
    }
    bool ok = false;
    std::string name = nfkc(raw, ok);
    if (!ok) {
        out.error = NAME_RULE;
        return out;
    }
    const std::size_t first = name.find_first_not_of(' ');
    const std::size_t last = name.find_last_not_of(' ');
    // "  Ann " has first 2 and last 4, so three characters are kept. A name of blanks alone
    // becomes "" before the rule sees it.
    name = first == std::string::npos ? "" : name.substr(first, last - first + 1);
    // The game's own rule, on the name as it is kept.
    if (!plainNameProblem(name).empty()) {
        out.error = NAME_RULE;
        return out;
    }
    std::string key;
    // Only A to Z are folded, and separators stay in the key: "A-B" and "AB" are different names
    // to the uniqueness check, though squashed() makes them alike.
    for (char c : name) key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    const std::string core = squashed(key);
    for (const char* word : RESERVED) {
        if (core == word) {
            out.error = "the name \"" + name + "\" is kept for the game's own use";
            return out;
        }
    }
    out.name = name;
    out.key = key;
    return out;
}

std::string addressBlock(const std::string& address) {
    in6_addr v6{};
    in_addr v4{};
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
        const unsigned char* b = reinterpret_cast<const unsigned char*>(&v4);
        char text[32];
        std::snprintf(text, sizeof text, "%u.%u.%u.0/24", b[0], b[1], b[2]);
        return text;
    }
    if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) {
        const unsigned char* b = v6.s6_addr;
        static const unsigned char MAPPED[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
        char text[64];
        if (std::equal(b, b + 12, MAPPED)) {
            std::snprintf(text, sizeof text, "%u.%u.%u.0/24", b[12], b[13], b[14]);
            return text;
        }
        // Printed from the parsed bytes at full width, so two spellings of one IPv6 address give
        // the same text and share a count.
        std::snprintf(text, sizeof text, "%02x%02x:%02x%02x:%02x%02x:%02x%02x::/64", b[0], b[1],
                      b[2], b[3], b[4], b[5], b[6], b[7]);
        return text;
    }
    return address;
}

}  // namespace tg::server
