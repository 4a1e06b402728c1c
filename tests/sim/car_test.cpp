// The tractor record's power curve and units.

#include "sim/car.h"

#include <gtest/gtest.h>

namespace tg {
namespace {

// The worked values are quoted to two decimals.
constexpr double QUOTED_HP = 0.005;

TEST(CarPower, SteppedCurveOfTheWorkedExample) {
    Car car;
    car.powerCurve = {135, 270, 450};  // "Hot Farm" 450 hp at 30/60/100 percent
    car.maxRPM = 9000;
    struct Case {
        double rpm;
        double hp;
    };
    const Case cases[] = {{700, 5.25},    {1000, 69.74},  {1500, 73.49},  {2000, 142.45},
                          {3000, 157.45}, {3500, 279.87}, {4000, 289.87}, {6000, 329.87}};
    for (const Case& c : cases) {
        car.rpm = c.rpm;
        EXPECT_NEAR(car.getHP(), c.hp, QUOTED_HP) << c.rpm << " rpm";
    }
}

TEST(CarPower, NitrousAddsAtEveryEngineSpeed) {
    Car car;
    car.powerCurve = {135, 270, 450};
    car.maxRPM = 9000;
    for (double rpm : {0.0, 700.0, 4000.0}) {
        car.rpm = rpm;
        car.boostAmount = 0;
        const double plain = car.getHP();
        car.boostAmount = 100;
        EXPECT_DOUBLE_EQ(car.getHP(), plain + 100) << rpm;
    }
}

TEST(CarUnits, MilesPerHourUseTheGamesFactor) {
    EXPECT_EQ(Car::mphToFeetPerSecond(1), 1.46666);  // not 22/15
    EXPECT_EQ(Car::mphToFeetPerSecond(30), 30 * 1.46666);
}

}  // namespace
}  // namespace tg
