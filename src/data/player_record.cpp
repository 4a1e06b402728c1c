/*
 * Keeps a player's progress as one tree of values under root and gives typed access to it. A car's
 * fitted parts stand under Cars by car and category; its bin under Parts uses the same two names
 * and then the part. Lookups of a car, a bin or the service items give null when the node is
 * missing or is not a table, so callers must test the result. What they return points into the
 * tree, so changes through it change the record itself. The const versions leave the tree as it
 * is, while some of the others create or replace tables on the way.
 */
#include "data/player_record.h"

#include <cmath>
#include <string>

#include "data/catalogue.h"

namespace tg {

// --- the record -------------------------------------------------------------------------

PlayerRecord::PlayerRecord() {
    resetToDefaults();
}

Value PlayerRecord::defaultRecord() {
    PlayerRecord fresh;  // resetToDefaults builds it
    return fresh.root;
}

void PlayerRecord::resetToDefaults() {
    root = Value::table();
    root.set("SelectedCar", "");
    root.set("Cars", Value::table());
    root.set("Parts", Value::table());
    root.set("Money", 600);

    Value classes = Value::table();
    for (const char* name : {"raceA", "raceB", "raceC", "racePro"}) {
        Value progress = Value::table();
        progress.set("status", "unlocked");
        progress.set("raceNum", 1);
        progress.set("curRaceNum", 1);
        progress.set("raceType1", Value::table());
        progress.set("raceType2", Value::table());
        progress.set("raceType3", Value::table());
        classes.set(name, std::move(progress));
    }
    root.set("RaceClasses", std::move(classes));

    Value completed = Value::table();
    // Only the class names are used here; the horsepower is ignored.
    for (const auto& [raceClass, hp] : CAR_ACTUAL_HP) {
        Value results = Value::table();
        // Nine empty results, matching the numbers 1 to 9 that resultRecord() accepts.
        for (int n = 1; n <= 9; ++n) results.append(Value::table());
        completed.set(std::string(raceClass), std::move(results));
    }
    root.set("RaceCompleted", std::move(completed));

    // Must be set before the next call, which reads it to decide whether the bin gets a table for
    // each category. That call also needs SelectedCar and Parts, already set above.
    fullBins = true;
    addCarPartsBin(selectedCar());
}

// Works on the top level only: a missing RaceClasses is added whole, but a class missing inside an
// existing one is not. Keys already there keep their values.
void PlayerRecord::fillMissingDefaults() {
    const Value defaults = defaultRecord();
    for (const TableEntry& e : defaults.entries())
        if (!root.has(e.key)) root.set(e.key, e.value);
}

// Erases from the end downwards, so the list never has a gap: with six ratios and a tractor of
// four gears, 6 goes first, then 5.
void PlayerRecord::trimCustomGears() {
    Value* cars = root.find("Cars");
    if (cars == nullptr || !cars->isTable()) return;
    for (TableEntry& e : cars->entries()) {
        if (e.key.isNumber || !e.value.isTable()) continue;
        const TractorItem* tractor = catalogue().tractor(e.key.text);
        Value* gears = e.value.find("CustomGears");
        // A tractor the catalogue does not know has no gear count to cut to, so its list is left
        // alone.
        if (tractor == nullptr || gears == nullptr || !gears->isTable()) continue;
        // A list saved before the tractor lost a gear: the pull only ever
        // used one ratio a gear, and the next save keeps just those.
        for (std::size_t n = gears->length(); n > static_cast<std::size_t>(tractor->gears); --n)
            gears->erase(static_cast<double>(n));
    }
}

// --- typed accessors -------------------------------------------------------------------------

double PlayerRecord::money() const {
    return root.get("Money").asNumber(0);
}
void PlayerRecord::setMoney(double points) {
    root.set("Money", points);
}
bool PlayerRecord::addMoney(double points) {
    const double after = money() + points;
    // The limit applies to gains only, so a deduction still works on a balance above it. A gain
    // that would pass it is refused whole, not cut down to fit, and a NaN or infinite result is
    // refused too.
    if (!std::isfinite(after) || (points > 0 && after > MAX_MONEY)) return false;
    setMoney(after);
    return true;
}
bool PlayerRecord::spend(double points) {
    // The negated test also refuses NaN, for which every comparison is false. A negative amount is
    // refused because subtracting it would add money. Spending the whole balance is allowed.
    if (!(points >= 0) || points > money()) return false;
    setMoney(money() - points);
    return true;
}

std::string PlayerRecord::selectedCar() const {
    return root.get("SelectedCar").asString();
}
void PlayerRecord::setSelectedCar(const std::string& name) {
    root.set("SelectedCar", name);
}

// Any value except nil counts as owned, even one that is not a table, for which carRecord() gives
// null.
bool PlayerRecord::ownsCar(const std::string& name) const {
    const Value* car = root.get("Cars").find(name);
    return car != nullptr && !car->isNil();
}

// Puts an empty table in place of anything else found here, so that callers can search or add
// without checking. The non-const carRecord() goes through this and can therefore change the tree.
Value& PlayerRecord::cars() {
    Value& c = root["Cars"];
    if (!c.isTable()) c = Value::table();
    return c;
}

Value* PlayerRecord::carRecord(const std::string& name) {
    Value* car = cars().find(name);
    return car && car->isTable() ? car : nullptr;
}

const Value* PlayerRecord::carRecord(const std::string& name) const {
    const Value* car = root.get("Cars").find(name);
    return car && car->isTable() ? car : nullptr;
}

// Creates nothing, unlike cars(): a missing Parts or bin gives null. addCarPartsBin() is what
// makes a bin.
Value* PlayerRecord::partsBin(const std::string& name) {
    Value* parts = root.find("Parts");
    Value* bin = parts ? parts->find(name) : nullptr;
    return bin && bin->isTable() ? bin : nullptr;
}

const Value* PlayerRecord::partsBin(const std::string& name) const {
    const Value* bin = root.get("Parts").find(name);
    return bin && bin->isTable() ? bin : nullptr;
}

Value* PlayerRecord::getActiveCarUpgrades() {
    const std::string name = selectedCar();
    return name.empty() ? nullptr : carRecord(name);
}

const Value* PlayerRecord::getActiveCarUpgrades() const {
    const std::string name = selectedCar();
    return name.empty() ? nullptr : carRecord(name);
}

Value* PlayerRecord::getActiveCarServiceItems() {
    Value* car = getActiveCarUpgrades();
    Value* service = car ? car->find("serviceItems") : nullptr;
    return service && service->isTable() ? service : nullptr;
}

const Value* PlayerRecord::getActiveCarServiceItems() const {
    const Value* car = getActiveCarUpgrades();
    const Value* service = car ? car->find("serviceItems") : nullptr;
    return service && service->isTable() ? service : nullptr;
}

const TractorItem* PlayerRecord::getActiveCar() const {
    const std::string name = selectedCar();
    return name.empty() ? nullptr : catalogue().tractor(name);
}

// A missing result is created here, whereas the const version returns null for it. The range is
// tested first, so a bad number adds nothing to the tree.
Value* PlayerRecord::resultRecord(const std::string& raceClass, int number) {
    if (number < 1 || number > 9) return nullptr;
    Value& results = root["RaceCompleted"][raceClass];
    Value& result = results[Key(number)];
    if (!result.isTable()) result = Value::table();
    return &result;
}

const Value* PlayerRecord::resultRecord(const std::string& raceClass, int number) const {
    if (number < 1 || number > 9) return nullptr;
    const Value* result = root.get("RaceCompleted").get(raceClass).find(Key(number));
    return result && result->isTable() ? result : nullptr;
}

// A car without a record gives an empty string, so callers need no separate check for it.
std::string PlayerRecord::installedPart(const std::string& car, const std::string& category) const {
    const Value* record = carRecord(car);
    return record ? record->get(category).asString() : std::string();
}

// Goes by the part's key in the category; the value stored under it does not matter.
bool PlayerRecord::inBin(const std::string& car, const std::string& category,
                         const std::string& part) const {
    const Value* bin = partsBin(car);
    return bin && bin->get(category).find(part) != nullptr;
}

// Only a real boolean counts. A number or a text under the key gives the fallback and is not
// converted.
bool PlayerRecord::flag(const std::string& key, bool fallback) const {
    const Value& v = root.get(key);
    return v.isBool() ? v.asBool() : fallback;
}

void PlayerRecord::setFlag(const std::string& key, bool value) {
    root.set(key, value);
}

// --- bins and builtins -------------------------------------------------------------------------

void PlayerRecord::addCarPartsBin(const std::string& name) {
    Value& parts = root["Parts"];
    // A bin already there is left alone, so calling this again loses no parts.
    if (parts.find(name)) return;
    Value bin = Value::table();
    // Without fullBins the bin starts empty, and addBuiltins() adds the categories it needs.
    if (fullBins)
        for (const std::string& category : catalogue().categoryNames())
            bin.set(category, Value::table());
    parts.set(name, std::move(bin));
}

// For each category with a built-in part, decides by what the car has fitted there. It needs a
// selected tractor that is both in the catalogue and in the record; otherwise it returns before
// touching any bin.
void PlayerRecord::addBuiltins() {
    const std::string name = selectedCar();
    if (name.empty()) return;
    const TractorItem* tractor = catalogue().tractor(name);
    Value* car = carRecord(name);
    if (!tractor || !car || tractor->builtins.empty()) return;
    Value& bin = root["Parts"][name];
    if (!bin.isTable()) bin = Value::table();
    for (const auto& [category, builtin] : tractor->builtins) {
        Value& set = bin[category];
        if (!set.isTable()) set = Value::table();
        const Value* installed = car->find(category);
        // The type is tested before the text, so a value that is neither nil nor a string counts
        // as some other part and takes the next branch.
        if (installed && installed->isString() && installed->asString() == builtin) {
            if (!set.has(builtin)) set.set(builtin, builtin);
        } else if (installed && !installed->isNil()) {
            // Another part fills the slot, so the built-in one goes in the bin, where the player
            // still has it.
            set.set(builtin, builtin);
        } else {
            // Nothing is fitted, so the built-in part fills the slot and its entry leaves the bin.
            car->set(category, builtin);
            set.erase(builtin);
        }
    }
}

// Gives just the first entry, in stored order, that has a text key and a value. From 1 = 5, "a" =
// nil, "b" = 3 it returns "b" and 3; with no such entry it returns nothing.
std::optional<std::pair<std::string, double>> fetchServiceItemKeysAndVals(const Value& map) {
    for (const TableEntry& e : map.entries())
        if (!e.key.isNumber && !e.value.isNil())
            return std::make_pair(e.key.text, e.value.asNumber());
    return std::nullopt;
}

}  // namespace tg
