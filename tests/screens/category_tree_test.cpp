// The shop's and the garage's categories against the catalogue's rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "screens/item_browser.h"

namespace tg {
namespace {

// The server ranks only parts from ownable categories: the lineup must offer
// exactly those, or a part bought in the shop would be refused online.
TEST(CategoryTree, TheLineupOffersEveryOwnablePartCategory) {
    for (bool withPoints : {false, true}) {
        std::vector<std::string> offered;
        for (const CategoryGroup& group : browserCategoryTree(withPoints))
            for (const std::string& category : group.children)
                if (catalogue().categoryKind(category) == ItemKind::Part)
                    offered.push_back(category);
        std::sort(offered.begin(), offered.end());
        EXPECT_EQ(offered, catalogue().ownablePartCategories());
    }
}

}  // namespace
}  // namespace tg
