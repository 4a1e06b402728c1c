/*
 * Splits a server address into scheme, host, port and base path, and refuses one that breaks its
 * rules. The parser checks the characters first, then the scheme, host, port and path, and each
 * refusal goes through one lambda that writes the reason and returns none. A caller therefore gets
 * a complete address or nothing. origin() joins the parts again and writes the port out even when
 * it is the default.
 */
#include "common/online_transport.h"

#include <cctype>
#include <cstdlib>

namespace tg {

std::string ServerAddress::origin() const {
    return scheme + "://" + host + ":" + std::to_string(port);
}

std::optional<ServerAddress> parseServerAddress(const std::string& text, std::string* why) {
    auto fail = [&](const std::string& reason) -> std::optional<ServerAddress> {
        if (why != nullptr) *why = reason;
        return std::nullopt;
    };
    // Checking the whole text first lets the steps below split plain printable ASCII, with no user
    // name before the host and no query or fragment after the path.
    for (char c : text)
        if (static_cast<unsigned char>(c) <= ' ' || c == '?' || c == '#' || c == '@' || c == '\\' ||
            static_cast<unsigned char>(c) >= 0x7F)
            return fail("the server address " + text + " has a character an address cannot have");
    // Lowering ASCII keeps the length, so a position found in lower also fits text. Scheme and
    // host lose their case, while the path is cut from text and keeps it.
    std::string lower;
    for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ServerAddress a;
    std::size_t pos = 0;
    if (lower.rfind("https://", 0) == 0) {
        a.scheme = "https";
        a.port = 443;
        pos = 8;
    } else if (lower.rfind("http://", 0) == 0) {
        a.scheme = "http";
        a.port = 80;
        pos = 7;
    } else {
        return fail("the server address " + text + " is not an http:// or https:// address");
    }
    const std::size_t slash = lower.find('/', pos);
    const std::string authority =
        lower.substr(pos, slash == std::string::npos ? slash : slash - pos);
    std::string path = slash == std::string::npos ? "" : text.substr(slash);
    std::string hostPart = authority, portPart;
    if (!authority.empty() && authority[0] == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string::npos) return fail("the server address " + text + " is malformed");
        // The brackets stay in the host, so origin() can append the port after them unambiguously.
        hostPart = authority.substr(0, close + 1);
        const std::string after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') return fail("the server address " + text + " is malformed");
            portPart = after.substr(1);
            if (portPart.empty()) return fail("the server address " + text + " has no port");
        }
    } else {
        const std::size_t colon = authority.find(':');
        if (colon != std::string::npos) {
            hostPart = authority.substr(0, colon);
            portPart = authority.substr(colon + 1);
            if (portPart.empty()) return fail("the server address " + text + " has no port");
        }
        for (char c : hostPart)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.')
                return fail("the server address " + text + " has a malformed host name");
    }
    if (hostPart.empty() || hostPart == "[]")
        return fail("the server address " + text + " names no host");
    if (!portPart.empty()) {
        for (char c : portPart)
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return fail("the server address " + text + " has a malformed port");
        // Six or more digits become 0, which the range check refuses: 00443 gives 443, but 000443
        // fails.
        const long port = portPart.size() > 5 ? 0 : std::strtol(portPart.c_str(), nullptr, 10);
        if (port < 1 || port > 65535)
            return fail("the server address " + text + " has a port outside 1 to 65535");
        a.port = static_cast<int>(port);
    }
    a.host = hostPart;
    // The player's token goes with every request: in the clear only to this machine.
    if (a.scheme == "http" && a.host != "127.0.0.1" && a.host != "localhost" && a.host != "[::1]")
        return fail("the server address " + text +
                    " is plain http to another machine; use https (plain http is for "
                    "127.0.0.1 and localhost only)");
    while (!path.empty() && path.back() == '/') path.pop_back();
    // Trailing slashes are gone by now: /api// is stored as /api and a lone / as empty.
    a.basePath = path;
    return a;
}

}  // namespace tg
