#pragma once

// Small helpers the screens lean on: text pieces, ordered keys, wrapping,
// key polling. The interpolation helpers live in base/math.h.

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/math.h"

namespace tg {

class Platform;

// The largest value; none when empty.
std::optional<double> max(const std::vector<double>& values);

// True when str begins with start (always for an empty start).
bool starts(const std::string& str, const std::string& start);

// Pieces between separators; an empty first piece (a separator at the very
// start) is dropped, a trailing separator adds nothing, empty pieces between
// adjacent separators remain. An empty separator gives the whole string.
std::vector<std::string> split(const std::string& str, const std::string& pat);

// Keys of a map sorted by a strict ordering on (key, value) entries. Entries
// that compare equal come out in no promised order.
template <typename Map, typename Less>
std::vector<typename Map::key_type> orderedKeys(const Map& t, Less less) {
    std::vector<std::pair<typename Map::key_type, typename Map::mapped_type>> entries(t.begin(),
                                                                                      t.end());
    std::sort(entries.begin(), entries.end(), less);
    std::vector<typename Map::key_type> keys;
    keys.reserve(entries.size());
    for (const auto& e : entries) keys.push_back(e.first);
    return keys;
}

// Names sorted by ascending price (the order the item lists are shown in).
std::vector<std::string> orderedKeysByPrice(const std::map<std::string, double>& prices);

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

// What to run for one key; any action may be missing.
struct KeyBinding {
    std::function<void()> firstPressedHandler;   // first poll the key is seen down
    std::function<void()> isPressedHandler;      // every later poll while it stays down
    std::function<void()> firstReleasedHandler;  // first poll it is no longer down
    std::function<void()> isReleasedHandler;     // every later poll while it stays up
};

// Polls the platform's key slots and runs the bound actions. Character
// keys are bound by their character code.
class KeyPoll {
public:
    KeyPoll() = default;
    explicit KeyPoll(std::map<int, KeyBinding> bindings);
    void poll(const Platform& platform);
    bool isDown(int key) const;

private:
    std::map<int, KeyBinding> bindings_;
    std::map<int, bool> down_;
};

inline KeyPoll setKeyBindings(std::map<int, KeyBinding> keyActions) {
    return KeyPoll(std::move(keyActions));
}

}  // namespace tg
