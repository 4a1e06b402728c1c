#pragma once

// A map's keys in the order of their entries: the item lists are shown by
// ascending price.

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tg {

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

}  // namespace tg
