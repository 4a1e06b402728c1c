#include <map>
#include <random>
#include <set>

#include "item_browser_fixture.h"

namespace tg {
namespace {

using Owned = std::map<std::pair<std::string, std::string>, std::set<std::string>>;

// Everything a tractor has in a category: its bin and its installed part.
std::set<std::string> holdings(PlayerRecord& r, const std::string& car, const std::string& cat) {
    std::set<std::string> out;
    if (const Value* bin = r.partsBin(car)) {
        for (const TableEntry& e : bin->get(cat).entries()) out.insert(e.key.text);
    }
    const std::string installed = r.installedPart(car, cat);
    if (!installed.empty()) out.insert(installed);
    return out;
}

// Random play in the shop and the garage: whatever sequence of buys, selects
// and installs, every part bought is still held by the tractor it was bought
// for, nothing appears from nowhere (builtins aside), and points never go
// below zero.
class OwnershipTest : public ItemBrowserTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(OwnershipTest, PartsAreNeverLost) {
    std::mt19937 rng(GetParam());
    record().setMoney(20000);
    Owned bought;
    std::vector<std::string> taps;  // the sequence, for the failure message

    auto pick = [&](const std::vector<std::string>& names) {
        return names[std::uniform_int_distribution<std::size_t>(0, names.size() - 1)(rng)];
    };
    auto check = [&]() {
        PlayerRecord& r = record();
        ASSERT_GE(r.money(), 0);
        for (const TableEntry& car : r.cars().entries()) {
            const std::string name = car.key.text;
            const TractorItem* t = catalogue().tractor(name);
            ASSERT_NE(t, nullptr);
            for (const std::string& cat : catalogue().categoryNames()) {
                if (catalogue().categoryKind(cat) != ItemKind::Part) continue;
                std::set<std::string> held = holdings(r, name, cat);
                std::set<std::string> allowed = bought[{name, cat}];
                for (const auto& [bc, bp] : t->builtins) {
                    if (bc == cat) allowed.insert(bp);
                }
                for (const std::string& p : bought[{name, cat}]) {
                    ASSERT_TRUE(held.count(p)) << name << " lost " << p << " in " << cat;
                }
                for (const std::string& p : held) {
                    ASSERT_TRUE(allowed.count(p)) << name << " gained " << p << " in " << cat;
                }
            }
        }
    };

    open(MODE_SHOP);
    for (int step = 0; step < 300; ++step) {
        if (step % 60 == 59)
            open(game->mode() == MODE_SHOP && game->record.tractorSelected() ? MODE_GARAGE
                                                                             : MODE_SHOP);
        // What the player can touch now: the lineup on display, the arrows,
        // the action button.
        std::vector<std::string> choices;
        for (const CategoryButton* b : current().lineupOnDisplay()) {
            if (responds(b->control.name)) choices.push_back(b->control.name);
        }
        for (const char* c : {"previous", "next", "action", "action", "action"}) {
            if (responds(c)) choices.push_back(c);
        }
        ASSERT_FALSE(choices.empty());
        const std::string choice = pick(choices);
        taps.push_back(choice);

        // A part bought in the shop belongs to the tractor selected now.
        if (choice == "action" && current().action().isBuy) {
            const Item* item = current().getCurrentItem();
            ASSERT_NE(item, nullptr);
            if (item->kind == ItemKind::Part) {
                bought[{record().selectedCar(), *current().categorySelection()}].insert(item->name);
            }
        }
        ASSERT_TRUE(tap(choice));
        check();
        if (HasFatalFailure()) {
            std::string seq;
            for (const std::string& t : taps) seq += t + ", ";
            FAIL() << "after " << seq;
        }
    }
    // The walk must have reached the parts, or it proved nothing.
    std::size_t parts = 0;
    for (const auto& [key, names] : bought) parts += names.size();
    EXPECT_GT(parts, 3u);
    EXPECT_GE(record().cars().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, OwnershipTest, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u));

}  // namespace
}  // namespace tg
