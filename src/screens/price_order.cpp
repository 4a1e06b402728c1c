/*
 * Prices each name from the catalogue in a map, where repeats merge, and returns that map's keys
 * in price order.
 */
#include "screens/price_order.h"

#include <map>

#include "data/catalogue.h"
#include "ui/ordered_keys.h"

namespace tg {

std::vector<std::string> sortedByPrice(const std::string& category,
                                       std::vector<std::string> names) {
    std::map<std::string, double> prices;
    for (const std::string& n : names) {
        const Item* item = catalogue().find(category, n);
        // A name the catalogue lacks counts as 0.
        prices[n] = item != nullptr ? item->price : 0;
    }
    return orderedKeysByPrice(prices);
}

}  // namespace tg
