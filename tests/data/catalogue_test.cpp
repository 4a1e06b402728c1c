/*
 * Checks the game's fixed data and the lookups over it: power classes, parts, tractors, service
 * items and constants. The tests read one shared catalogue() without changing it, so they do not
 * depend on each other's order. Several walk the data by category or class, look each item up
 * again by name, and then compare items with one another, for example by price or by oil colour.
 * Others pin exact figures, which have to change together with the data.
 */
#include "data/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include "data/asset_registry.h"
#include "data/player_record.h"

namespace tg {
namespace {

// The figures fit classes 50 wide that include their lower edge: class c starts at 201 + 50 * (c -
// 2), so class 19 starts at 1051 and 1050.99 is still 18. Both ends are open: class 1 takes
// anything below 201, negatives included, and class 20 anything from 1101 up.
TEST(Catalogue, HorsepowerClassBoundaries) {
    const std::pair<double, int> cases[] = {
        {-50, 1}, {0, 1},        {150, 1},   {200.99, 1},   {201, 2},   {250.99, 2},
        {251, 3}, {1050.99, 18}, {1051, 19}, {1100.99, 19}, {1101, 20}, {5000, 20},
    };
    for (const auto& [hp, cls] : cases) EXPECT_EQ(getCarClass(hp), cls) << hp;
    // NaN compares false with any number, so no threshold can place it. The top class is the fixed
    // answer, and reordering the comparisons in getCarClass could change it.
    EXPECT_EQ(getCarClass(std::numeric_limits<double>::quiet_NaN()), 20);

    EXPECT_EQ(getHP(1), 150);
    EXPECT_EQ(getHP(2), 201);
    EXPECT_EQ(getHP(20), 1101);
    // Outside classes 1 to 20 the optional is empty, so a caller has to test it before
    // dereferencing.
    EXPECT_FALSE(getHP(0).has_value());
    EXPECT_FALSE(getHP(21).has_value());
    // Every threshold but the first classifies as its own class.
    for (int c = 2; c <= 20; ++c) EXPECT_EQ(getCarClass(*getHP(c)), c);
}

// Five keys go in and four entries come out. BatMoWheel becomes a catalogue pointer and the
// unknown rod name leaves no entry at all. The other three values come back as pointers into car,
// which therefore has to outlive the result.
TEST(Catalogue, FetchItemsResolvesPartsAndPassesOtherKeysThrough) {
    Value car = defaultVehicleSave();
    car["Single"] = "BatMoWheel";
    car["Rods"] = "No Such Rods";
    car["CustomGears"] = defaultGearsFor(6);
    car["someOtherKey"] = 3;

    FetchedItems fetched = catalogue().fetchItems(car);
    const PartItem* single = fetched.part("Single");
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single, catalogue().findPart("Single", "BatMoWheel"));
    EXPECT_EQ(fetched.find("Rods"), nullptr);
    // The very same objects, not copies.
    EXPECT_EQ(fetched.value("serviceItems"), car.find("serviceItems"));
    EXPECT_EQ(fetched.value("CustomGears"), car.find("CustomGears"));
    EXPECT_EQ(fetched.value("someOtherKey"), car.find("someOtherKey"));
    EXPECT_EQ(fetched.entries.size(), 4u);
}

// The spaces around Transmission are part of the name, and lookups do not trim. An unknown
// category is no error: it gives an empty list or null, so a misspelt name shows up only as
// missing items.
TEST(Catalogue, CategoryNamesAreExact) {
    EXPECT_TRUE(catalogue().hasCategory(" Transmission "));
    EXPECT_FALSE(catalogue().hasCategory("Transmission"));
    EXPECT_FALSE(catalogue().hasCategory("Engine"));
    EXPECT_TRUE(catalogue().itemNames("Transmission").empty());
    EXPECT_EQ(catalogue().find("Transmission", "Race Transmission"), nullptr);
    EXPECT_NE(catalogue().find(" Transmission ", "Race Transmission"), nullptr);
    // A lookup of the wrong kind gives nothing.
    EXPECT_EQ(catalogue().findPart("Tractors", "Big Yeller"), nullptr);
}

TEST(Catalogue, TractorsAndTheirClasses) {
    const auto& tractors = catalogue().tractors();
    ASSERT_EQ(tractors.size(), 13u);
    EXPECT_EQ(catalogue().itemNames("Tractors").size(), 13u);

    std::map<std::string, std::vector<const TractorItem*>> byClass;
    std::set<std::string> models, textures;
    for (const auto& t : tractors) {
        byClass[t->carClass].push_back(t.get());
        models.insert(t->model);
        textures.insert(t->texture);
        EXPECT_EQ(catalogue().findTractor(t->carClass, t->name), t.get()) << t->name;
        EXPECT_EQ(static_cast<int>(t->gearRatios.size()), t->gears) << t->name;
        EXPECT_TRUE(t->gears == 5 || t->gears == 6) << t->name;
        // A builtin is just a category and a part name, so renaming a part breaks the link without
        // a compile error; this lookup catches it.
        for (const auto& [category, part] : t->builtins)
            EXPECT_NE(catalogue().findPart(category, part), nullptr) << t->name;
    }
    // Sets drop duplicates, so 13 entries from 13 tractors means that no two share a model or a
    // picture.
    EXPECT_EQ(models.size(), 13u);
    EXPECT_EQ(textures.size(), 13u);
    for (const auto& [cls, hp] : CAR_ACTUAL_HP) {
        const auto& list = byClass[std::string(cls)];
        EXPECT_GE(list.size(), 4u) << cls;
        EXPECT_LE(list.size(), 5u) << cls;
        EXPECT_EQ(catalogue().itemNames(std::string(cls)).size(), list.size());
    }
    // Every tractor of a class costs more than every tractor of the class below.
    auto maxPrice = [&](const char* cls) {
        // Starts at 0, and minPrice at 1 << 30, so an empty class would let the price comparisons
        // pass. The size checks above rule that out.
        int m = 0;
        for (const TractorItem* t : byClass[cls]) m = std::max(m, t->price);
        return m;
    };
    auto minPrice = [&](const char* cls) {
        int m = 1 << 30;
        for (const TractorItem* t : byClass[cls]) m = std::min(m, t->price);
        return m;
    };
    EXPECT_LT(maxPrice("Hot Farm"), minPrice("Super Farm"));
    EXPECT_LT(maxPrice("Super Farm"), minPrice("Super Stock"));
    // The limit equals the money in a default player record, so the two have to change together.
    EXPECT_LE(maxPrice("Hot Farm"), 600);  // a new player can buy any Hot Farm tractor

    // Big Yeller is the tractor of the reference pulls, exactly.
    const TractorItem* bigYeller = catalogue().tractor("Big Yeller");
    ASSERT_NE(bigYeller, nullptr);
    EXPECT_EQ(bigYeller->price, 250);
    EXPECT_EQ(bigYeller->carClass, "Hot Farm");
    EXPECT_EQ(bigYeller->powerCurve.low, 30);
    EXPECT_EQ(bigYeller->powerCurve.mid, 60);
    EXPECT_EQ(bigYeller->powerCurve.high, 100);
    EXPECT_EQ(bigYeller->gearRatios,
              std::vector<double>(DEFAULT_6_SPEED_GEARS.begin(), DEFAULT_6_SPEED_GEARS.end()));
    EXPECT_EQ(bigYeller->mass, 3000);
    EXPECT_EQ(bigYeller->revLimiter, 9);
    EXPECT_TRUE(bigYeller->builtins.empty());
    // It stays the cheapest Hot Farm tractor, the one a new player's shop shows first.
    for (const TractorItem* t : byClass["Hot Farm"])
        if (t != bigYeller) {
            EXPECT_GT(t->price, bigYeller->price) << t->name;
        }
    for (const char* name : {"Big Yeller", "Jane Deere", "Red Eye"}) {
        const TractorItem* t = catalogue().tractor(name);
        ASSERT_NE(t, nullptr) << name;
        EXPECT_EQ(t->carClass, "Hot Farm");
        EXPECT_EQ(t->exhaustPorts, 1);
        EXPECT_EQ(t->exhaustOffset->z, 15.5);
        // From the origin under the rear axle: the front axle 19 ahead.
        EXPECT_EQ(t->frontWheelOffset.y, -19.0);
        EXPECT_EQ(t->rearWheelOffset.y, 0.0);
        EXPECT_EQ(t->rearWheelOffset.z, 4.5);
    }
    // No two tractors of a class show the same power: each pulls differently.
    for (const auto& [cls, list] : byClass) {
        // A new set for each class, so tractors of different classes may share a baseHP. insert
        // gives false in second when the value is already there, which makes the failure name the
        // later of two equal tractors.
        std::set<int> shown;
        for (const TractorItem* t : list) EXPECT_TRUE(shown.insert(t->baseHP).second) << t->name;
    }
    EXPECT_EQ(catalogue().tractor("Jane Deere")->texture, "Tractors/Jane_Deere.jpg");
    for (const char* name : {"Bad Oomen", "Bullseye Power", "Sand Hill Binder",
                             "New Generation Plus", "Stainless Diesel"})
        EXPECT_NE(catalogue().tractor(name), nullptr) << name;
    EXPECT_EQ(catalogue().tractor("Bad Oomen")->carClass, "Hot Farm");
    EXPECT_EQ(catalogue().tractor("Sand Hill Binder")->carClass, "Super Farm");
    EXPECT_EQ(catalogue().tractor("Stainless Diesel")->carClass, "Super Stock");
}

TEST(Catalogue, EveryShopCategoryHasPartsWithDeclaredPictures) {
    std::set<std::string> declared;
    for (const AssetDeclaration& d : bootAssetDeclarations())
        if (d.kind == AssetKind::Texture) declared.insert(d.name);

    // Written out by hand, so a category renamed or emptied in the catalogue fails here, while a
    // new one is checked only once it is added. Adj. Trans is outside this list and its limit of
    // two to four items.
    const char* shopCategories[] = {"Manifold",
                                    "Piping Kit",
                                    "Pistons",
                                    "Rods",
                                    "Heads",
                                    "Cam",
                                    "Single",
                                    "Twins",
                                    "Triple",
                                    "Intercooler",
                                    "EGRDelete",
                                    "Injectors",
                                    "Pump",
                                    "Water",
                                    "Axles",
                                    "Rear End",
                                    "Traction Bars",
                                    "Weight Box",
                                    "Solid Suspension",
                                    "Converter",
                                    "Billet Shafts",
                                    "Valve Body",
                                    "Drop Box",
                                    " Transmission "};
    for (const char* category : shopCategories) {
        SCOPED_TRACE(category);
        const auto names = catalogue().itemNames(category);
        EXPECT_GE(names.size(), 2u);
        EXPECT_LE(names.size(), 4u);
        for (const std::string& name : names) {
            const PartItem* p = catalogue().findPart(category, name);
            ASSERT_NE(p, nullptr) << name;
            EXPECT_GE(p->price, 10) << name;
            EXPECT_LT(p->price, 1000) << name;
            EXPECT_EQ(p->textureName.rfind("Menu System/Parts/", 0), 0u) << name;
            EXPECT_TRUE(declared.count(p->textureName)) << name;
            // The curve must exist before its sum is read. Low -10, mid 5 and high 20 pass with
            // 15; low -10, mid 5 and high 5 fail, since the sum has to be above 0.
            ASSERT_TRUE(p->powerCurve.has_value()) << name;
            // A part may trade one range for another but always helps overall.
            EXPECT_GT(p->powerCurve->low + p->powerCurve->mid + p->powerCurve->high, 0) << name;
        }
    }
    EXPECT_NE(catalogue().findPart("Single", "BatMoWheel"), nullptr);
    EXPECT_NE(catalogue().findPart("Converter", "High Swirl"), nullptr);
    EXPECT_NE(catalogue().findPart("Water", "Water Injection"), nullptr);
    EXPECT_NE(catalogue().findPart("Adj. Trans", "Adj. Trans"), nullptr);
    for (const auto& s : catalogue().serviceItems()) EXPECT_TRUE(declared.count(s->textureName));
}

// Two halves: the service items a new tractor starts with must add no power, and each of the three
// consumable categories must offer something that does. The gains are optional, so a rule applies
// only where an item has that field.
TEST(Catalogue, NewTractorServiceGivesNoBonusBetterItemsHelpNeglectCosts) {
    for (const ServiceLevel& level : DEFAULT_VEHICLE_SERVICE_ITEMS) {
        const ServiceItem* item =
            catalogue().findService(std::string(level.category), std::string(level.item));
        ASSERT_NE(item, nullptr) << level.item;
        if (item->HPgain) {
            EXPECT_EQ(*item->HPgain, 0);
        }
        if (item->oilHPgain) {
            EXPECT_EQ(oilHPgainAt(*item, level.level), 0) << level.item;
            // The bonus stays zero through the first pulls, until the oil ages.
            EXPECT_EQ(oilHPgainAt(*item, level.level - 1), 0) << level.item;
        }
    }
    for (const char* category : {"Gas", "Engine Oil", "Gear Oil"}) {
        SCOPED_TRACE(category);
        const auto names = catalogue().itemNames(category);
        EXPECT_GE(names.size(), 2u);
        bool someBetter = false;
        for (const std::string& name : names) {
            const ServiceItem* s = catalogue().findService(category, name);
            ASSERT_NE(s, nullptr);
            EXPECT_GT(s->amount, 0);
            if (s->HPgain && *s->HPgain > 0) someBetter = true;
            if (s->oilHPgain) {
                ASSERT_TRUE(s->oilLevels.has_value());
                EXPECT_GT(s->oilLevels->green, s->oilLevels->yellow);
                EXPECT_GE(s->amount, s->oilLevels->green);  // a fresh fill reads green
                if (s->oilHPgain->green > 0) someBetter = true;
                // The gain must fall with each colour. An oil that gives 0 on green therefore
                // already costs power on yellow, and more on red.
                EXPECT_LT(s->oilHPgain->yellow, s->oilHPgain->green);
                EXPECT_LT(s->oilHPgain->red, s->oilHPgain->yellow);
                EXPECT_LT(s->oilHPgain->red, 0);
            }
        }
        EXPECT_TRUE(someBetter);
    }
}

// Each limit belongs to the better colour: a level equal to green reads green and one equal to
// yellow reads yellow; anything lower is red. A level below 0 is still accepted and gets the red
// gain.
TEST(Catalogue, OilColourThresholds) {
    const ServiceItem* oil = catalogue().findService("Engine Oil", "Regular Oil");
    ASSERT_NE(oil, nullptr);
    const double green = oil->oilLevels->green, yellow = oil->oilLevels->yellow;
    EXPECT_EQ(oilColour(*oil, green), "green");
    // The next check needs green - 1 to lie in the yellow band. With limits of 10 and 9.5, say, a
    // level of 9 would already be red.
    ASSERT_LE(yellow, green - 1);
    EXPECT_EQ(oilColour(*oil, green - 1), "yellow");
    EXPECT_EQ(oilColour(*oil, yellow), "yellow");
    EXPECT_EQ(oilColour(*oil, yellow - 0.5), "red");
    EXPECT_EQ(oilColour(*oil, -1), "red");
    EXPECT_EQ(oilHPgainAt(*oil, -1), oil->oilHPgain->red);
}

TEST(Catalogue, ConstantsAndDefaultTractorRecord) {
    EXPECT_EQ(carActualHP("Hot Farm"), 450);
    EXPECT_EQ(carActualHP("Super Farm"), 475);
    EXPECT_EQ(carActualHP("Super Stock"), 550);
    EXPECT_FALSE(carActualHP("Tractors").has_value());
    EXPECT_EQ(WinningAmounts[0], 25);
    EXPECT_EQ(WinningAmounts[19], 80);
    EXPECT_EQ(LosingAmount, 5);

    Value fresh = defaultVehicleSave();
    ASSERT_EQ(fresh.size(), 1u);
    const Value& service = fresh.get("serviceItems");
    EXPECT_EQ(service.get("Gas").get("Diesel").asNumber(), 10);
    EXPECT_EQ(service.get("Engine Oil").get("Regular Oil").asNumber(), 15);
    EXPECT_EQ(service.get("Gear Oil").get("Regular Gear Oil").asNumber(), 15);
    // Each call is a separate tree.
    fresh["serviceItems"]["Gas"]["Diesel"] = 1;
    // Still 10 although fresh was just set to 1. A tree shared between calls would carry a change
    // to one tractor's save into another's.
    EXPECT_EQ(defaultVehicleSave().get("serviceItems").get("Gas").get("Diesel").asNumber(), 10);

    // Gears sit under number keys counted from 1, so Key(6) is the last of six, not one past the
    // end.
    EXPECT_EQ(defaultGearsFor(5).length(), 5u);
    EXPECT_EQ(defaultGearsFor(5).get(Key(1)).asNumber(), 3.230);
    EXPECT_EQ(defaultGearsFor(6).get(Key(6)).asNumber(), 0.738);
}

// Searches the text instead of parsing it, so the exact layout is fixed: no space after a colon,
// and price as the first field of each item.
TEST(Catalogue, JsonNamesEveryCategoryAndItem) {
    const std::string json = catalogueJson();
    for (const std::string& category : catalogue().categoryNames()) {
        EXPECT_NE(json.find("\"" + category + "\":{"), std::string::npos) << category;
        for (const std::string& name : catalogue().itemNames(category))
            EXPECT_NE(json.find("\"" + name + "\":{\"price\":"), std::string::npos) << name;
    }
    EXPECT_NE(json.find("\"CAR_ACTUAL_HP\":{\"Hot Farm\":450"), std::string::npos);
    EXPECT_EQ(std::count(json.begin(), json.end(), '{'), std::count(json.begin(), json.end(), '}'));
}

}  // namespace
}  // namespace tg
