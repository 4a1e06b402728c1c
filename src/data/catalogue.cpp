/*
 * Builds the game's item tables once and answers questions about them. The Catalogue constructor
 * turns literal rows into heap records held by three vectors, then indexes them in a map from
 * category to name to a plain pointer. Lookups by name go through that index, and a typed lookup
 * adds a check of the record's kind tag before it casts. fetchItems uses the same index to resolve
 * the names in a tractor record. The remaining functions work out horsepower classes, build
 * default records and write the index with the header's constants as JSON.
 */
#include "data/catalogue.h"

#include <algorithm>

#include "base/number_text.h"
#include "data/json.h"

namespace tg {

// --- oils ---------------------------------------------------------------------

std::string oilColour(const ServiceItem& oil, double level) {
    // An item without thresholds stops here, so the dereferences below only happen when oilLevels
    // is set.
    if (!oil.oilLevels) return "green";
    // Green must be tested first, because a level that reaches green reaches yellow too. With
    // Regular Oil's thresholds {8, 4}, level 8 is green, 7.9 is yellow and 3.9 is red.
    if (level >= oil.oilLevels->green) return "green";
    if (level >= oil.oilLevels->yellow) return "yellow";
    return "red";
}

double oilHPgainAt(const ServiceItem& oil, double level) {
    if (!oil.oilHPgain) return 0;
    // The colour picks the gain, so the gain moves in steps and not smoothly. Synthetic Oil has
    // thresholds {10, 5} and gains {2, 0, -4}: level 20 gives 2, level 7 gives 0 and level 3 gives
    // -4. An item with gains but no thresholds gets its green gain at any level.
    const std::string colour = oilColour(oil, level);
    if (colour == "green") return oil.oilHPgain->green;
    if (colour == "yellow") return oil.oilHPgain->yellow;
    return oil.oilHPgain->red;
}

// --- fetchItems -----------------------------------------------------------------

const PartItem* FetchedItem::part() const {
    // Item has no virtual functions, so dynamic_cast is not available and the kind tag is the only
    // proof of the real type. The cast is valid because addPart sets that tag on the records it
    // stores.
    return item && item->kind == ItemKind::Part ? static_cast<const PartItem*>(item) : nullptr;
}

const FetchedItem* FetchedItems::find(const std::string& key) const {
    // A linear search in which the first entry with the key wins. The result points into
    // `entries`, so it dangles once that vector grows or is destroyed.
    for (const FetchedItem& e : entries)
        if (e.key == key) return &e;
    return nullptr;
}

const PartItem* FetchedItems::part(const std::string& category) const {
    const FetchedItem* e = find(category);
    // Also nullptr when the key holds a plain value, or names an item that is a tractor or a
    // service item.
    return e ? e->part() : nullptr;
}

const Value* FetchedItems::value(const std::string& key) const {
    const FetchedItem* e = find(key);
    // A category key is found but has no value, so the answer for it is nullptr as well.
    return e ? e->value : nullptr;
}

// Sorts the record's keys into two kinds. A pair such as Cam and "Race Cam" becomes an entry with
// `item` set, while serviceItems, which is no category, becomes an entry with `value` set. No
// entry has both.
FetchedItems Catalogue::fetchItems(const Value& tractorRecord) const {
    FetchedItems out;
    for (const TableEntry& e : tractorRecord.entries()) {
        // Only string keys can name categories; a number key passes through.
        if (!e.key.isNumber && hasCategory(e.key.text)) {
            // A category key that holds something other than a string is dropped, not passed on as
            // a plain value, so callers never get a raw value under a category name.
            if (!e.value.isString()) continue;
            if (const Item* item = find(e.key.text, e.value.asString()))
                out.entries.push_back(FetchedItem{e.key.text, item, nullptr});
            // Runs whether or not the part was found. Without it a category key would fall through
            // and be added again as a plain value.
            continue;
        }
        // Number keys are turned into text so that FetchedItems can search all keys as strings.
        std::string key = e.key.isNumber ? formatNumber(e.key.number) : e.key.text;
        out.entries.push_back(FetchedItem{std::move(key), nullptr, &e.value});
    }
    return out;
}

// --- lookups ----------------------------------------------------------------------

bool Catalogue::hasCategory(const std::string& category) const {
    // The match is exact, with case and spaces counting: the category " Transmission " is only
    // found with its leading and trailing space.
    return categories_.count(category) != 0;
}

std::vector<std::string> Catalogue::categoryNames() const {
    std::vector<std::string> names;
    // The sorted order comes from std::map, which compares names byte by byte. A leading space
    // sorts before letters, so " Transmission " comes first.
    for (const auto& [name, category] : categories_) names.push_back(name);
    return names;
}

std::vector<std::string> Catalogue::itemNames(const std::string& category) const {
    std::vector<std::string> names;
    auto it = categories_.find(category);
    if (it == categories_.end()) return names;
    for (const auto& [name, item] : it->second.items) names.push_back(name);
    return names;
}

std::optional<ItemKind> Catalogue::categoryKind(const std::string& category) const {
    auto it = categories_.find(category);
    if (it == categories_.end()) return std::nullopt;
    return it->second.kind;
}

const Item* Catalogue::find(const std::string& category, const std::string& name) const {
    // Uses find and not operator[], which would insert an empty category for an unknown name and
    // cannot be called in a const method.
    auto c = categories_.find(category);
    if (c == categories_.end()) return nullptr;
    auto i = c->second.items.find(name);
    return i == c->second.items.end() ? nullptr : i->second;
}

const TractorItem* Catalogue::findTractor(const std::string& category,
                                          const std::string& name) const {
    // The category may be "Tractors" or the tractor's class; both lead to the same record, so the
    // returned pointers compare equal.
    const Item* item = find(category, name);
    return item && item->kind == ItemKind::Tractor ? static_cast<const TractorItem*>(item)
                                                   : nullptr;
}

const PartItem* Catalogue::findPart(const std::string& category, const std::string& name) const {
    const Item* item = find(category, name);
    // The kind check makes a lookup in the wrong sort of category fail cleanly: "Gas" with
    // "Diesel" exists, but comes back as nullptr here.
    return item && item->kind == ItemKind::Part ? static_cast<const PartItem*>(item) : nullptr;
}

const ServiceItem* Catalogue::findService(const std::string& category,
                                          const std::string& name) const {
    const Item* item = find(category, name);
    return item && item->kind == ItemKind::Service ? static_cast<const ServiceItem*>(item)
                                                   : nullptr;
}

const TractorItem* Catalogue::tractor(const std::string& name) const {
    return findTractor("Tractors", name);
}

void Catalogue::addTractor(TractorItem t) {
    // Item's default kind is Part, so without this line findTractor would reject the record and
    // itemJson would cast it to the wrong type.
    t.kind = ItemKind::Tractor;
    // Each record has its own heap allocation, so its address stays the same when the vector
    // grows. The index relies on this, since it keeps plain pointers. `t` has been moved from
    // after this line; read the fields through `stored`.
    tractors_.push_back(std::make_unique<TractorItem>(std::move(t)));
    const TractorItem* stored = tractors_.back().get();
    // The class categories hold the very same records as "Tractors".
    for (const std::string& category : {std::string("Tractors"), stored->carClass}) {
        // operator[] creates the category when its first item arrives, so categories need no
        // separate declaration.
        Category& c = categories_[category];
        c.kind = ItemKind::Tractor;
        // A second item with the same category and name would replace the first in the index,
        // while both stayed in the vector. Names must therefore be unique within a category.
        c.items[stored->name] = stored;
    }
}

// Works as addTractor does, with the same ownership, but files the record under its own category
// only. The category must be set before the call, because it becomes the index key.
void Catalogue::addPart(PartItem p) {
    p.kind = ItemKind::Part;
    parts_.push_back(std::make_unique<PartItem>(std::move(p)));
    const PartItem* stored = parts_.back().get();
    Category& c = categories_[stored->category];
    c.kind = ItemKind::Part;
    c.items[stored->name] = stored;
}

void Catalogue::addService(ServiceItem s) {
    s.kind = ItemKind::Service;
    services_.push_back(std::make_unique<ServiceItem>(std::move(s)));
    const ServiceItem* stored = services_.back().get();
    Category& c = categories_[stored->category];
    c.kind = ItemKind::Service;
    c.items[stored->name] = stored;
}

// --- content ------------------------------------------------------------------------

namespace {

const std::string PARTS_DIR = "Menu System/Parts/";

// Any count but 5 gives the 6-speed ratios. makeTractor and defaultGearsFor both come here, so a
// tractor's catalogue ratios and its default ratio table agree.
std::vector<double> gearList(int gears) {
    if (gears == 5) return {DEFAULT_5_SPEED_GEARS.begin(), DEFAULT_5_SPEED_GEARS.end()};
    return {DEFAULT_6_SPEED_GEARS.begin(), DEFAULT_6_SPEED_GEARS.end()};
}

// Rows are filled by position, so the field order here is the column order of the table in the
// constructor. Price and baseHP are neighbouring ints: swapping them in a row still compiles.
struct TractorRow {
    const char* name;
    const char* carClass;
    int price;
    int baseHP;
    PowerCurve curve;
    int gears;
    const char* model;
    const char* texture;
    int exhaustPorts;
    // Pairs of category and part name. They must be spelled as in the part rows, or a lookup of
    // the built-in part finds nothing.
    std::vector<std::pair<std::string, std::string>> builtins;
};

// Fields not set here, such as mass, revLimiter, engineLoad and the wheel offsets, keep the
// defaults of TractorItem, so all tractors made from rows share them.
TractorItem makeTractor(const TractorRow& row) {
    TractorItem t;
    t.name = row.name;
    t.carClass = row.carClass;
    t.price = row.price;
    t.baseHP = row.baseHP;
    t.powerCurve = row.curve;
    t.gears = row.gears;
    // The list is derived from the gear count, which keeps gearRatios as long as `gears` for the
    // two supported counts, 5 and 6.
    t.gearRatios = gearList(row.gears);
    t.model = row.model;
    t.texture = row.texture;
    t.exhaustPorts = row.exhaustPorts;
    // The offset and direction are the same for all rows; only the number of ports differs between
    // tractors.
    t.exhaustOffset = Vec3{1.3, 0.5, 15.5};
    t.exhaustDirection = Vec3{0, 0, 1};
    t.builtins = row.builtins;
    return t;
}

// Also filled by position. The last two columns have the same type, so a boost written in the egt
// column compiles without complaint.
struct PartRow {
    const char* category;
    const char* name;
    int price;
    const char* picture;  // file name under "Menu System/Parts/"
    PowerCurve curve;
    // An empty optional means the part has no such figure. It differs from 0: partJson leaves the
    // key out for an empty one and writes it for 0.
    std::optional<double> egt;
    std::optional<double> boost;
};

}  // namespace

// Fills the vectors in row order, which is the order tractors(), parts() and serviceItems() show,
// while the name lists come out sorted. The rows are temporary; their text is copied into the
// records.
Catalogue::Catalogue() {
    // Tractors. A class is a real step up from the one below for the same
    // points. Prices, curves and part values are tuned with tillgrove-balance
    // (docs/balance.md); `make test` fails when they no longer balance.
    // baseHP, the shop's "Horse Power", is what the tractor as bought makes at
    // full throttle: its curve at 6000 rpm with its built-ins. Within a class
    // more of it must pull further; a 5-speed's first gear (3.23, not 3.266)
    // pulls a little further on the same power, so the curves leave room for
    // it. Big Yeller is the tractor of the reference pulls.
    // One row a tractor reads better than one field a line.
    // clang-format off
    const std::vector<TractorRow> tractorRows = {
        {"Big Yeller", "Hot Farm", 250, 330, {30, 60, 100}, 6, "Tractors/BigYeller.bai",
         "Tractors/BigYeller.jpg", 1, {}},
        {"Jane Deere", "Hot Farm", 290, 355, {33, 65, 107}, 5, "Tractors/JaneDeere.bai",
         "Tractors/Jane_Deere.jpg", 1, {}},
        {"Red Eye", "Hot Farm", 270, 340, {31, 62, 103}, 6, "Tractors/RedEye.bai",
         "Tractors/RedEye.jpg", 1, {}},
        {"Cherrie Pie", "Hot Farm", 450, 396, {36, 73, 118}, 5, "Tractors/CherriePie.bai",
         "Tractors/CherriePie.jpg", 1, {}},
        {"Bad Oomen", "Hot Farm", 300, 385, {33, 66, 108}, 6, "Tractors/BadOomen.bai",
         "Tractors/BadOOMEN.jpg", 1, {{"Single", "BatMoWheel"}}},
        {"Fancy Pants", "Super Farm", 800, 571, {48, 100, 161}, 6, "Tractors/FancyPants.bai",
         "Tractors/FancyPants.jpg", 1, {}},
        {"Running Guilty", "Super Farm", 820, 591, {50, 104, 166}, 5,
         "Tractors/RunningGuilty.bai", "Tractors/Running_Guilty.jpg", 2, {}},
        {"Sand Hill Binder", "Super Farm", 850, 585, {48, 101, 161}, 6,
         "Tractors/SandHillBinder.bai", "Tractors/SandHillBinder.jpg", 2,
         {{"Converter", "High Swirl"}}},
        {"Bullseye Power", "Super Farm", 840, 669, {56, 116, 184}, 6,
         "Tractors/BullsEyePower.bai", "Tractors/BullseyePower_SuperFarm.jpg", 2,
         {{"Intercooler", "Air-to-Air Intercooler"}}},
        {"Buck Wild", "Super Stock", 1150, 730, {53, 111, 177}, 6, "Tractors/BuckWild.bai",
         "Tractors/BuckWild.jpg", 2, {}},
        {"White Lightning", "Super Stock", 1300, 736, {53, 109, 173}, 6,
         "Tractors/WhiteLightning.bai", "Tractors/WhiteLightning.jpg", 2,
         {{"Water", "Water Injection"}}},
        {"New Generation Plus", "Super Stock", 960, 710, {52, 108, 172}, 6,
         "Tractors/NewGenerationPlus.bai", "Tractors/NewGenerationPLus.jpg", 2, {}},
        {"Stainless Diesel", "Super Stock", 1600, 768, {55, 113, 180}, 6,
         "Tractors/SDTurbinator.bai", "Tractors/SDTurbinator.jpg", 2,
         {{"Manifold", "Stainless Manifold"}}},
    };
    // clang-format on
    for (const TractorRow& row : tractorRows) addTractor(makeTractor(row));

    // Parts: curve changes in percent of the class horsepower. Top-end parts
    // often give away some low end; intercoolers and water cool the exhaust.
    const std::vector<PartRow> partRows = {
        // Engine
        {"Manifold", "Cast Manifold", 45, "Downpipe.png", {1, 2, 3}, 0.3, std::nullopt},
        {"Manifold", "Stainless Manifold", 180, "Stainless.png", {2, 4, 6}, 0.5, std::nullopt},
        {"Piping Kit", "Twin Piping Kit", 70, "TwinPiping.png", {1, 3, 4}, std::nullopt, 45},
        {"Piping Kit", "Triple Piping Kit", 165, "TriplePiping.png", {0, 4, 7}, std::nullopt, 50},
        {"Pistons", "Cast Pistons", 45, "Piston.png", {1, 2, 2}, std::nullopt, std::nullopt},
        {"Pistons", "Forged Pistons", 130, "Piston.png", {2, 4, 5}, std::nullopt, std::nullopt},
        {"Rods", "Forged Rods", 50, "Rods.png", {1, 2, 3}, std::nullopt, std::nullopt},
        {"Rods", "Billet Rods", 150, "Rods.png", {2, 4, 5}, std::nullopt, std::nullopt},
        {"Heads", "Ported Head", 70, "Head.png", {2, 3, 3}, 0.2, std::nullopt},
        {"Heads", "Race Head", 180, "Head.png", {1, 5, 7}, 0.4, std::nullopt},
        {"Cam", "Torque Cam", 45, "CamShaft.png", {5, 2, -1}, std::nullopt, std::nullopt},
        {"Cam", "Street Cam", 80, "CamShaft.png", {3, 3, 2}, std::nullopt, std::nullopt},
        {"Cam", "Race Cam", 140, "CamShaft.png", {-3, 4, 9}, 0.3, std::nullopt},
        // Turbo
        {"Single", "Single Cast Turbo", 70, "SingleCast.png", {2, 4, 5}, 0.5, 45},
        {"Single", "BatMoWheel", 120, "BatMoSingle.png", {3, 5, 7}, 0.7, 50},
        {"Single", "Single Billet Turbo", 210, "SingleBillet.png", {1, 6, 10}, 0.9, 55},
        {"Twins", "Twin Cast Turbos", 165, "TwinCast.png", {1, 6, 9}, 1.0, 55},
        {"Twins", "BatMo Twins", 255, "BatMoTwin.png", {2, 7, 11}, 1.2, 60},
        {"Twins", "Twin Billet Turbos", 360, "TwinBillet.png", {-1, 9, 14}, 1.4, 65},
        {"Triple", "Triple Cast Turbos", 315, "TripleCast.png", {-2, 9, 15}, 1.6, 70},
        {"Triple", "BatMo Triples", 435, "BatMoTriple.png", {-1, 10, 17}, 1.8, 75},
        {"Triple", "Triple Billet Turbos", 585, "TripleBillet.png", {-4, 12, 21}, 2.0, 80},
        {"Intercooler",
         "Air-to-Air Intercooler",
         80,
         "Intercooler.png",
         {1, 2, 3},
         -0.8,
         std::nullopt},
        {"Intercooler",
         "Water-to-Air Intercooler",
         160,
         "Water2Air.png",
         {2, 4, 5},
         -1.2,
         std::nullopt},
        {"EGRDelete", "EGR Block Plate", 25, "EGR_Delete.png", {1, 1, 1}, 0.2, std::nullopt},
        {"EGRDelete", "EGR Delete Kit", 80, "EGR_Delete.png", {2, 3, 3}, 0.4, std::nullopt},
        // Fuel
        {"Injectors", "100 Over Injectors", 50, "100over.png", {2, 3, 3}, 0.5, std::nullopt},
        {"Injectors", "150 Over Injectors", 120, "150over.png", {3, 5, 6}, 0.9, std::nullopt},
        {"Injectors", "200 Over Injectors", 210, "200over.png", {3, 7, 10}, 1.4, std::nullopt},
        {"Pump", "Single Pump", 90, "SinglePump.png", {3, 3, 3}, 0.3, std::nullopt},
        {"Pump", "Twin Pumps", 190, "TwinPumps.png", {4, 6, 7}, 0.6, std::nullopt},
        {"Water", "Water Mist Kit", 70, "WaterInjection.png", {0, 2, 3}, -0.8, std::nullopt},
        {"Water", "Water Injection", 140, "WaterInjection.png", {1, 3, 5}, -1.5, std::nullopt},
        // Drivetrain: mostly low-end help, getting the sled moving
        {"Axles", "Heavy Duty Axles", 60, "Axle.png", {1, 1, 2}, std::nullopt, std::nullopt},
        {"Axles", "Billet Axles", 140, "Axle.png", {2, 2, 3}, std::nullopt, std::nullopt},
        {"Rear End", "Locked Rear End", 70, "RearEnd.png", {2, 1, 1}, std::nullopt, std::nullopt},
        {"Rear End", "Race Rear End", 160, "RearEnd.png", {3, 2, 2}, std::nullopt, std::nullopt},
        {"Traction Bars",
         "Traction Bars",
         50,
         "TractionBar.png",
         {3, 1, 0},
         std::nullopt,
         std::nullopt},
        {"Traction Bars",
         "Ladder Bars",
         120,
         "TractionBar.png",
         {5, 2, 0},
         std::nullopt,
         std::nullopt},
        {"Weight Box",
         "Front Weight Box",
         30,
         "WeightBox.png",
         {2, 1, 0},
         std::nullopt,
         std::nullopt},
        {"Weight Box",
         "Sliding Weight Box",
         100,
         "WeightBox.png",
         {3, 2, 1},
         std::nullopt,
         std::nullopt},
        {"Solid Suspension",
         "Solid Mounts",
         45,
         "SolidSuspension.png",
         {2, 1, 1},
         std::nullopt,
         std::nullopt},
        {"Solid Suspension",
         "Solid Suspension Kit",
         110,
         "SolidSuspension.png",
         {3, 2, 2},
         std::nullopt,
         std::nullopt},
        // Transmission
        {"Converter", "High Swirl", 90, "Converter.png", {4, 3, 1}, std::nullopt, std::nullopt},
        {"Converter",
         "Lockup Converter",
         160,
         "Converter.png",
         {2, 4, 5},
         std::nullopt,
         std::nullopt},
        {"Billet Shafts",
         "Billet Input Shaft",
         70,
         "BilletShaft.png",
         {1, 2, 2},
         std::nullopt,
         std::nullopt},
        {"Billet Shafts",
         "Billet Shaft Set",
         165,
         "BilletShaft.png",
         {2, 3, 4},
         std::nullopt,
         std::nullopt},
        {"Valve Body",
         "Manual Valve Body",
         50,
         "Transmission.png",
         {2, 2, 1},
         std::nullopt,
         std::nullopt},
        {"Valve Body",
         "Race Valve Body",
         130,
         "Transmission.png",
         {3, 3, 3},
         std::nullopt,
         std::nullopt},
        {"Drop Box",
         "Chain Drop Box",
         75,
         "BilletShaft.png",
         {2, 2, 2},
         std::nullopt,
         std::nullopt},
        {"Drop Box",
         "Gear Drop Box",
         170,
         "BilletShaft.png",
         {4, 3, 2},
         std::nullopt,
         std::nullopt},
        {" Transmission ",
         "Heavy Duty Transmission",
         150,
         "Transmission.png",
         {2, 3, 3},
         std::nullopt,
         std::nullopt},
        {" Transmission ",
         "Race Transmission",
         225,
         "Transmission.png",
         {3, 4, 5},
         std::nullopt,
         std::nullopt},
    };
    // The curve is a change per rpm range in percent of class horsepower. For a Hot Farm tractor
    // at 450 hp, Race Cam's {-3, 4, 9} stands for -13.5, +18 and +40.5 hp.
    for (const PartRow& row : partRows) {
        // A new PartItem for each row, so optional figures from one row cannot carry over into the
        // next.
        PartItem p;
        p.category = row.category;
        p.name = row.name;
        p.price = row.price;
        // Gives for instance "Menu System/Parts/Downpipe.png". Several parts share one picture, so
        // a texture name does not identify a part.
        p.textureName = PARTS_DIR + row.picture;
        p.powerCurve = row.curve;
        p.egt = row.egt;
        p.boost = row.boost;
        addPart(std::move(p));
    }

    // The adjustable transmission gives no power; it unlocks the gear panel.
    {
        // powerCurve stays empty here, not zero, so code that reads a part's curve must check that
        // it is there.
        PartItem p;
        p.category = "Adj. Trans";
        p.name = "Adj. Trans";
        p.price = 250;
        p.textureName = PARTS_DIR + "Transmission.png";
        addPart(std::move(p));
    }
    // No screen sells nitrous; the kit is here for the tractor model and tools.
    {
        PartItem p;
        p.category = "Nitrous";
        p.name = "Nitrous Kit";
        p.price = 300;
        p.textureName = PARTS_DIR + "WaterInjection.png";
        // With MAX_NITROUS at 140, a full bottle holds 140 / 35 = 4 shots, or 12 seconds at 3
        // seconds each.
        p.consumptionAmount = 35;
        p.time = 3;  // seconds
        // A flat figure in hp, unlike the percentages in the part curves.
        p.boostHP = 100;
        addPart(std::move(p));
    }

    // Service items. A new tractor's fuel and oils give exactly nothing at
    // its starting levels, so a new tractor pulls its plain curve.
    auto fuel = [this](const char* name, int price, const char* picture, double amount,
                       double gain) {
        ServiceItem s;
        s.category = "Gas";
        s.name = name;
        s.price = price;
        s.textureName = std::string("service/") + picture;
        s.amount = amount;
        // Set even when the gain is 0, so plain Diesel still gets an HPgain key in the JSON.
        s.HPgain = gain;
        addService(std::move(s));
    };
    // This name and amount match the "Gas" entry of DEFAULT_VEHICLE_SERVICE_ITEMS. Renaming the
    // item here without changing that entry would leave new tractors with a fuel the catalogue
    // does not know.
    fuel("Diesel", 10, "93Octane.png", 10, 0);
    fuel("Hot Diesel", 80, "HotDiesel.png", 10, 3);
    fuel("Race Diesel", 150, "HotDiesel.png", 10, 6);

    // Leaves HPgain empty and fills oilHPgain instead. serviceJson writes both under one key, so
    // an item must have only one of them.
    auto oil = [this](const char* category, const char* name, int price, const char* picture,
                      double amount, OilHPGain gain, OilLevels levels) {
        ServiceItem s;
        s.category = category;
        s.name = name;
        s.price = price;
        s.textureName = std::string("service/") + picture;
        s.amount = amount;
        s.oilHPgain = gain;
        s.oilLevels = levels;
        addService(std::move(s));
    };
    // The two brace lists are the gains for green, yellow and red, then the green and yellow
    // thresholds. A new tractor starts at level 15, which is at least 8, so it is green with gain
    // 0; at level 5 the oil costs 2 percent and at level 3 it costs 5.
    oil("Engine Oil", "Regular Oil", 15, "ConventionalOil.png", 15, {0, -2, -5}, {8, 4});
    // Synthetic oil gains more but leaves green earlier: at level 9 it is already yellow, where
    // Regular Oil is still green. Both give 0 there.
    oil("Engine Oil", "Synthetic Oil", 45, "SyntheticOil.png", 20, {2, 0, -4}, {10, 5});
    oil("Gear Oil", "Regular Gear Oil", 15, "ConventionalGearOil.png", 15, {0, -2, -4}, {8, 4});
    oil("Gear Oil", "Synthetic Gear Oil", 40, "SyntheticGearOil.png", 20, {2, 0, -3}, {10, 5});
}

const Catalogue& catalogue() {
    // A function-local static is built on the first call, and C++ guarantees that this happens
    // once even with several threads. Item pointers taken from it stay valid until the program's
    // static objects are destroyed. The constructor reads PARTS_DIR, so the first call belongs
    // after static initialisation.
    static const Catalogue instance;
    return instance;
}

// --- classes and constants ------------------------------------------------------------

int getCarClass(double hp) {
    // Starts at index 1 to skip the 150. The index of the first threshold above hp equals the
    // class number: 200 is below 201 and gives 1, 201 gives 2, and 330 is below 351 at index 4 and
    // gives 4.
    for (std::size_t i = 1; i < CarClasses.size(); ++i)
        if (hp < CarClasses[i]) return static_cast<int>(i);
    // Reached from 1101 hp up, and for NaN, which compares false with each threshold. The 20 is
    // the length of CarClasses and must change with it.
    return 20;
}

std::optional<double> getHP(int carClass) {
    // The range check must come before the cast below, since class 0 would turn into a huge
    // unsigned index.
    if (carClass < 1 || carClass > 20) return std::nullopt;
    // Classes count from 1 and the array from 0, so class 4 reads index 3 and gives 301. Passing a
    // result back to getCarClass returns the same class.
    return CarClasses[static_cast<std::size_t>(carClass - 1)];
}

std::optional<double> carActualHP(const std::string& carClass) {
    // The table has three entries, so a plain scan is enough. The name must match exactly.
    for (const auto& [name, hp] : CAR_ACTUAL_HP)
        if (name == carClass) return hp;
    return std::nullopt;
}

bool isTractorClass(const std::string& category) {
    // "Tractors" is false here although it holds tractors, because only the keys of CAR_ACTUAL_HP
    // count as classes.
    return carActualHP(category).has_value();
}

Value defaultGearsFor(int gears) {
    Value list = Value::table();
    for (double ratio : gearList(gears)) list.append(ratio);
    return list;
}

// Nests category, item name and level, so the fuel part reads Gas, then Diesel, then 10. The item
// name is a key and not a value, which is why each category needs a table of its own.
Value defaultVehicleServiceItems() {
    Value service = Value::table();
    for (const ServiceLevel& s : DEFAULT_VEHICLE_SERVICE_ITEMS) {
        Value entry = Value::table();
        entry.set(std::string(s.item), s.level);
        service.set(std::string(s.category), std::move(entry));
    }
    return service;
}

Value defaultVehicleSave() {
    Value record = Value::table();
    // No part is listed, so fetchItems on this record gives a single entry, serviceItems, with its
    // value set.
    record.set("serviceItems", defaultVehicleServiceItems());
    return record;
}

// --- JSON -------------------------------------------------------------------------------

namespace {

std::string jsonVec(const Vec3& v) {
    return "[" + jsonNumber(v.x) + "," + jsonNumber(v.y) + "," + jsonNumber(v.z) + "]";
}

std::string jsonCurve(const PowerCurve& c) {
    return "{\"low\":" + jsonNumber(c.low) + ",\"mid\":" + jsonNumber(c.mid) +
           ",\"high\":" + jsonNumber(c.high) + "}";
}

// Accepts any container whose elements convert to double, which covers both the vectors and the
// fixed arrays used below.
template <typename List>
std::string jsonList(const List& list) {
    std::string out = "[";
    bool first = true;
    for (double v : list) {
        // The comma goes before each element but the first, so an empty list comes out as [] with
        // no stray comma.
        if (!first) out += ",";
        first = false;
        out += jsonNumber(v);
    }
    return out + "]";
}

// The name is left out because catalogueJson writes it as the key of this object. Key spellings
// such as "Gears" and "Drive Type" are part of the output format, so tools that read it depend on
// them.
std::string tractorJson(const TractorItem& t) {
    JsonObject o;
    o.addNumber("price", t.price);
    o.addString("class", t.carClass);
    o.addNumber("baseHP", t.baseHP);
    // jsonCurve returns finished JSON text, so it goes through add; addString is for plain text
    // values.
    o.add("powerCurve", jsonCurve(t.powerCurve));
    o.addNumber("Gears", t.gears);
    o.add("gearRatios", jsonList(t.gearRatios));
    o.addString("Drive Type", t.driveType);
    o.addNumber("mass", t.mass);
    o.addNumber("revLimiter", t.revLimiter);
    o.addNumber("engineLoad", t.engineLoad);
    o.addString("model", t.model);
    o.addString("mesh", t.mesh);
    o.addString("texture", t.texture);
    o.add("frontWheelOffset", jsonVec(t.frontWheelOffset));
    o.add("rearWheelOffset", jsonVec(t.rearWheelOffset));
    if (t.exhaustPorts) o.addNumber("exhaustPorts", *t.exhaustPorts);
    if (t.exhaustOffset) o.add("exhaustOffset", jsonVec(*t.exhaustOffset));
    if (t.exhaustDirection) o.add("exhaustDirection", jsonVec(*t.exhaustDirection));
    JsonObject builtins;
    // Writing the pairs as an object keyed by category assumes at most one built-in part per
    // category.
    for (const auto& [category, part] : t.builtins) builtins.addString(category, part);
    o.add("builtins", builtins.str());
    return o.str();
}

// Only figures the part has are written. "Adj. Trans" therefore gives just price and textureName,
// and a reader must treat the other keys as optional.
std::string partJson(const PartItem& p) {
    JsonObject o;
    o.addNumber("price", p.price);
    o.addString("textureName", p.textureName);
    if (p.powerCurve) o.add("powerCurve", jsonCurve(*p.powerCurve));
    if (p.egt) o.addNumber("egt", *p.egt);
    if (p.boost) o.addNumber("boost", *p.boost);
    if (p.grip) o.addNumber("grip", *p.grip);
    if (p.consumptionAmount) o.addNumber("consumptionAmount", *p.consumptionAmount);
    if (p.time) o.addNumber("time", *p.time);
    if (p.boostHP) o.addNumber("boostHP", *p.boostHP);
    return o.str();
}

std::string serviceJson(const ServiceItem& s) {
    JsonObject o;
    o.addNumber("price", s.price);
    o.addString("textureName", s.textureName);
    o.addNumber("amount", s.amount);
    if (s.HPgain) o.addNumber("HPgain", *s.HPgain);
    // For oils HPgain is an object with one number per colour, while for fuel it is a single
    // number. Readers have to tell the two apart by type.
    if (s.oilHPgain) {
        JsonObject g;
        g.addNumber("green", s.oilHPgain->green);
        g.addNumber("yellow", s.oilHPgain->yellow);
        g.addNumber("red", s.oilHPgain->red);
        o.add("HPgain", g.str());
    }
    if (s.oilLevels) {
        JsonObject l;
        l.addNumber("green", s.oilLevels->green);
        l.addNumber("yellow", s.oilLevels->yellow);
        o.add("oilLevels", l.str());
    }
    return o.str();
}

std::string itemJson(const Item& item) {
    // Relies on the kind tag set by the add methods; a wrong tag would make the cast read fields
    // that the record does not have.
    switch (item.kind) {
        case ItemKind::Tractor:
            return tractorJson(static_cast<const TractorItem&>(item));
        case ItemKind::Part:
            return partJson(static_cast<const PartItem&>(item));
        case ItemKind::Service:
            return serviceJson(static_cast<const ServiceItem&>(item));
    }
    return "{}";
}

}  // namespace

std::string catalogueJson() {
    const Catalogue& items = catalogue();
    JsonObject categories;
    for (const std::string& category : items.categoryNames()) {
        JsonObject c;
        // The names come from the same index that find searches, and the catalogue does not
        // change, so the result can be dereferenced without a null check. Tractors are written
        // twice, under "Tractors" and under their class.
        for (const std::string& name : items.itemNames(category))
            c.add(name, itemJson(*items.find(category, name)));
        categories.add(category, c.str());
    }

    // The constants are listed by hand, so a new one in the header appears in the output only
    // after it is added here.
    JsonObject root;
    root.add("items", categories.str());
    root.add("CarClasses", jsonList(CarClasses));
    std::vector<double> winning(WinningAmounts.begin(), WinningAmounts.end());
    root.add("WinningAmounts", jsonList(winning));
    root.addNumber("LosingAmount", LosingAmount);
    JsonObject bonuses;
    bonuses.addNumber("goodLaunch", Bonuses.goodLaunch);
    bonuses.addNumber("perfectShift", Bonuses.perfectShift);
    bonuses.addNumber("onlyPerfectShifts", Bonuses.onlyPerfectShifts);
    root.add("Bonuses", bonuses.str());
    JsonObject hp;
    for (const auto& [name, value] : CAR_ACTUAL_HP) hp.addNumber(std::string(name), value);
    root.add("CAR_ACTUAL_HP", hp.str());
    root.add("DEFAULT_5_SPEED_GEARS", jsonList(DEFAULT_5_SPEED_GEARS));
    root.add("DEFAULT_6_SPEED_GEARS", jsonList(DEFAULT_6_SPEED_GEARS));
    root.addNumber("MAX_NITROUS", MAX_NITROUS);
    JsonObject service;
    // Builds the same nesting as defaultVehicleServiceItems, but as JSON text; a change of shape
    // in one needs the same change in the other.
    for (const ServiceLevel& s : DEFAULT_VEHICLE_SERVICE_ITEMS) {
        JsonObject entry;
        entry.addNumber(std::string(s.item), s.level);
        service.add(std::string(s.category), entry.str());
    }
    root.add("DEFAULT_VEHICLE_SERVICE_ITEMS", service.str());
    return root.str() + "\n";
}

}  // namespace tg
