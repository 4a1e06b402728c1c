// Building the player's tractor from the catalogue, its installed parts and
// its service record.

#include <gtest/gtest.h>

#include <cmath>

#include "common/scratch_directory.h"
#include "data/catalogue.h"
#include "data/player_record.h"
#include "headless/headless_platform.h"
#include "reference_tractor.h"
#include "support/reference_pull.h"

namespace tg {
namespace {

// Sums of percentages of the class horsepower; only the last digits can move.
constexpr double HP_SUM = 1e-9;

// Fixture holding a player record with one selected tractor. A test edits that record through
// tractorRecord() and service(), then calls build() and checks the Car. Building also writes to
// the record, because it uses up fuel and oil, so a test that builds several times starts each
// case with selectNew().
class Assembly : public ::testing::Test {
protected:
    void SetUp() override { selectNew("Big Yeller"); }

    // Stores a fresh default save under the name and selects it. Calling it again for the same
    // tractor overwrites the save, which drops parts, service levels and custom gears left by an
    // earlier case.
    void selectNew(const std::string& name) {
        record.cars().set(name, defaultVehicleSave());
        record.setSelectedCar(name);
    }
    // Both accessors look up the selected tractor on each call and dereference the result, so a
    // tractor must be selected first. SetUp() sees to that.
    Value& tractorRecord() { return *record.getActiveCarUpgrades(); }
    Value& service() { return *record.getActiveCarServiceItems(); }
    double serviceCount(const std::string& category, const std::string& item) {
        // -999 stands for a missing entry. Zero or -1 would not do, since an oil level can really
        // reach -1 after a build.
        return service().get(category).get(item).asNumber(-999);
    }
    // Not a pure read: each call takes one unit of fuel from the service record, and one of each
    // oil that has a catalogue bonus. Expected bonuses must therefore be worked out from the
    // levels before the call.
    Car build() { return playersCar(platform, random, record, catalogue(), 300); }

    // Percent bonus of the new-tractor fuel and gear oil at their starting levels.
    double fuelAndGearOilPercent() {
        const ServiceItem* gas = catalogue().findService("Gas", "Diesel");
        const ServiceItem* gearOil = catalogue().findService("Gear Oil", "Regular Gear Oil");
        // 15 is the level of a new tractor's oil before its first build; the build leaves 14. Fuel
        // has a flat gain, while an oil's gain depends on its level.
        return gas->HPgain.value_or(0) + oilHPgainAt(*gearOil, 15);
    }
    // The same with the new-tractor engine oil.
    double serviceBonusPercent() {
        const ServiceItem* engineOil = catalogue().findService("Engine Oil", "Regular Oil");
        return fuelAndGearOilPercent() + oilHPgainAt(*engineOil, 15);
    }

    // Declared before the platform, which is constructed from its path; members are initialised in
    // declaration order.
    ScratchDirectory storage;
    HeadlessPlatform platform{storage.path()};
    // A fixed seed keeps the random part of a build the same from run to run.
    Random random{5};
    PlayerRecord record;
};

// The shop's "Horse Power" is the power a tractor as bought makes at full
// throttle (6000 rpm, the fastest the engine turns in a pull): its curve with
// its built-in parts, on a new tractor's fuel and oils.
TEST_F(Assembly, ShownHorsePowerIsThePowerAtFullThrottleAsBought) {
    for (const auto& t : catalogue().tractors()) {
        SCOPED_TRACE(t->name);
        selectNew(t->name);
        // Must come before build(), which reads the installed parts; without it the power of the
        // built-in parts would be missing from the sum.
        record.addBuiltins();
        Car car = build();
        car.rpm = 6000;
        // The catalogue's baseHP is the whole-number figure shown for this tractor, unlike
        // Car::baseHP, which is the horsepower of the class.
        EXPECT_EQ(t->baseHP, std::lround(car.getHP()));
    }
}

TEST_F(Assembly, NewTractorFromItsCatalogueRecord) {
    selectNew("Jane Deere");
    const TractorItem& jane = *catalogue().tractor("Jane Deere");
    const Car car = build();
    EXPECT_EQ(car.carClass, "Hot Farm");
    EXPECT_EQ(car.baseHP, 450);
    // Curves and bonuses are percentages of the class horsepower, so at 450 one percent is 4.5 hp.
    // The service bonus raises low, mid and high by the same amount.
    const double bonus = serviceBonusPercent() * 4.5;
    EXPECT_NEAR(car.powerCurve.low, jane.powerCurve.low * 4.5 + bonus, HP_SUM);
    EXPECT_NEAR(car.powerCurve.mid, jane.powerCurve.mid * 4.5 + bonus, HP_SUM);
    EXPECT_NEAR(car.powerCurve.high, jane.powerCurve.high * 4.5 + bonus, HP_SUM);
    EXPECT_EQ(car.maxRPM, jane.revLimiter * 1000);
    EXPECT_EQ(car.numberOfGears, jane.gears);
    // The car's ratios are keyed by gear number, the catalogue's list counts from 0: gear 1 is
    // entry 0. Reverse, key -1, shares that first ratio, and key 0 holds 5.
    EXPECT_EQ(car.gearRatios.at(1), jane.gearRatios[0]);
    EXPECT_EQ(car.gearRatios.at(0), 5);
    EXPECT_EQ(car.gearRatios.at(-1), jane.gearRatios[0]);
    EXPECT_EQ(car.mass, jane.mass);
    EXPECT_EQ(car.model, jane.model);
    EXPECT_EQ(car.meshName, jane.mesh);
    EXPECT_EQ(car.texture, jane.texture);
    EXPECT_TRUE(car.isPlayersCar);
    EXPECT_EQ(car.trackDistance, 300);
    // Drawn at random for each build, so only its range can be checked: 0.95 up to but not
    // including 1.05.
    EXPECT_GE(car.trackRandomness, 0.95);
    EXPECT_LT(car.trackRandomness, 1.05);
    EXPECT_EQ(car.emitters.size(), static_cast<std::size_t>(jane.exhaustPorts.value_or(2)));
    EXPECT_EQ(car.dirtEmitters.size(), 2u);
    EXPECT_FALSE(car.hasEnoughNos);
    EXPECT_EQ(car.boostTime, 0);
    // One unit of fuel and of each oil is used.
    EXPECT_EQ(serviceCount("Gas", "Diesel"), 9);
    EXPECT_EQ(serviceCount("Engine Oil", "Regular Oil"), 14);
    EXPECT_EQ(serviceCount("Gear Oil", "Regular Gear Oil"), 14);
}

TEST_F(Assembly, ExhaustFromTheRecord) {
    const TractorItem& tractor = *catalogue().tractor("Running Guilty");  // "Super Farm"
    selectNew("Running Guilty");
    const Car car = build();
    ASSERT_EQ(car.emitters.size(), static_cast<std::size_t>(*tractor.exhaustPorts));
    if (tractor.exhaustOffset) {
        EXPECT_EQ(car.exhaustOffset.z, tractor.exhaustOffset->z);
    }
    // The car keeps only handles; the emitter settings themselves are looked up in the platform.
    EXPECT_NEAR(platform.emitters().at(car.emitters[0]).settings.rate, 49.8, 1e-9);
}

TEST_F(Assembly, OilColourAtTheThresholds) {
    const ServiceItem& oil = *catalogue().findService("Engine Oil", "Regular Oil");
    ASSERT_TRUE(oil.oilLevels && oil.oilHPgain);
    struct Case {
        double level;
        double gainPercent;
    };
    // A threshold belongs to the better colour: exactly green still earns the green gain, one unit
    // less earns yellow. The last case starts from an empty tank of oil.
    const Case cases[] = {
        {oil.oilLevels->green, oil.oilHPgain->green},
        {oil.oilLevels->green - 1, oil.oilHPgain->yellow},
        {oil.oilLevels->yellow, oil.oilHPgain->yellow},
        {oil.oilLevels->yellow - 1, oil.oilHPgain->red},
        {0, oil.oilHPgain->red},
    };
    for (const Case& c : cases) {
        selectNew("Big Yeller");
        service()["Engine Oil"].set("Regular Oil", c.level);
        const Car car = build();
        // 30 is Big Yeller's own low figure in percent. The gain follows the level before the
        // build uses its unit, so a level exactly at green counts as green although the record
        // ends one below it.
        const double expected = (30 + fuelAndGearOilPercent() + c.gainPercent) * 4.5;
        EXPECT_NEAR(car.powerCurve.low, expected, HP_SUM) << c.level;
        // Starting from 0, the count goes to -1.
        EXPECT_EQ(serviceCount("Engine Oil", "Regular Oil"), c.level - 1);  // never clamped
    }
}

TEST_F(Assembly, OilWithoutABonusIsKeptFuelIsAlwaysBurnt) {
    // A new empty table replaces the whole category, so the regular oil is gone and cannot add its
    // bonus or be used instead.
    service().set("Engine Oil", Value::table());
    service()["Engine Oil"].set("Mystery Oil", 3);  // no catalogue bonus to apply
    service().set("Gas", Value::table());
    service()["Gas"].set("Mystery Fuel", 4);
    const Car car = build();
    EXPECT_EQ(serviceCount("Engine Oil", "Mystery Oil"), 3);
    EXPECT_EQ(serviceCount("Gas", "Mystery Fuel"), 3);
    const ServiceItem& gearOil = *catalogue().findService("Gear Oil", "Regular Gear Oil");
    // Only the gear oil still contributes: the unknown fuel and oil add nothing to Big Yeller's
    // mid figure of 60.
    EXPECT_NEAR(car.powerCurve.mid, (60 + oilHPgainAt(gearOil, 15)) * 4.5, HP_SUM);
}

TEST_F(Assembly, NitrousTankMustHoldMoreThanOneShot) {
    const PartItem& kit = *catalogue().findPart("Nitrous", "Nitrous Kit");
    const double shot = *kit.consumptionAmount;
    struct Case {
        std::optional<double> tank;
        bool enough;
    };
    // The comparison is strict: a tank holding exactly one shot is not enough, one unit more is.
    // The last case leaves the tank unset.
    const Case cases[] = {
        {shot, false}, {shot + 1, true}, {MAX_NITROUS, true}, {std::nullopt, false}};
    for (const Case& c : cases) {
        selectNew("Big Yeller");
        tractorRecord().set("Nitrous", "Nitrous Kit");
        // Nitrous is stored as a plain number directly under its category, not as a table of items
        // like fuel and oil.
        if (c.tank) service().set("Nitrous", *c.tank);
        const Car car = build();
        EXPECT_EQ(car.hasEnoughNos, c.enough) << c.tank.value_or(-1);
        EXPECT_EQ(car.boostTime, *kit.time);  // set whether or not the tank holds a shot
        EXPECT_EQ(car.boostHP, *kit.boostHP);
        EXPECT_EQ(car.boostConsumptionAmount, shot);
        EXPECT_EQ(car.boostAmount, 0);
    }
}

TEST_F(Assembly, CustomGearsReplaceTheForwardGearsOnly) {
    Value gears = Value::table();
    // Eight ratios for a tractor with six gears: gear 6 gets the sixth, 0.8, and the last two are
    // left unused.
    for (double ratio : {4.0, 3.0, 2.0, 1.5, 1.0, 0.8, 0.6, 0.5}) gears.append(ratio);
    tractorRecord().set("CustomGears", gears);
    const Car car = build();
    EXPECT_EQ(car.gearRatios.at(1), 4.0);
    EXPECT_EQ(car.gearRatios.at(6), 0.8);
    EXPECT_EQ(car.gearRatios.count(7), 0u);                      // only as many as the tractor has
    EXPECT_EQ(car.gearRatios.at(-1), DEFAULT_6_SPEED_GEARS[0]);  // reverse keeps catalogue first
    EXPECT_EQ(car.gearRatios.at(0), 5);
}

TEST_F(Assembly, MaxBoostIsTheLargestOfTheParts) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> parts;
        double maxBoost;
    };
    // The largest figure wins and the parts are not added up; 40 is the value when no part
    // supplies one.
    const Case cases[] = {
        {{{"Piping Kit", "Twin Piping Kit"}, {"Single", "BatMoWheel"}}, 50},
        {{{"Manifold", "Cast Manifold"}}, 40},  // no boost figure: the default stands
        {{{"Triple", "Triple Billet Turbos"}}, 80},
    };
    for (const Case& c : cases) {
        selectNew("Big Yeller");
        for (const auto& [category, part] : c.parts) tractorRecord().set(category, part);
        // Guards against a misspelt name. A build ignores parts it cannot find, so the case
        // expecting the default 40 would otherwise pass without testing its part.
        for (const auto& [category, part] : c.parts) {
            ASSERT_NE(catalogue().findPart(category, part), nullptr) << part;
        }
        EXPECT_EQ(build().maxBoost, c.maxBoost);
    }
}

TEST_F(Assembly, PartsAddToTheCurveAndTheTemperatureIsClamped) {
    tractorRecord().set("Cam", "Torque Cam");
    tractorRecord().set("Triple", "Triple Billet Turbos");
    tractorRecord().set("Injectors", "200 Over Injectors");
    tractorRecord().set("Twins", "Twin Billet Turbos");
    const PartItem& cam = *catalogue().findPart("Cam", "Torque Cam");
    const PartItem& triple = *catalogue().findPart("Triple", "Triple Billet Turbos");
    const PartItem& injectors = *catalogue().findPart("Injectors", "200 Over Injectors");
    const PartItem& twins = *catalogue().findPart("Twins", "Twin Billet Turbos");
    // Parts from different turbo categories count together; each adds its percentage to the curve
    // before the class horsepower is applied.
    const double added = cam.powerCurve->high + triple.powerCurve->high +
                         injectors.powerCurve->high + twins.powerCurve->high;
    const Car car = build();
    EXPECT_NEAR(car.powerCurve.high, (100 + serviceBonusPercent() + added) * 4.5, HP_SUM);
    const double egt =
        13 + triple.egt.value_or(0) + injectors.egt.value_or(0) + twins.egt.value_or(0);
    // Makes sure the unclamped sum, starting from 13, really passes the upper limit; otherwise the
    // next check would not show any clamping.
    ASSERT_GT(egt, 16);
    EXPECT_EQ(car.egt, 16);

    selectNew("Big Yeller");
    tractorRecord().set("Intercooler", "Water-to-Air Intercooler");
    tractorRecord().set("Water", "Water Injection");
    tractorRecord().set("Manifold", "No Such Manifold");  // not in the catalogue: ignored
    // With the intercooler and water injection the temperature ends at 12, below the 13 it starts
    // from.
    EXPECT_EQ(build().egt, 12);
}

// The tractor the drivetrain tests build by hand is the reference tractor of
// the catalogue as a new player gets it, so their figures are the pull's.
TEST_F(Assembly, TheHandBuiltTractorIsTheReferenceTractor) {
    selectNew(REFERENCE_TRACTOR);
    // The hand-built tractor carries no service bonus, so the curves can only agree while the
    // starting fuel and oils add up to zero. Checking it first separates a changed service figure
    // from a fault in the build.
    ASSERT_EQ(serviceBonusPercent(), 0);
    const Car built = build();
    const Car hand = testing::referenceTractor(platform);
    EXPECT_EQ(built.carClass, hand.carClass);
    EXPECT_EQ(built.baseHP, hand.baseHP);
    EXPECT_NEAR(built.powerCurve.low, hand.powerCurve.low, HP_SUM);
    EXPECT_NEAR(built.powerCurve.mid, hand.powerCurve.mid, HP_SUM);
    EXPECT_NEAR(built.powerCurve.high, hand.powerCurve.high, HP_SUM);
    EXPECT_EQ(built.maxRPM, hand.maxRPM);
    EXPECT_EQ(built.mass, hand.mass);
    EXPECT_EQ(built.numberOfGears, hand.numberOfGears);
    // Compares the whole map, so reverse, key 0 and the number of gears must match as well as the
    // forward ratios.
    EXPECT_EQ(built.gearRatios, hand.gearRatios);
    EXPECT_EQ(built.boost, hand.boost);
    EXPECT_EQ(built.egt, hand.egt);
}

}  // namespace
}  // namespace tg
