// The pull screen's light tree: its lamps as the countdown runs, its fade
// and its drawing.

#include <algorithm>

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

void Race::updateLightTree() {
    PullFeedback& fb = run_.feedback;
    int lit = 0;
    if (run_.state == State::Counting)
        lit = treeLampsLit(run_.treeLightTimer);
    else if (run_.started() || run_.state == State::Postrace)
        lit = TREE_LAMP_COUNT;
    while (fb.treeLampsLit < lit) {
        ++fb.treeLampsLit;
        // The green rings higher than the ambers.
        const double rate = fb.treeLampsLit == TREE_LAMP_COUNT ? 1.5 : 1.0;
        ctx_.platform.audio().playSound(TREE_LAMP_SOUND, false, 1.0, rate);
    }
}

double Race::treeOpacity() const {
    // A banner over the track (an early stop) takes the tree's place.
    if (run_.feedback.bannerHeld || run_.feedback.bannerTimeLeft > 0) return 0;
    switch (run_.state) {
        case State::Prerace:
        case State::Counting:
            return 1;
        case State::Racing: {
            const double fading = run_.feedback.secondsSinceGreen - TREE_SHOWN_AFTER_GREEN;
            if (fading <= 0) return 1;
            return std::max(0.0, 1 - fading / TREE_FADE_SECONDS);
        }
        default:
            return 0;
    }
}

void Race::renderLightTree() {
    const PullFeedback& fb = run_.feedback;
    const double opacity = treeOpacity();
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
