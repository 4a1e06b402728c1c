#include <cmath>

#include "item_browser_fixture.h"
#include "screens/gear_math.h"

namespace tg {
namespace {

// Red Eye (6 gears) and Cherrie Pie (5 gears) owned, Red Eye selected.
class GearPanelTest : public ItemBrowserTest {
protected:
    GearPanelTest() {
        // The knob art is sized from the loaded file, as in the asset pack.
        platform.setTextureSize(GEAR_KNOB_TEX, {64, 64});
        PlayerRecord& r = record();
        r.setMoney(1000);
        for (const char* name : {"Red Eye", "Cherrie Pie"}) {
            r.cars().set(name, defaultVehicleSave());
            r.addCarPartsBin(name);
        }
        r.setSelectedCar("Red Eye");
    }

    // In the shop: "Transmission", "Adj. Trans", buy, "Install!". In the
    // garage the transmission is owned already: "Install".
    void installAdjTrans(Mode mode = MODE_SHOP) {
        if (mode == MODE_GARAGE) {
            record().root["Parts"][record().selectedCar()]["Adj. Trans"].set("Adj. Trans",
                                                                             "Adj. Trans");
        }
        open(mode);
        openCategory("Transmission", "Adj. Trans");
        ASSERT_EQ(currentName(), "Adj. Trans");
        if (mode == MODE_SHOP) {
            ASSERT_EQ(current().action().label, "Buy");
            ASSERT_TRUE(tap("action"));
            EXPECT_FALSE(current().gearPanel().shown());  // owned, not yet installed
        }
        ASSERT_TRUE(tap("action"));
        ASSERT_EQ(record().installedPart(record().selectedCar(), "Adj. Trans"), "Adj. Trans");
    }

    std::vector<double> customGears() {
        std::vector<double> out;
        const Value& gears = record().getActiveCarUpgrades()->get("CustomGears");
        for (std::size_t i = 1; i <= gears.length(); ++i)
            out.push_back(gears.get(static_cast<int>(i)).asNumber());
        return out;
    }

    // Drags a knob with one finger to x pixels and lets go there.
    void drag(const std::string& knob, double x) {
        const ScreenControlValues* c = platform.screenControl(knob);
        ASSERT_NE(c, nullptr) << knob;
        const double cx = (c->drawLeft + c->drawRight) / 2;
        const double cy = (c->drawTop + c->drawBottom) / 2;
        platform.pointerDown(0, cx, cy);
        platform.pointerMove(0, x, cy);
        platform.pointerUp(0, x, cy);
        frame();
    }

    double knobCentreX(const std::string& knob) {
        const ScreenControlValues* c = platform.screenControl(knob);
        return c ? (c->drawLeft + c->drawRight) / 2 : -1;
    }
};

TEST_F(GearPanelTest, InstallingGivesTheDefaultRatiosAndOnePanelKnobPerGear) {
    installAdjTrans();
    EXPECT_EQ(customGears(), (std::vector<double>{3.266, 2.13, 1.517, 1.147, 0.921, 0.738}));
    EXPECT_EQ(shop().gearPanel().sliders().size(), 6u);
    EXPECT_EQ(platform.screenControl("previous"), nullptr);  // the panel replaces the arrows
    for (int n = 0; n < 6; ++n) {
        const std::string knob = "gearslider" + std::to_string(n);
        ASSERT_NE(platform.screenControl(knob), nullptr);
        EXPECT_NEAR(knobCentreX(knob), knobXForRatio(n, customGears()[static_cast<std::size_t>(n)]),
                    1e-9);
        EXPECT_DOUBLE_EQ(
            (platform.screenControl(knob)->drawTop + platform.screenControl(knob)->drawBottom) / 2,
            GEAR_BAR_FIRST_Y + GEAR_BAR_STEP_Y * n);
    }
    frame();
    EXPECT_NE(platform.findText("2.130"), nullptr);
    EXPECT_NE(platform.findText("6"), nullptr);
}

TEST_F(GearPanelTest, KnobEndsAndMiddleSetTheRatio) {
    installAdjTrans();
    struct Case {
        int gear;
        double x;  // pixels on a 1280 wide viewport
        double ratio;
        double knobX;
        const char* shown;
    } cases[] = {
        {0, 10, 2.80, 390, "2.800"},     // past the left end
        {0, 1200, 3.467, 810, "3.467"},  // past the right end
        {1, 600, 2.065, 600, "2.065"},   // the middle of gear 2
        {5, 390, 0.40, 390, "0.400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        drag("gearslider" + std::to_string(c.gear), c.x);
        EXPECT_NEAR(customGears()[static_cast<std::size_t>(c.gear)], c.ratio, 1e-12);
        EXPECT_NEAR(shop().gearPanel().sliders()[static_cast<std::size_t>(c.gear)].value, c.ratio,
                    1e-12);
        EXPECT_NEAR(knobCentreX("gearslider" + std::to_string(c.gear)), c.knobX, 1e-9);
        EXPECT_NE(platform.findText(c.shown), nullptr);
        // Releasing a knob is no category choice: the panel stays.
        EXPECT_EQ(shop().categorySelection(), "Adj. Trans");
        EXPECT_EQ(shop().gearPanel().sliders().size(), 6u);
    }
}

TEST_F(GearPanelTest, KnobFollowsTheViewportWidth) {
    installAdjTrans();
    platform.setViewport(2560, 1536);
    drag("gearslider1", 1200);  // layout x 600
    EXPECT_NEAR(customGears()[1], 2.065, 1e-12);
}

TEST_F(GearPanelTest, InstallingAgainRestoresTheDefaults) {
    installAdjTrans();
    drag("gearslider0", 10);
    drag("gearslider3", 1200);
    ASSERT_NE(customGears()[0], 3.266);
    // The transmission comes out (as another part would replace it) and back in.
    record().getActiveCarUpgrades()->erase("Adj. Trans");
    record().root["Parts"]["Red Eye"]["Adj. Trans"].set("Adj. Trans", "Adj. Trans");
    open(MODE_GARAGE);
    openCategory("Transmission", "Adj. Trans");
    EXPECT_FALSE(garage().gearPanel().shown());  // not installed: no panel
    ASSERT_EQ(garage().action().label, "Install");
    ASSERT_TRUE(tap("action"));
    EXPECT_EQ(customGears(), (std::vector<double>{3.266, 2.13, 1.517, 1.147, 0.921, 0.738}));
    EXPECT_NEAR(knobCentreX("gearslider0"), knobXForRatio(0, 3.266), 1e-9);
    EXPECT_NEAR(knobCentreX("gearslider3"), knobXForRatio(3, 1.147), 1e-9);
}

TEST_F(GearPanelTest, FiveGearTractorAndAMissingGearList) {
    record().setSelectedCar("Cherrie Pie");  // 5 gears
    installAdjTrans(MODE_GARAGE);
    EXPECT_EQ(customGears(), (std::vector<double>{3.230, 2.105, 1.458, 1.107, 0.848}));
    EXPECT_EQ(garage().gearPanel().sliders().size(), 5u);
    EXPECT_EQ(platform.screenControl("gearslider5"), nullptr);

    // Opening the panel for a tractor whose record lost its list gives the defaults.
    record().getActiveCarUpgrades()->erase("CustomGears");
    ASSERT_TRUE(tap("back"));
    openCategory("Transmission", "Converter");
    EXPECT_FALSE(garage().gearPanel().shown());
    EXPECT_EQ(platform.screenControl("gearslider0"), nullptr);
    ASSERT_TRUE(tap("Adj. Trans"));
    EXPECT_TRUE(garage().gearPanel().shown());
    EXPECT_EQ(customGears().size(), 5u);
}

TEST_F(GearPanelTest, PanelGoesWhenTheScreenIsLeftAndDragsAreSavedThen) {
    installAdjTrans();
    drag("gearslider2", 10);
    platform.clearEvents();
    open(MODE_GARAGE);  // the shop cleans up, which saves
    EXPECT_FALSE(shop().gearPanel().shown());
    EXPECT_NE(std::find(platform.events().begin(), platform.events().end(), "save"),
              platform.events().end());
    PlayerRecord reloaded;
    reloaded.load(platform);
    const Value& gears = reloaded.carRecord("Red Eye")->get("CustomGears");
    EXPECT_NEAR(gears.get(3).asNumber(), 1.10, 1e-12);
}

// The ratios as one step of the career: when a knob is let go, or the
// panel closes on a knob never let go, with the whole list; never twice for
// the same list.
TEST_F(GearPanelTest, ALetGoKnobIsOneStepOfTheCareer) {
    auto gearSteps = [&] {
        std::vector<std::string> out;
        for (const std::string& e : platform.events())
            if (e.rfind("host careerAction {\"kind\":\"gears\"", 0) == 0) out.push_back(e);
        return out;
    };
    installAdjTrans();
    platform.clearEvents();
    drag("gearslider0", 10);
    drag("gearslider5", 390);
    std::vector<std::string> sent = gearSteps();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1],
              "host careerAction {\"kind\":\"gears\",\"gears\":[2.8,2.13,1.517,1.147,0.921,0.4]}");
    // The same knob let go where it is changes nothing: no step.
    drag("gearslider5", 390);
    EXPECT_EQ(gearSteps().size(), 2u);
    // A knob moved and the screen left before it is let go.
    const ScreenControlValues* c = platform.screenControl("gearslider1");
    ASSERT_NE(c, nullptr);
    const double cy = (c->drawTop + c->drawBottom) / 2;
    platform.pointerDown(0, (c->drawLeft + c->drawRight) / 2, cy);
    platform.pointerMove(0, 1200, cy);
    open(MODE_GARAGE);
    sent = gearSteps();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_NE(sent[2].find("[2.8,2.43,"), std::string::npos) << sent[2];
}

}  // namespace
}  // namespace tg
