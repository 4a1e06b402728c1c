/*
 * Checks how a set of on-screen controls finds the one under a point and passes pointer events to
 * a listener. The fixture fills a set with five rectangles and logs the listener's calls as text,
 * so tests drive pointers by id and compare the whole log, order included. A pointer is tied to a
 * control at its down event; its moves and its up then go to that control, until the up, or until
 * the control is removed or made non-interactive.
 */
#include "common/screen_control_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tg {
namespace {

// One shared list for the three callbacks lets a single comparison catch a wrong order or an extra
// call as well as wrong values.
struct Heard : ScreenControlListener {
    std::vector<std::string> events;
    void screenControlPointerDown(const std::string& n, double x, double y) override {
        // The casts cut off fractions, so 100.5 would be logged as 100; the event tests keep to
        // whole coordinates.
        events.push_back("down " + n + " " + std::to_string(int(x)) + " " + std::to_string(int(y)));
    }
    void screenControlPointerMove(const std::string& n, double x, double y) override {
        events.push_back("move " + n + " " + std::to_string(int(x)) + " " + std::to_string(int(y)));
    }
    void screenControlPointerUp(const std::string& n, double x, double y) override {
        events.push_back("up " + n + " " + std::to_string(int(x)) + " " + std::to_string(int(y)));
    }
};

// Draw and touch rectangles are the same here, so a point on the picture is also a point in the
// touch area.
ScreenControlValues control(const std::string& name, double left, double top, double right,
                            double bottom, bool interactive = true) {
    ScreenControlValues v;
    v.name = name;
    v.texture = name + ".png";
    v.drawLeft = v.touchLeft = left;
    v.drawTop = v.touchTop = top;
    v.drawRight = v.touchRight = right;
    v.drawBottom = v.touchBottom = bottom;
    v.interactive = interactive;
    return v;
}

class ScreenControlSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        set.setListener(&heard);
        set.add(control("throttle", 0, 0, 100, 400));
        set.add(control("clutch", 1000, 0, 1100, 400));
        set.add(control("label", 500, 500, 600, 600, false));
        set.add(control("under", 200, 200, 300, 300));
        // Shares the square from 250 to 300 with "under" and is added after it, which puts it on
        // top: (260, 260) hits "over", while (220, 220) lies in "under" alone.
        set.add(control("over", 250, 250, 350, 350));
    }
    ScreenControlSet set;
    Heard heard;
};

TEST_F(ScreenControlSetTest, HitTestPicksTheTopmostInteractiveControl) {
    struct Case {
        double x, y;
        const char* expected;  // nullptr: nothing
    };
    const Case cases[] = {
        {50, 200, "throttle"}, {0, 0, "throttle"},  {100, 400, "throttle"},  // edges inside
        {100.5, 200, nullptr}, {550, 550, nullptr},  // non-interactive ignored
        {220, 220, "under"},   {260, 260, "over"},  {340, 340, "over"},     {-1, 10, nullptr},
    };
    for (const Case& c : cases) {
        const ScreenControlValues* hit = set.hitTest(c.x, c.y);
        if (c.expected == nullptr) {
            EXPECT_EQ(hit, nullptr) << c.x << "," << c.y;
        } else {
            // Must be fatal, since the next check dereferences the hit.
            ASSERT_NE(hit, nullptr) << c.x << "," << c.y;
            EXPECT_EQ(hit->name, c.expected) << c.x << "," << c.y;
        }
    }
}

TEST_F(ScreenControlSetTest, CapturedPointerKeepsReportingToItsControlOffIt) {
    set.pointerDown(0, 50, 300);
    set.pointerMove(0, 600, 700);   // far off the throttle, over nothing
    set.pointerMove(0, 1050, 100);  // over the clutch: still the throttle's
    set.pointerUp(0, 1050, 100);
    set.pointerMove(0, 50, 50);  // released: reports nothing any more
    EXPECT_EQ(heard.events,
              (std::vector<std::string>{"down throttle 50 300", "move throttle 600 700",
                                        "move throttle 1050 100", "up throttle 1050 100"}));
    // The tie itself is gone after the up, not just the reports.
    EXPECT_FALSE(set.capturedBy(0));
}

TEST_F(ScreenControlSetTest, SeveralPointersHoldTheirOwnControls) {
    set.pointerDown(0, 50, 300);
    set.pointerDown(1, 1050, 300);
    set.pointerMove(1, 1050, 100);
    set.pointerMove(0, 50, 100);
    // Pointer 0 lets go while pointer 1 is still held; the later move and up of pointer 1 must
    // still reach the clutch.
    set.pointerUp(0, 50, 100);
    set.pointerMove(1, 1050, 50);
    set.pointerUp(1, 1050, 50);
    EXPECT_EQ(heard.events, (std::vector<std::string>{
                                "down throttle 50 300", "down clutch 1050 300",
                                "move clutch 1050 100", "move throttle 50 100",
                                "up throttle 50 100", "move clutch 1050 50", "up clutch 1050 50"}));
}

TEST_F(ScreenControlSetTest, PointerThatWentDownOnNothingReportsNothing) {
    set.pointerDown(0, 700, 700);
    set.pointerMove(0, 50, 50);  // slides onto the throttle
    set.pointerUp(0, 50, 50);
    set.pointerDown(2, 550, 550);  // on the non-interactive label
    set.pointerUp(2, 550, 550);
    EXPECT_TRUE(heard.events.empty());
}

TEST_F(ScreenControlSetTest, RemovedOrDisabledControlStopsReporting) {
    set.pointerDown(0, 50, 300);
    // Removal ends the capture silently: the log gets no up for the throttle.
    set.remove("throttle");
    set.pointerMove(0, 60, 300);
    set.pointerUp(0, 60, 300);

    set.pointerDown(1, 1050, 300);
    // Takes a copy, so the stored control stays interactive until update puts the changed values
    // in.
    ScreenControlValues off = *set.find("clutch");
    off.interactive = false;  // a control showing its pressed look
    EXPECT_TRUE(set.update(off));
    set.pointerUp(1, 1050, 300);
    EXPECT_EQ(heard.events,
              (std::vector<std::string>{"down throttle 50 300", "down clutch 1050 300"}));
}

TEST_F(ScreenControlSetTest, AddReplacesSameNameAndUpdateNeedsAnExistingName) {
    set.add(control("under", 900, 900, 950, 950));
    EXPECT_EQ(set.controls().size(), 5u);
    // Adding under a used name swaps the values, 200 becoming 900, and the count stays at five.
    EXPECT_EQ(set.find("under")->touchLeft, 900);
    EXPECT_FALSE(set.update(control("ghost", 0, 0, 10, 10)));
    EXPECT_EQ(set.find("ghost"), nullptr);
    set.removeAll();
    EXPECT_TRUE(set.controls().empty());
}

}  // namespace
}  // namespace tg
