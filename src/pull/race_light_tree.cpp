// The pull screen's light tree: its lamps as the countdown runs, its fade
// and its drawing.

#include "pull/light_tree.h"
#include "pull/race.h"
#include "ui/layout.h"

namespace tg {

namespace {

struct TreeLamp {
    double dy;    // layout units below the tree's centre
    double size;  // layout units
};
inline constexpr TreeLamp TREE_LAMPS[TREE_LAMP_COUNT] = {
    {-112, 40}, {-58, 52}, {-4, 52}, {50, 52}, {108, 62}};
inline constexpr Size TREE_BODY{96, 300};

}  // namespace

double Race::shownTreeOpacity() const {
    const PullFeedback& fb = run_.feedback;
    return treeOpacity(run_.state, fb.secondsSinceGreen, bannerShown(fb));
}

void Race::renderLightTree() {
    const PullFeedback& fb = run_.feedback;
    const double opacity = shownTreeOpacity();
    if (opacity <= 0) return;
    Platform& platform = ctx_.platform;
    const double ui = uiScale(platform);
    // Mirrored with the gauges, so they never stand over it.
    const Point c =
        placeOnScreen(platform, ANCHOR_CENTRE, gaugePoint(TREE_PLACE, ctx_.settings.flippedGauges));
    platform.draw().drawQuad("race/TreeBody.png", c.x, c.y, TREE_BODY.width * ui,
                             TREE_BODY.height * ui, 0, opacity);
    for (int i = 0; i < TREE_LAMP_COUNT; ++i) {
        const bool lit = i < fb.treeLampsLit;
        const char* texture = "race/TreeLampOff.png";
        if (lit && i == 0) texture = "race/TreeStage.png";
        if (lit && i > 0 && i < TREE_GREEN_LAMP) texture = "race/TreeAmber.png";
        if (lit && i == TREE_GREEN_LAMP)
            texture = run_.result == RACE_RESULT_BAD_START ? "ui/controls/RedLight.png"
                                                           : "ui/controls/GreenLight.png";
        const double size = TREE_LAMPS[i].size * ui;
        platform.draw().drawQuad(texture, c.x, c.y + TREE_LAMPS[i].dy * ui, size, size, 0, opacity);
    }
}

}  // namespace tg
