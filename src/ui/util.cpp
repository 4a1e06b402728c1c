/*
 * Holds helpers for picking a maximum, cutting and wrapping strings, ordering keys by price, and
 * turning polled key slots into press and release actions. The string and ordering functions keep
 * no state, while KeyPoll remembers between polls which bound keys were down. Each poll compares
 * that memory with the slots, runs the handlers that match and then updates it.
 */
#include "ui/util.h"

#include <cmath>
#include <set>

#include "platform/platform.h"

namespace tg {

std::optional<double> max(const std::vector<double>& values) {
    if (values.empty()) return std::nullopt;
    // Starting from the first element, not zero, keeps the result right when all values are
    // negative.
    double best = values.front();
    for (double v : values)
        if (v > best) best = v;
    return best;
}

bool starts(const std::string& str, const std::string& start) {
    return str.size() >= start.size() && str.compare(0, start.size(), start) == 0;
}

// For example, "a,,b," cut at "," gives "a", "" and "b", while ",a" gives only "a".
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

std::vector<std::string> orderedKeysByPrice(const std::map<std::string, double>& prices) {
    return orderedKeys(prices, [](const auto& a, const auto& b) { return a.second < b.second; });
}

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
            // The candidate still held a space, so this search finds one, and at is above zero
            // here, so at - 1 cannot wrap around.
            at = rest.rfind(' ', at - 1);
        }
        if (!broke) return lines;
    }
}

std::vector<std::string> parseStringForMultiLine(Platform& platform, const std::string& str,
                                                 double maxWidth, const std::string& font,
                                                 double scale) {
    return parseStringForMultiLine(str, maxWidth, [&](const std::string& s) {
        return platform.draw().measureText(font, s, scale).width;
    });
}

KeyPoll::KeyPoll(std::map<int, KeyBinding> bindings) : bindings_(std::move(bindings)) {
    // Keys start as up, so a key untouched at the first poll runs isReleasedHandler, not
    // firstReleasedHandler.
    for (const auto& [key, binding] : bindings_) down_[key] = false;
}

void KeyPoll::poll(const Platform& platform) {
    // Starts with every bound key and loses those reported down, so what remains after the slot
    // loop is up.
    std::set<int> unseen;
    for (const auto& [key, binding] : bindings_) unseen.insert(key);
    for (int slot = 0; slot < KEY_SLOT_COUNT; ++slot) {
        const int code = platform.input().keySlotCode(slot);
        auto it = bindings_.find(code);
        if (it == bindings_.end() || !platform.input().keySlotDown(slot)) continue;
        // A key reported in two slots counts once per poll.
        if (unseen.erase(code) == 0) continue;
        const KeyBinding& b = it->second;
        if (!down_[code]) {
            if (b.firstPressedHandler) b.firstPressedHandler();
        } else if (b.isPressedHandler) {
            b.isPressedHandler();
        }
        // Written after the handler has run, so isDown called inside firstPressedHandler still
        // gives false for this key.
        down_[code] = true;
    }
    // Releases run after all presses of the same poll, in ascending key order.
    for (int key : unseen) {
        const KeyBinding& b = bindings_[key];
        if (down_[key]) {
            if (b.firstReleasedHandler) b.firstReleasedHandler();
        } else if (b.isReleasedHandler) {
            b.isReleasedHandler();
        }
        down_[key] = false;
    }
}

bool KeyPoll::isDown(int key) const {
    // Unbound keys have no entry and count as up; find looks them up without adding one.
    auto it = down_.find(key);
    return it != down_.end() && it->second;
}

}  // namespace tg
