// Strings, ordered keys and wrapped text.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ui/ordered_keys.h"
#include "ui/strings.h"
#include "ui/text_wrap.h"

namespace tg {
namespace {

TEST(Starts, PrefixRules) {
    EXPECT_TRUE(starts("gearslider3", "gearslider"));
    EXPECT_TRUE(starts("abc", ""));
    EXPECT_FALSE(starts("ab", "abc"));
    EXPECT_FALSE(starts("xabc", "abc"));
}

TEST(Split, SeparatorRules) {
    using V = std::vector<std::string>;
    // A single separator at either end adds no empty piece, while two in a row leave one between
    // them. Empty input gives no pieces at all, not one empty string.
    const std::pair<std::string, V> cases[] = {
        {"a b", {"a", "b"}},
        {" a b", {"a", "b"}},
        {"a  b", {"a", "", "b"}},
        {"a b ", {"a", "b"}},
        {"ab", {"ab"}},
        {"", {}},
        {"awardPoints 250", {"awardPoints", "250"}},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(split(in, " "), want) << "[" << in << "]";
}

TEST(OrderedKeys, AscendingPrice) {
    const std::map<std::string, double> prices = {{"c", 300}, {"a", 100}, {"b", 200}};
    EXPECT_EQ(orderedKeysByPrice({{"Big", 300}, {"Small", 100}, {"Mid", 200}}),
              (std::vector<std::string>{"Small", "Mid", "Big"}));
    // The comparator receives whole map entries, so comparing the values with > puts the dearest
    // key first: c at 300, then b, then a.
    EXPECT_EQ(orderedKeys(prices, [](const auto& x, const auto& y) { return x.second > y.second; }),
              (std::vector<std::string>{"c", "b", "a"}));
}

TEST(MultiLine, WrapsAtSpacesKeepingTheBreakSpace) {
    const TextWidthFn oneUnitPerChar = [](const std::string& s) {
        return static_cast<double>(s.size());
    };
    using V = std::vector<std::string>;
    // With one unit per character the limit is 10. "aaaa bbbb" measures 9 and stays on one line;
    // adding " cccc" would make 14, so the break falls before that space, which then opens the
    // next line. A word with no space to break at stays whole.
    const std::pair<std::string, V> cases[] = {
        {"aaaa bbbb cccc", {"aaaa bbbb", " cccc"}},
        {"aa bb cc dd ee ff gg hh", {"aa bb cc", " dd ee ff", " gg hh"}},
        {"aaaa bbbbbbbbbbbb cc", {"aaaa", " bbbbbbbbbbbb cc"}},
        {"short", {"short"}},
        {"nospacesatalltoolong", {"nospacesatalltoolong"}},
        // Exactly the limit is not narrower than it.
        {"aaaaaaaaaa", {"aaaaaaaaaa"}},
        {"aaaa bbbbb", {"aaaa", " bbbbb"}},
        {"", {}},
    };
    for (const auto& [in, want] : cases)
        EXPECT_EQ(parseStringForMultiLine(in, 10, oneUnitPerChar), want) << "[" << in << "]";
}

}  // namespace
}  // namespace tg
