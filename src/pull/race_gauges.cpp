// The pull screen's drawing in order (its layers), the nitrous button's icon
// and the three gauges.

#include <string>

#include "data/asset_registry.h"
#include "pull/gauges.h"
#include "pull/race.h"
#include "ui/layout.h"

namespace tg {

namespace {

inline constexpr const char* NEEDLE = "ui/controls/Needle2.png";
inline constexpr const char* RESULT_FONT = "result";
// Under the tree, over the track, while the pull is staged.
inline constexpr Point TRACK_NOTICE_PLACE{640, 735};

}  // namespace

// Later calls draw over earlier ones, so the order here is the layering. The helpers dereference
// run_.car without a check of their own and rely on this guard.
void Race::render() {
    if (run_.state == PullState::None || !run_.car) return;
    renderNitrousIcon();
    renderScene();
    // This light goes at the start, while renderLightTree stays on into the pull and fades by its
    // own opacity.
    if (run_.showTreeLight && !run_.started()) treeLight.render(ctx_.platform);
    renderLightTree();
    // The dials, slip sign and throttle cue leave together once the car is finished; a banner
    // still showing is drawn regardless.
    if (!run_.car->isFinished) {
        renderGauges();
        renderGhostDial();
        renderSlipIcon();
        renderThrottleCue();
    }
    renderBanner();
    // After the pull, renderResultBoard draws the notice itself at its place over the boards, so
    // it must not be drawn here as well.
    if (run_.state == PullState::Racing) renderNotice(false);
    if (run_.state == PullState::Postrace) renderResultBoard();
    renderTrackNotice();
}

void Race::renderTrackNotice() {
    const bool staged = run_.state == PullState::Prerace || run_.state == PullState::Counting;
    // The notice stays empty for an unranked pull without a ghost, and then nothing is drawn.
    if (!staged || run_.trackNotice.empty()) return;
    Platform& platform = ctx_.platform;
    const Point at =
        placeOnScreen(platform, Point{LAYOUT_WIDTH / 2, LAYOUT_HEIGHT}, TRACK_NOTICE_PLACE);
    platform.draw().drawText("boardSmall", run_.trackNotice, at.x, at.y, true);
}

void Race::renderNitrousIcon() {
    if (run_.car->boostTime <= 0) return;
    Platform& platform = ctx_.platform;
    const double ui = uiScale(platform);
    const Size size =
        ctx_.textures.getTextureDimensions("ui/controls/Nitrous.png").value_or(Size{});
    const double fullW = size.width * ui;
    const double fullH = size.height * ui;
    // The place is worked out from the full size but the icon is drawn at three quarters of it:
    // with ui 1 and a width of 80, the centre is 50 from the right edge, the icon 60 wide and its
    // gap 20.
    platform.draw().drawQuad("ui/controls/Nitrous.png",
                             platform.host().viewportWidth() - (fullW / 2 + 10 * ui),
                             fullH / 2 + 650 * ui, fullW * 0.75, fullH * 0.75, 0);
}

void Race::renderGauges() {
    Platform& platform = ctx_.platform;
    const bool flipped = ctx_.settings.flippedGauges;
    const Point anchor = gaugePoint(GAUGE_ANCHOR, flipped);
    // Face and needle share one centre and size, so the needle's quad turns about the dial's
    // middle at either dial size. Flipping moves the dial across but leaves its face and angle
    // unmirrored.
    auto gauge = [&](const std::string& face, double layoutX, double layoutY, double size,
                     double angle) {
        const Rect r =
            placeRect(platform, anchor, {gaugeX(layoutX, flipped), layoutY}, Size{size, size});
        const double cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        platform.draw().drawQuad(face, cx, cy, r.width(), r.height(), 0);
        platform.draw().drawQuad(NEEDLE, cx, cy, r.width(), r.height(), angle);
    };
    gauge(rpmGaugeFace(run_.car->carClass), 960, 145, 280, rpmNeedleAngle(run_.car->rpm));
    gauge("ui/controls/BoostGauge.png", 750, 70, 140, boostNeedleAngle(run_.car->boost));
    // The needle follows shownEgt, which also takes the countdown, rather than the car's raw
    // temperature.
    gauge("ui/controls/EGTgauge.png", 1055, 355, 140,
          egtNeedleAngle(
              shownEgt(run_.car->egt, run_.state == PullState::Counting, run_.countdown.seconds)));
    const Point word = placeOnScreen(platform, gaugePoint(RESULT_WORD_ANCHOR, flipped),
                                     gaugePoint(RESULT_WORD_PLACE, flipped));
    platform.draw().drawText(RESULT_FONT, "result", word.x, word.y, true);
}

}  // namespace tg
