#pragma once

// The item catalogue (`items`): every tractor, part and service item the
// player can own, the horsepower classes with their payouts, and the catalogue
// constants. Built once, read-only afterwards: call catalogue().
//
// The player record stores only category and item names; everything else is
// looked up here by (category, name). Item names never contain a quote, a
// backslash, a square bracket or a line break, because the save file writes
// them unescaped.

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/value.h"
#include "platform/platform.h"

namespace tg {

// Output in the low, middle and high rpm ranges. For a tractor: percent of
// the class horsepower; for a part: the change, in percent (may be negative).
struct PowerCurve {
    double low = 0;
    double mid = 0;
    double high = 0;
};

enum class ItemKind { Tractor, Part, Service };

// What every item has; the screens' carousels need only this.
struct Item {
    ItemKind kind = ItemKind::Part;
    std::string name;
    int price = 0;            // points
    std::string textureName;  // 2D picture; empty for tractors (their model is drawn)
};

// A pull measures a tractor's distance at a point this far ahead of its rear
// axle, where the middle of the body is; the exhaust and dirt offsets are
// from that point. Feet.
inline constexpr double DISTANCE_POINT_AHEAD_OF_REAR_AXLE = 8.0;

struct TractorItem : Item {
    std::string carClass;  // `class`: "Hot Farm", "Super Farm" or "Super Stock"
    int baseHP = 0;        // "Horse Power" in the shop: hp at full throttle as bought; the pull
                           // builds its power from CAR_ACTUAL_HP and the curve instead
    PowerCurve powerCurve{30, 60, 100};
    int gears = 6;                   // `Gears`: 5 or 6
    std::vector<double> gearRatios;  // gear 1 first, `gears` entries
    std::string driveType = "FWD";   // "Drive Type"; informational
    double mass = 3000;
    double revLimiter = 9;  // thousands of rpm
    double engineLoad = 20;
    std::string model;
    std::string mesh = "body";
    std::string texture;
    // The models carry their origin on the ground under the rear axle, so a
    // wheelie lifts the nose about the rear wheels.
    Vec3 frontWheelOffset{0, -19.0, 2.5};  // model units, from the origin
    Vec3 rearWheelOffset{0, 0, 4.5};
    // Without exhaustPorts the tractor model uses its own emitter defaults.
    std::optional<int> exhaustPorts;
    std::optional<Vec3> exhaustOffset;
    std::optional<Vec3> exhaustDirection;
    // Parts that come with the tractor: (category, part name).
    std::vector<std::pair<std::string, std::string>> builtins;
};

struct PartItem : Item {
    std::string category;
    std::optional<PowerCurve> powerCurve;
    std::optional<double> egt;    // added to the exhaust gas temperature figure
    std::optional<double> boost;  // boost the part allows
    std::optional<double> grip;   // "Tires" only
    // "Nitrous" only: tank units per shot, shot length in seconds, hp added.
    std::optional<double> consumptionAmount;
    std::optional<double> time;
    std::optional<double> boostHP;
};

// Oil bonus by the oil's colour, percent of the class horsepower.
struct OilHPGain {
    double green = 0;
    double yellow = 0;
    double red = 0;
};

// A level at or above `green` is green, else at or above `yellow` is yellow,
// else red.
struct OilLevels {
    double green = 0;
    double yellow = 0;
};

struct ServiceItem : Item {
    std::string category;                // "Gas", "Engine Oil" or "Gear Oil"
    double amount = 0;                   // the level a purchase sets (a full fill)
    std::optional<double> HPgain;        // "Gas": percent of class horsepower
    std::optional<OilHPGain> oilHPgain;  // oils: by colour
    std::optional<OilLevels> oilLevels;  // oils only
};

// "green", "yellow" or "red" for an oil at `level` (an item without
// oilLevels counts as green).
std::string oilColour(const ServiceItem& oil, double level);
// The oil's HPgain at `level`; 0 without one.
double oilHPgainAt(const ServiceItem& oil, double level);

// One entry of fetchItems: either the catalogue record of the part named
// under a category key, or, for any other key, the record's own value (the
// same object, not a copy; valid while the tractor record is).
struct FetchedItem {
    std::string key;
    const Item* item = nullptr;    // set for a category key
    const Value* value = nullptr;  // set for any other key

    const PartItem* part() const;  // the item when it is a part
};

struct FetchedItems {
    std::vector<FetchedItem> entries;  // in the tractor record's order

    const FetchedItem* find(const std::string& key) const;
    const PartItem* part(const std::string& category) const;  // nullptr when absent
    const Value* value(const std::string& key) const;         // nullptr when absent
};

class Catalogue {
public:
    Catalogue();  // the game's content
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    bool hasCategory(const std::string& category) const;
    // Category names, sorted; item names of one category, sorted (empty for
    // an unknown category). Screens sort by price themselves.
    std::vector<std::string> categoryNames() const;
    std::vector<std::string> itemNames(const std::string& category) const;
    std::optional<ItemKind> categoryKind(const std::string& category) const;

    // Lookups by category and item name; nullptr when absent or of another kind.
    const Item* find(const std::string& category, const std::string& name) const;
    const TractorItem* findTractor(const std::string& category, const std::string& name) const;
    const PartItem* findPart(const std::string& category, const std::string& name) const;
    const ServiceItem* findService(const std::string& category, const std::string& name) const;
    // A tractor of "Tractors".
    const TractorItem* tractor(const std::string& name) const;

    // Every tractor / part / service item, in catalogue order.
    const std::vector<std::unique_ptr<TractorItem>>& tractors() const { return tractors_; }
    const std::vector<std::unique_ptr<PartItem>>& parts() const { return parts_; }
    const std::vector<std::unique_ptr<ServiceItem>>& serviceItems() const { return services_; }

    // `fetchItems(t)` over a tractor record (category -> part name, plus
    // serviceItems and CustomGears). A category key whose name is not in that
    // category is left out.
    FetchedItems fetchItems(const Value& tractorRecord) const;

private:
    struct Category {
        ItemKind kind = ItemKind::Part;
        std::map<std::string, const Item*> items;
    };
    void addTractor(TractorItem t);
    void addPart(PartItem p);
    void addService(ServiceItem s);

    std::vector<std::unique_ptr<TractorItem>> tractors_;
    std::vector<std::unique_ptr<PartItem>> parts_;
    std::vector<std::unique_ptr<ServiceItem>> services_;
    std::map<std::string, Category> categories_;
};

// The one catalogue, built on first use and never changed.
const Catalogue& catalogue();

// The whole catalogue as one JSON object (tillgrove --catalogue, tools).
std::string catalogueJson();

// --- horsepower classes ------------------------------------------------------

// Lower thresholds of the 20 horsepower classes, hp. The first (150) takes
// part in no comparison; only getHP(1) returns it.
inline constexpr std::array<double, 20> CarClasses = {150, 201, 251, 301,  351,  401, 451,
                                                      501, 551, 601, 651,  701,  751, 801,
                                                      851, 901, 951, 1001, 1051, 1101};
// Points a won pull without a fixed payout pays, by horsepower class.
inline constexpr std::array<int, 20> WinningAmounts = {25, 25, 30, 35, 40, 45, 50, 50, 55, 55,
                                                       60, 60, 65, 70, 70, 75, 75, 75, 80, 80};
inline constexpr int LosingAmount = 5;

struct BonusValues {
    int goodLaunch = 3;
    int perfectShift = 2;
    int onlyPerfectShifts = 2;
};
inline constexpr BonusValues Bonuses{};

// Horsepower class (1..20) of a figure in hp; below 201 (and negative) is 1.
int getCarClass(double hp);
// The threshold of a class; none outside 1..20.
std::optional<double> getHP(int carClass);

// --- catalogue constants -----------------------------------------------------

// Class horsepower of the pull tractor; its keys are the tractor classes.
inline constexpr std::array<std::pair<std::string_view, double>, 3> CAR_ACTUAL_HP = {{
    {"Hot Farm", 450},
    {"Super Farm", 475},
    {"Super Stock", 550},
}};
// CAR_ACTUAL_HP of a class; none for a name that is not a tractor class.
std::optional<double> carActualHP(const std::string& carClass);
bool isTractorClass(const std::string& category);

inline constexpr std::array<double, 5> DEFAULT_5_SPEED_GEARS = {3.230, 2.105, 1.458, 1.107, 0.848};
inline constexpr std::array<double, 6> DEFAULT_6_SPEED_GEARS = {3.266, 2.13,  1.517,
                                                                1.147, 0.921, 0.738};
// A fresh list of the default ratios for a tractor with `gears` gears (5 or 6;
// anything but 5 gets the 6-speed list).
Value defaultGearsFor(int gears);

// The adjustable transmission's ratio range of each gear.
struct GearRange {
    double upper = 0;
    double lower = 0;
};

// Per gear, gear 1 first: what a slider can set.
inline constexpr std::array<GearRange, 6> GEAR_RANGES{{
    {3.467, 2.80},
    {2.430, 1.70},
    {1.817, 1.10},
    {1.447, 0.80},
    {1.251, 0.60},
    {1.001, 0.40},
}};

inline constexpr double MAX_NITROUS = 140;  // a full bottle

struct ServiceLevel {
    std::string_view category;
    std::string_view item;
    double level;
};
// Service levels of a newly bought tractor.
inline constexpr std::array<ServiceLevel, 3> DEFAULT_VEHICLE_SERVICE_ITEMS = {{
    {"Gas", "Diesel", 10},
    {"Engine Oil", "Regular Oil", 15},
    {"Gear Oil", "Regular Gear Oil", 15},
}};
// DEFAULT_VEHICLE_SERVICE_ITEMS as a service record (a fresh tree each call).
Value defaultVehicleServiceItems();
// `DefaultVehicleSave`: a new tractor record, only `serviceItems` (fresh each call).
Value defaultVehicleSave();

}  // namespace tg
