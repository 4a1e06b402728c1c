/*
 * Gives orderedKeys a comparison on price alone, so names play no part.
 */
#include "ui/ordered_keys.h"

namespace tg {

std::vector<std::string> orderedKeysByPrice(const std::map<std::string, double>& prices) {
    return orderedKeys(prices, [](const auto& a, const auto& b) { return a.second < b.second; });
}

}  // namespace tg
