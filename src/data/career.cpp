/*
 * Each purchase, install, selection, gear, service, event, gift or promotion step works on the
 * PlayerRecord it is given and returns either a reason or none. The tests come first and the
 * charge or the award is the last of them, so the writes that follow it cannot be refused halfway.
 * Ownership lives in two places, the installed upgrade and the parts bin, and a part moves between
 * them when it is installed. A pull runs in order: enterEvent charges and remembers the event,
 * beginPull counts the pull and burns supplies, and payPull adds the award and keeps the result.
 */
#include "data/career.h"

#include <cmath>

#include "base/number_text.h"
#include "data/catalogue.h"
#include "data/player_record.h"
#include "data/race_info.h"

namespace tg {

namespace {

// Given by the gift and the Facebook promotion when addMoney returns false; payPull reports the
// same case as a bool instead.
inline constexpr const char* FULL_BALANCE = "the balance is at the most a save keeps exactly";

// Only exactly 1 takes the singular: 1 gives "1 point", while 0 and 1.5 give "points".
std::string points(double n) {
    return formatNumber(n) + (n == 1 ? " point" : " points");
}

// The refusal of a price the balance does not cover.
std::string cannotAfford(const std::string& what, double price, const PlayerRecord& record) {
    return what + " costs " + points(price) + "; the career holds " + points(record.money());
}

// This writes to the record even before the caller sets anything: a bin that is not a table is
// replaced by an empty one. Call it only once the step can no longer be refused. The reference
// points into the record itself.
Value& binOf(PlayerRecord& record, const std::string& car, const std::string& category) {
    Value& bin = record.root["Parts"][car][category];
    if (!bin.isTable()) bin = Value::table();
    return bin;
}

// The gear counts from 1, so gear 1 reads entry 0. There is no bounds test here: callers must have
// held the gear to 1..gearPanelCount first. Both ends of the range are allowed.
bool gearInRange(int gear, double ratio) {
    const GearRange& range = GEAR_RANGES[static_cast<std::size_t>(gear - 1)];
    return std::isfinite(ratio) && ratio >= range.lower && ratio <= range.upper;
}

// Both gear setters ask this before they touch the upgrades. None means that a tractor is
// selected, has a record and has the adjustable transmission installed. The constant serves as
// category and as part because the two share one name.
Refusal adjustableTransmissionProblem(const PlayerRecord& record) {
    const std::string car = record.selectedCar();
    if (car.empty() || record.carRecord(car) == nullptr) return "no tractor is selected";
    if (record.installedPart(car, ADJUSTABLE_TRANSMISSION) != ADJUSTABLE_TRANSMISSION)
        return car + " has no adjustable transmission installed";
    return std::nullopt;
}

}  // namespace

const std::vector<ShopGroup>& shopGroups() {
    // Built on the first call and kept, so the returned reference stays valid. The names are
    // compared character by character in soldInShop, so the spaces around " Transmission " are
    // part of the category's name.
    static const std::vector<ShopGroup> groups = {
        {"Tractors", {"Hot Farm", "Super Farm", "Super Stock"}},
        {"Engine", {"Manifold", "Piping Kit", "Pistons", "Rods", "Heads", "Cam"}},
        {"Turbo", {"Single", "Twins", "Triple", "Intercooler", "EGRDelete"}},
        {"Fuel", {"Injectors", "Pump", "Water"}},
        {"Drivetrain", {"Axles", "Rear End", "Traction Bars", "Weight Box", "Solid Suspension"}},
        // The adjustable transmission has a lineup entry of its own, so its
        // gear panel can be reached.
        {"Transmission",
         {"Converter", "Billet Shafts", "Valve Body", "Drop Box", " Transmission ",
          ADJUSTABLE_TRANSMISSION}},
    };
    return groups;
}

bool soldInShop(const std::string& category) {
    // The groups also list the tractor classes, so the walk below would accept "Hot Farm" by
    // itself. The kind test is what limits the answer to parts.
    if (catalogue().categoryKind(category) != ItemKind::Part) return false;
    for (const ShopGroup& group : shopGroups())
        for (const std::string& child : group.children)
            if (child == category) return true;
    return false;
}

Refusal buyItem(PlayerRecord& record, const std::string& category, const std::string& name) {
    const Catalogue& items = catalogue();
    // Every path in this branch returns, so the code after it deals with parts alone.
    if (isTractorClass(category)) {
        const TractorItem* tractor = items.findTractor(category, name);
        if (tractor == nullptr) return "no tractor " + name + " in the " + category + " class";
        if (record.ownsCar(name)) return name + " is owned already";
        // From here on the purchase is paid for and nothing below refuses it; an unknown or
        // already owned tractor has been turned away without a charge.
        if (!record.spend(tractor->price)) return cannotAfford(name, tractor->price, record);
        record.cars().set(name, defaultVehicleSave());
        // Only a career with no selected tractor switches to the new one; later purchases leave
        // the selection as it is.
        if (!record.tractorSelected()) record.setSelectedCar(name);
        record.addCarPartsBin(name);
        // A tractor selected by its purchase owns its built-in parts at
        // once, as a select gives them, so none is ever for sale to it.
        if (record.selectedCar() == name) record.addBuiltins();
        return std::nullopt;
    }
    if (!soldInShop(category)) return "the shop sells nothing in \"" + category + "\"";
    const PartItem* part = items.findPart(category, name);
    if (part == nullptr) return "the shop sells no " + name + " in " + category;
    const std::string car = record.selectedCar();
    if (car.empty() || record.carRecord(car) == nullptr) return "no tractor is selected";
    // Installing a part takes it out of the bin, so both places must be asked or the installed
    // part could be bought a second time.
    if (record.installedPart(car, category) == name || record.inBin(car, category, name))
        return car + " owns " + name + " already";
    if (!record.spend(part->price)) return cannotAfford(name, part->price, record);
    // The part belongs to the tractor selected now.
    binOf(record, car, category).set(name, name);
    return std::nullopt;
}

Refusal installPart(PlayerRecord& record, const std::string& category, const std::string& part) {
    const std::string car = record.selectedCar();
    Value* upgrades = record.getActiveCarUpgrades();
    if (upgrades == nullptr) return "no tractor is selected";
    if (catalogue().findPart(category, part) == nullptr)
        return "no part " + part + " in " + category;
    // A copy of the name, because the upgrade entry is overwritten before the step ends.
    const std::string installed = upgrades->get(category).asString();
    if (installed == part) return part + " is installed already";
    if (!record.inBin(car, category, part)) return car + " does not own " + part;
    Value& bin = binOf(record, car, category);
    // With A installed and B in the bin, installing B leaves B installed and A in the bin. An
    // empty name means that no part was installed, so nothing goes back.
    if (!installed.empty()) bin.set(installed, installed);
    upgrades->set(category, part);
    bin.erase(part);
    // This happens at each install, so taking the transmission out and putting it back discards
    // ratios set earlier. The list is as long as the tractor's gear count.
    if (part == ADJUSTABLE_TRANSMISSION)
        upgrades->set(CUSTOM_GEARS_KEY, defaultGearsFor(gearPanelCount(record)));
    // Runs after the swap, so it works on the upgrades with the new part in place.
    record.addBuiltins();
    return std::nullopt;
}

Refusal selectTractor(PlayerRecord& record, const std::string& name) {
    if (!record.ownsCar(name) || record.carRecord(name) == nullptr) return name + " is not owned";
    record.setSelectedCar(name);
    record.addBuiltins();
    return std::nullopt;
}

// The gear setters and the default ratios all size themselves by this. With no active tractor the
// answer is 6 as well.
int gearPanelCount(const PlayerRecord& record) {
    const TractorItem* tractor = record.getActiveCar();
    // A tractor has 5 or 6 gears; anything else is read as the 6 the ranges cover.
    return tractor != nullptr && tractor->gears == 5 ? 5 : 6;
}

Refusal setGearRatio(PlayerRecord& record, int gear, double ratio) {
    if (Refusal problem = adjustableTransmissionProblem(record)) return problem;
    // Must come before gearInRange, which uses the gear as an index: gear 0 would read before the
    // first range. Gear 6 of a 5-gear tractor is refused here too.
    if (gear < 1 || gear > gearPanelCount(record)) return "no gear " + std::to_string(gear);
    if (!gearInRange(gear, ratio))
        return "gear " + std::to_string(gear) + "'s ratio is outside the gear panel's range";
    record.getActiveCarUpgrades()->operator[](CUSTOM_GEARS_KEY).set(gear, ratio);
    return std::nullopt;
}

Refusal setCustomGears(PlayerRecord& record, const std::vector<double>& ratios) {
    if (Refusal problem = adjustableTransmissionProblem(record)) return problem;
    const int count = gearPanelCount(record);
    // The list must fit exactly: a 5-gear tractor refuses 6 ratios as well as 4.
    if (static_cast<int>(ratios.size()) != count)
        return "the gear panel sets " + std::to_string(count) + " ratios, not " +
               std::to_string(ratios.size());
    // Every ratio is checked before the list is stored, so one bad value leaves the old ratios
    // whole.
    for (int gear = 1; gear <= count; ++gear) {
        if (!gearInRange(gear, ratios[static_cast<std::size_t>(gear - 1)]))
            return "gear " + std::to_string(gear) + "'s ratio is outside the gear panel's range";
    }
    Value list = Value::table();
    for (double ratio : ratios) list.append(ratio);
    record.getActiveCarUpgrades()->set(CUSTOM_GEARS_KEY, std::move(list));
    return std::nullopt;
}

Refusal fillService(PlayerRecord& record, const std::string& category, const std::string& item) {
    const ServiceItem* service = catalogue().findService(category, item);
    // Nitrous is refused even when the catalogue finds the item.
    if (service == nullptr || category == "Nitrous")
        return "the service centre sells no " + item + " in " + category;
    Value* services = record.getActiveCarServiceItems();
    if (services == nullptr) return "no tractor is selected";
    if (!record.spend(service->price)) return cannotAfford(item, service->price, record);
    // A purchase fills up to the item's amount and switches the tractor to
    // it, whatever was left.
    Value fill = Value::table();
    // The new table holds one name with its count, the pair that enterEvent and usePullSupplies
    // read back. With 2 units left and an amount of 10, the result is 10, not 12.
    fill.set(item, service->amount);
    services->set(category, std::move(fill));
    return std::nullopt;
}

Refusal enterEvent(PlayerRecord& record, const std::string& raceClass, int number) {
    const RaceLevel* level = raceInfo().level(raceClass, number);
    if (level == nullptr) return "no event " + std::to_string(number) + " of " + raceClass;
    const RaceEntryCheck check = checkRaceEntry(*level, raceClass, record, catalogue());
    if (!check.passed)
        return level->title + ": " + (check.message.empty() ? "not open" : check.message);
    const Value* services = record.getActiveCarServiceItems();
    const Value* gas = services != nullptr ? services->find("Gas") : nullptr;
    const auto fuel = gas != nullptr ? fetchServiceItemKeysAndVals(*gas) : std::nullopt;
    // No services, no Gas entry, an unreadable entry and a count of 0 all end here. A count of 1
    // passes; the fuel is burnt later, in usePullSupplies.
    if (!fuel || fuel->second <= 0) return level->title + ": no fuel to pull";
    if (!record.spend(level->Cost)) return cannotAfford(level->title, level->Cost, record);
    record.root.set("currentRaceClass", raceClass);
    record.root.set("currentRaceLevel", number);
    return std::nullopt;
}

Refusal claimGift(PlayerRecord& record, double nowSeconds) {
    const Value& last = record.root.get("lastGiftTime");
    // The wait must be exceeded: with a last gift at 10000, a claim at 13600 is refused and one at
    // 13601 is paid. A record without a numeric time has no wait.
    if (last.isNumber() && !(nowSeconds - last.asNumber() > GIFT_INTERVAL_SECONDS)) {
        const double minutes =
            std::ceil((GIFT_INTERVAL_SECONDS - (nowSeconds - last.asNumber())) / 60);
        // At 10030 the 3570 seconds left are 59.5 minutes, shown as 60. At exactly 13600 nothing
        // is left, and the minimum turns 0 into 1.
        return "the next gift comes in " + formatNumber(std::max(minutes, 1.0)) + " minutes";
    }
    // The time is stored only after the points are added, so a gift refused for a full balance
    // does not start a new hour.
    if (!record.addMoney(GIFT_POINTS)) return FULL_BALANCE;
    record.root.set("lastGiftTime", nowSeconds);
    return std::nullopt;
}

Refusal takePromotion(PlayerRecord& record, const std::string& promotion) {
    if (promotion == FACEBOOK_PROMOTION) {
        if (record.flag("likedOnFacebook")) return "the Facebook page has paid already";
        // The flag follows the payment, so a full balance leaves the promotion open for later.
        if (!record.addMoney(FACEBOOK_POINTS)) return FULL_BALANCE;
        record.setFlag("likedOnFacebook", true);
        return std::nullopt;
    }
    if (promotion == ZANDERPOP_PROMOTION) {
        record.setFlag("zanderpopDownloaded", true);
        return std::nullopt;
    }
    return "no promotion \"" + promotion + "\"";
}

void setUpPull(PlayerRecord& record) {
    // A missing count is read as 0, so the first pull stores 1.
    record.root.set("races", record.root.get("races").asNumber(0) + 1);
    record.addBuiltins();
}

// Burns the supplies too, so a caller that runs usePullSupplies itself should use setUpPull
// instead.
void beginPull(PlayerRecord& record) {
    setUpPull(record);
    usePullSupplies(record);
}

void usePullSupplies(PlayerRecord& record) {
    Value* services = record.getActiveCarServiceItems();
    if (services == nullptr) return;
    const Catalogue& items = catalogue();
    // An oil the catalogue gives no bonus is not used.
    for (const char* category : {"Engine Oil", "Gear Oil"}) {
        Value* entry = services->find(category);
        if (entry == nullptr) continue;
        const auto nameAndCount = fetchServiceItemKeysAndVals(*entry);
        if (!nameAndCount || nameAndCount->first.empty()) continue;
        const ServiceItem* oil = items.findService(category, nameAndCount->first);
        if (oil == nullptr || !oil->oilHPgain) continue;
        entry->set(nameAndCount->first, Value(nameAndCount->second - 1));
    }
    // Fuel is burnt whether or not it adds power.
    if (Value* gas = services->find("Gas")) {
        // The count is written back under the same name, so the tractor keeps its kind of fuel;
        // going from 1 to 0 makes enterEvent refuse the next event.
        if (const auto nameAndCount = fetchServiceItemKeysAndVals(*gas))
            gas->set(nameAndCount->first, Value(nameAndCount->second - 1));
    }
}

bool payPull(PlayerRecord& record, const PullPayment& payment) {
    // A balance at its most keeps the pull's result all the same.
    const bool paid = record.addMoney(payment.award);
    if (!payment.raceClass.empty())
        recordEventResult(record, payment.raceClass, payment.number, payment.won, payment.distance);
    return paid;
}

void recordEventResult(PlayerRecord& record, const std::string& raceClass, int number, bool won,
                       double distanceFeet) {
    Value* result = record.resultRecord(raceClass, number);
    if (result == nullptr) return;
    if (won) {
        // The best pull is the furthest winning one, and the tractor that made it.
        const Value& best = result->get("besttime");
        // Only a longer win replaces the best: after 250 feet, another 250 keeps the earlier
        // tractor, and 251 replaces distance and tractor together. The first win has no number to
        // beat.
        if (!best.isNumber() || distanceFeet > best.asNumber()) {
            result->set("besttime", distanceFeet);
            result->set("bestvehicle", record.selectedCar());
        }
        result->set("status", RACE_STATUS_COMPLELTE);
    } else {
        // A loss changes the status alone; the best distance and its tractor stay.
        result->set("status", RACE_STATUS_INCOMPLELTE);
    }
}

}  // namespace tg
