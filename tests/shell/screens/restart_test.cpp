#include "item_browser_fixture.h"

namespace tg {
namespace {

class RestartTest : public ItemBrowserTest {
protected:
    // A second run of the game over the same storage directory.
    void restart() {
        game->currentModule()->cleanUp();
        game.reset();
        platform.clearEvents();
        start();
    }
};

// What the shop and the garage change survives a restart: the tractor, the
// selection, the balance, a part in the blank-edged " Transmission " category
// and the tuned gears.
TEST_F(RestartTest, PurchasesInstallsAndGearsAreThereAfterARestart) {
    platform.setTextureSize(GEAR_KNOB_TEX, {64, 64});
    record().setMoney(1000);
    open(MODE_SHOP);
    buyTractor("Hot Farm", "Red Eye");
    openCategory("Transmission", " Transmission ");
    ASSERT_EQ(currentName(), "Heavy Duty Transmission");
    ASSERT_TRUE(tap("action"));
    ASSERT_TRUE(tap("action"));
    ASSERT_TRUE(tap("Adj. Trans"));
    ASSERT_TRUE(tap("action"));
    ASSERT_TRUE(tap("action"));
    const ScreenControlValues* knob = platform.screenControl("gearslider1");
    ASSERT_NE(knob, nullptr);
    const double y = (knob->drawTop + knob->drawBottom) / 2;
    platform.pointerDown(0, (knob->drawLeft + knob->drawRight) / 2, y);
    platform.pointerMove(0, 600, y);
    platform.pointerUp(0, 600, y);
    frame();
    const double money = record().money();
    EXPECT_EQ(money, 1000 - catalogue().tractor("Red Eye")->price - 150 - 250);

    restart();
    EXPECT_EQ(record().money(), money);
    EXPECT_EQ(record().selectedCar(), "Red Eye");
    EXPECT_EQ(record().installedPart("Red Eye", " Transmission "), "Heavy Duty Transmission");
    EXPECT_EQ(record().installedPart("Red Eye", "Adj. Trans"), "Adj. Trans");
    EXPECT_NEAR(record().carRecord("Red Eye")->get("CustomGears").get(2).asNumber(), 2.065, 1e-12);

    open(MODE_GARAGE);
    openCategory("Transmission", " Transmission ");
    EXPECT_EQ(garage().action().label, "Installed");
    ASSERT_TRUE(tap("Adj. Trans"));
    ASSERT_EQ(garage().gearPanel().sliders().size(), 6u);
    EXPECT_NEAR(garage().gearPanel().sliders()[1].value, 2.065, 1e-12);
}

}  // namespace
}  // namespace tg
