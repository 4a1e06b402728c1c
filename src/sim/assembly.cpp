// Building the player's tractor for a pull from the catalogue record of the
// selected tractor, the parts installed on it and its service record. Building
// it uses up one unit of fuel and of each oil.

#include <algorithm>

#include "base/random.h"
#include "contract/track_randomness.h"
#include "data/career.h"
#include "data/catalogue.h"
#include "data/player_record.h"
#include "sim/car.h"

namespace tg {

namespace {

constexpr double EGT_MIN = 12;
constexpr double EGT_MAX = 16;
constexpr int DEFAULT_EXHAUST_PORTS = 2;

// Adds to the curve instead of setting it, and reads baseHP, so baseHP must be set first. Each
// share is of the class power, not of the running total, so gains don't compound: with baseHP
// 1000, two gains of 5 percent add 50 hp each.
void addPercentOfBase(Car& car, double lowPct, double midPct, double highPct) {
    car.powerCurve.low += lowPct * 0.01 * car.baseHP;
    car.powerCurve.mid += midPct * 0.01 * car.baseHP;
    car.powerCurve.high += highPct * 0.01 * car.baseHP;
}

// The power one oil of the service record adds. An oil the catalogue gives
// no bonus adds none (and is not used up either).
void applyOil(Car& car, const Catalogue& items, const Value& serviceItems,
              const std::string& category) {
    const Value* entry = serviceItems.find(category);
    if (entry == nullptr) return;
    auto nameAndCount = fetchServiceItemKeysAndVals(*entry);
    if (!nameAndCount || nameAndCount->first.empty()) return;
    const ServiceItem* oil = items.findService(category, nameAndCount->first);
    if (oil == nullptr || !oil->oilHPgain) return;
    // The count stored beside the oil's name decides the gain, so this must run before the pull's
    // supplies are used up.
    const double gain = oilHPgainAt(*oil, nameAndCount->second);
    addPercentOfBase(car, gain, gain, gain);
}

// Unlike the oils, the fuel's gain is a fixed percentage: the stored count is not looked at here.
void applyFuel(Car& car, const Catalogue& items, const Value& serviceItems) {
    const Value* entry = serviceItems.find("Gas");
    if (entry == nullptr) return;
    auto nameAndCount = fetchServiceItemKeysAndVals(*entry);
    if (!nameAndCount) return;
    const ServiceItem* gas = items.findService("Gas", nameAndCount->first);
    if (gas != nullptr && gas->HPgain)
        addPercentOfBase(car, *gas->HPgain, *gas->HPgain, *gas->HPgain);
}

}  // namespace

// A class without a known power gives 0, and every percentage gain on the curve then comes to 0 hp
// as well.
double getBaseHPForCar(const TractorItem& record) {
    return carActualHP(record.carClass).value_or(0);
}

Car playersCar(Platform& platform, Random& random, PlayerRecord& record, const Catalogue& items,
               double trackDistance) {
    Car car;
    car.trackDistance = trackDistance;
    const TractorItem* tractor = items.tractor(record.selectedCar());
    Value* upgrades = record.getActiveCarUpgrades();
    if (tractor == nullptr || upgrades == nullptr) return car;  // the pull selection prevents this
    const FetchedItems installed = items.fetchItems(*upgrades);

    car.carClass = tractor->carClass;
    // The record's offset and direction count only when it also states its number of ports;
    // otherwise the defaults in Car stand, with two ports.
    if (tractor->exhaustPorts) {
        if (tractor->exhaustOffset) car.exhaustOffset = *tractor->exhaustOffset;
        if (tractor->exhaustDirection) car.exhaustDirection = *tractor->exhaustDirection;
    }
    car.setupEmitters(platform, tractor->exhaustPorts.value_or(DEFAULT_EXHAUST_PORTS));

    car.baseHP = getBaseHPForCar(*tractor);
    // The curve starts from zero because the tractor's own percentages, the oils, the fuel and the
    // parts are all added onto it below.
    car.powerCurve = {};
    addPercentOfBase(car, tractor->powerCurve.low, tractor->powerCurve.mid,
                     tractor->powerCurve.high);

    car.numberOfGears = tractor->gears;
    car.driveType = tractor->driveType;
    car.mass = tractor->mass;
    car.model = tractor->model;
    car.meshName = tractor->mesh;
    car.texture = tractor->texture;
    car.frontWheelOffset = tractor->frontWheelOffset;
    car.rearWheelOffset = tractor->rearWheelOffset;
    // The rev limiter is given in thousands: 6.5 becomes 6500 rpm.
    car.maxRPM = tractor->revLimiter * 1000;
    car.isPlayersCar = true;
    car.bounceZ = 0;
    car.trackRandomness = drawTrackRandomness(random);

    // The list counts from 0 and gears from 1, so its first ratio belongs to first gear.
    for (std::size_t i = 0; i < tractor->gearRatios.size(); ++i) {
        car.gearRatios[static_cast<int>(i) + 1] = tractor->gearRatios[i];
    }
    car.gearRatios[0] = 5;
    // Copied before the custom gears are read, so reverse keeps the catalogue's first ratio even
    // when first gear is changed below.
    car.gearRatios[-1] = car.gearRatios[1];  // reverse runs on first gear's ratio

    Value* serviceItems = record.getActiveCarServiceItems();

    if (const PartItem* nitrous = installed.part("Nitrous")) {
        // A tank without a level counts as empty.
        const Value* level = serviceItems ? serviceItems->find("Nitrous") : nullptr;
        const double tank = level ? level->asNumber(0) : 0;
        const double shot = nitrous->consumptionAmount.value_or(0);
        // The comparison is strict: a tank of 10 with a shot of 10 is not enough.
        car.hasEnoughNos = tank > shot;
        car.boostConsumptionAmount = shot;
        car.boostTime = nitrous->time.value_or(0);
        car.boostHP = nitrous->boostHP.value_or(0);
    }

    if (serviceItems != nullptr) {
        applyOil(car, items, *serviceItems, "Engine Oil");
        applyOil(car, items, *serviceItems, "Gear Oil");
        applyFuel(car, items, *serviceItems);
        // The levels the power came from are used up by the pull.
        usePullSupplies(record);
    }

    for (const FetchedItem& entry : installed.entries) {
        const PartItem* part = entry.part();
        if (part == nullptr) continue;  // service record, custom gears
        car.egt += part->egt.value_or(0);
        // Boost takes the highest part and does not add up: from the default 40, parts of 55 and
        // 60 give 60, and a part of 35 changes nothing.
        if (part->boost && *part->boost > car.maxBoost) car.maxBoost = *part->boost;
        if (part->powerCurve) {
            addPercentOfBase(car, part->powerCurve->low, part->powerCurve->mid,
                             part->powerCurve->high);
        }
    }

    if (const Value* customGears = installed.value("CustomGears")) {
        const int available = static_cast<int>(customGears->length());
        // The shorter of the two counts ends the loop: with five gears and three custom ratios,
        // gears 4 and 5 keep the catalogue's. An entry that is not a number also leaves its gear's
        // ratio as it was.
        for (int gear = 1; gear <= std::min(car.numberOfGears, available); ++gear) {
            car.gearRatios[gear] = customGears->get(gear).asNumber(car.gearRatios[gear]);
        }
    }

    // Limited once, after all parts are summed, so their order doesn't matter: 13 plus parts of 4
    // and -2 gives 15, where a limit after each part would give 14.
    car.egt = std::clamp(car.egt, EGT_MIN, EGT_MAX);
    return car;
}

Car playersCar(GameContext& ctx, double trackDistance) {
    return playersCar(ctx.platform, ctx.random, ctx.record, catalogue(), trackDistance);
}

}  // namespace tg
