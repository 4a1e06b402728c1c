#pragma once

// The order the item lists are shown in: cheapest first.

#include <string>
#include <vector>

namespace tg {

// Names of `category` sorted by price, cheapest first.
std::vector<std::string> sortedByPrice(const std::string& category, std::vector<std::string> names);

}  // namespace tg
