// The pull's feedback around the physics: it reads the tractor and the
// sliders after each update and plays, shows and sprays; it never writes
// anything the tractor or the judging reads.

#include "pull/pull_feedback.h"

#include <algorithm>
#include <cmath>

#include "base/number_text.h"
#include "data/player_record.h"
#include "pull/light_tree.h"
#include "pull/race.h"
#include "pull/result_board.h"
#include "ui/layout.h"

namespace tg {

namespace {

// The cue sits over the upper part of the throttle slider, where the knob
// must go; the slip sign beside the track, left of the temperature dial.
inline constexpr Point THROTTLE_CUE_PLACE{230, 300};
inline constexpr Size THROTTLE_CUE_SIZE{240, 150};
inline constexpr Point SLIP_ICON_PLACE{860, 380};
inline constexpr double SLIP_ICON_SIZE = 130;
inline constexpr Point BANNER_PLACE{640, 235};
inline constexpr Size BANNER_SIZE{440, 118};

// The heavier dirt: big clods thrown back and up off each rear wheel.
EmitterSettings sprayEmitter() {
    EmitterSettings s;
    s.texture = "race/DirtParticle1.png";
    s.rate = 0;
    s.lifetimeMin = 0.8;
    s.lifetimeMax = 1.4;
    s.coneSpread = 0.35;
    s.scale = 3.5;
    s.alphaChangeMin = -0.7;
    s.alphaChangeMax = -0.5;
    s.gravity = -300;
    s.speedMin = 50;
    s.speedMax = 80;
    s.direction = {0, -0.6, 0.8};
    return s;
}

}  // namespace

void Race::updateFeedback(double delta) {
    if (!run_.car) return;
    if (run_.state == State::Racing) run_.feedback.secondsSinceGreen += delta;
    updateLightTree();
    updateThrottleCue(delta);
    updateSlip();
    updateMilestones(delta);
    updateBackfire();
}

void Race::updateThrottleCue(double delta) {
    PullFeedback& fb = run_.feedback;
    const bool staging = run_.state == State::Prerace || run_.state == State::Counting;
    const double target = staging && run_.throttleValue < THROTTLE_HELD_UP ? 1 : 0;
    const double step = THROTTLE_CUE_FADE_PER_SECOND * delta;
    if (fb.throttleCueOpacity < target)
        fb.throttleCueOpacity = std::min(target, fb.throttleCueOpacity + step);
    else
        fb.throttleCueOpacity = std::max(target, fb.throttleCueOpacity - step);
}

void Race::updateSlip() {
    Platform& platform = ctx_.platform;
    PullFeedback& fb = run_.feedback;
    const Car& car = *run_.car;
    const bool slip = run_.state == State::Racing && !car.isFinished && car.isSlipping;
    if (slip && !fb.slipping) fb.slipSound = platform.playSound(TIRE_SPIN_SOUND, true, 0.8, 1.0);
    if (!slip && fb.slipping && fb.slipSound != -1) {
        platform.stopSound(fb.slipSound);
        fb.slipSound = -1;
    }
    fb.slipping = slip;
    // The squeal climbs with the engine spinning the wheels.
    if (slip && fb.slipSound != -1)
        platform.setSoundRate(fb.slipSound, 0.8 + 0.4 * std::min(1.0, car.rpm / 6000));

    if (fb.spray.empty()) {
        for (int i = 0; i < 2; ++i) {
            const EmitterId id = platform.addEmitter(sprayEmitter());
            platform.startEmitter(id);
            fb.spray.push_back(id);
        }
    }
    const double y = car.distance * trackDistanceScale;
    for (std::size_t i = 0; i < fb.spray.size(); ++i) {
        const double k = static_cast<double>(i);
        // The rear wheels, where the tractor's own dirt comes from.
        platform.setEmitterPosition(fb.spray[i], {-0.5 + 9 * k + car.x, y - 11.5, 0.5});
        platform.setEmitterRate(fb.spray[i], slip ? SLIP_SPRAY_RATE : 0);
    }
}

void Race::updateMilestones(double delta) {
    Platform& platform = ctx_.platform;
    PullFeedback& fb = run_.feedback;
    const Car& car = *run_.car;
    if (run_.state == State::Racing) {
        if (!fb.fullPull && car.distance >= trackDistance) {
            fb.fullPull = true;
            platform.playSound(FULL_PULL_SOUND);
            fb.bannerTitle = "FULL PULL";
            fb.bannerText.clear();
            fb.bannerTimeLeft = FULL_PULL_BANNER_SECONDS;
        }
        // The dead stop: the horn, and the distance held up until the
        // judging, instead of seconds of nothing.
        if (!fb.stopMarked && car.tireStopPlayed) {
            fb.stopMarked = true;
            platform.playSound(STOP_HORN_SOUND);
            fb.bannerTitle = fb.fullPull ? "FULL PULL" : "STOP";
            fb.bannerText = formatPullResult(car.maxDistance, car.stopSeconds);
            fb.bannerHeld = true;
        }
    } else if (run_.state == State::Replay || run_.state == State::Postrace) {
        fb.bannerHeld = false;
        fb.bannerTimeLeft = 0;
    }
    if (!fb.bannerHeld) fb.bannerTimeLeft = std::max(0.0, fb.bannerTimeLeft - delta);
}

void Race::updateBackfire() {
    PullFeedback& fb = run_.feedback;
    const Car& car = *run_.car;
    const bool running =
        (run_.state == State::Counting || run_.state == State::Racing) && !car.isFinished;
    if (run_.throttleValue >= BACKFIRE_FROM) {
        fb.throttleHeldHigh = true;
    } else if (run_.throttleValue <= BACKFIRE_TO && fb.throttleHeldHigh) {
        fb.throttleHeldHigh = false;
        if (running && car.rpm >= BACKFIRE_RPM) ctx_.platform.playSound(BACKFIRE_SOUND);
    }
}

void Race::recordTrace() {
    const Car& car = *run_.car;
    run_.trace.points.push_back(
        {car.distance, car.rpm, car.speed, run_.throttleValue, run_.clutchValue});
}

void Race::pullJudged() {
    PullFeedback& fb = run_.feedback;
    const Car& car = *run_.car;
    // A pull that never got going has had no dead stop: the horn marks its end.
    if (!fb.stopMarked) {
        fb.stopMarked = true;
        ctx_.platform.playSound(STOP_HORN_SOUND);
    }
    run_.trace.slipDistance = car.slipDistance;
    run_.trace.maxDistance = car.maxDistance;
    const std::string key = eventKey();
    auto best = bestTraces.find(key);
    if (best != bestTraces.end()) run_.bestTrace = best->second;
    if (run_.result == RACE_RESULT_BAD_START) return;
    if (best == bestTraces.end() || car.maxDistance > best->second.maxDistance)
        bestTraces[key] = run_.trace;
}

const PullTrace* Race::chartSecondTrace() const {
    // Against a ghost the chart sets the two pulls side by side.
    if (run_.ghost) return &run_.ghostTrace;
    return run_.bestTrace ? &*run_.bestTrace : nullptr;
}

std::string Race::eventKey() const {
    // Every tractor has its own best: another's says nothing about this one.
    const std::string tractor = selectedTractorName() + "|";
    if (ctx_.controller.pullEntry().quick) return tractor + "quick";
    const Value& raceClass = ctx_.record.root.get("currentRaceClass");
    const Value& number = ctx_.record.root.get("currentRaceLevel");
    return tractor + (raceClass.isString() ? raceClass.asString() : std::string()) + "/" +
           (number.isNumber() ? formatNumber(number.asNumber()) : std::string());
}

void Race::stopFeedback() {
    Platform& platform = ctx_.platform;
    PullFeedback& fb = run_.feedback;
    if (fb.slipSound != -1) platform.stopSound(fb.slipSound);
    fb.slipSound = -1;
    for (EmitterId id : fb.spray) platform.removeEmitter(id);
    fb.spray.clear();
}

void Race::addFeedback(PullSnapshot& s) const {
    const PullFeedback& fb = run_.feedback;
    s.treeLamps = fb.treeLampsLit;
    s.treeShown = treeOpacity() > 0;
    s.throttleCue = fb.throttleCueOpacity;
    s.slipping = fb.slipping;
    s.fullPull = fb.fullPull;
    if (fb.bannerHeld || fb.bannerTimeLeft > 0) s.banner = fb.bannerTitle;
    if (run_.state == State::Postrace && run_.car) {
        const ResultBoardText text = resultBoardText(run_.result, run_.car->maxDistance,
                                                     ctx_.controller.pullEntry().goalDistance,
                                                     run_.award, run_.car->stopSeconds);
        s.boardGoal = text.goal;
        s.boardDistance = text.distance;
        s.boardVerdict = text.verdict;
        s.boardAward = text.award;
        const PullChart chart = buildPullChart(run_.trace, chartSecondTrace(),
                                               ctx_.controller.pullEntry().goalDistance);
        s.chartPoints = static_cast<int>(chart.rpm.size());
        s.chartHasBest = !chart.bestSpeed.empty();
    }
}

// --- drawing -------------------------------------------------------------------------

void Race::renderThrottleCue() {
    const double opacity = run_.feedback.throttleCueOpacity;
    if (opacity <= 0) return;
    Platform& platform = ctx_.platform;
    const bool flipped = ctx_.settings.flippedGauges;
    const Rect r = placeRect(platform, gaugePoint(THROTTLE_ANCHOR, flipped),
                             gaugePoint(THROTTLE_CUE_PLACE, flipped), THROTTLE_CUE_SIZE);
    platform.drawQuad(THROTTLE_CUE, (r.left + r.right) / 2, (r.top + r.bottom) / 2, r.width(),
                      r.height(), 0, opacity);
}

void Race::renderSlipIcon() {
    const PullFeedback& fb = run_.feedback;
    if (!fb.slipping) return;
    Platform& platform = ctx_.platform;
    const bool flipped = ctx_.settings.flippedGauges;
    const Rect r =
        placeRect(platform, gaugePoint(GAUGE_ANCHOR, flipped), gaugePoint(SLIP_ICON_PLACE, flipped),
                  Size{SLIP_ICON_SIZE, SLIP_ICON_SIZE});
    // A quick throb so it catches the eye beside the steady dials.
    const double throb = 0.88 + 0.12 * std::sin(fb.secondsSinceGreen * 12);
    platform.drawQuad("ui/controls/SlipIcon.png", (r.left + r.right) / 2, (r.top + r.bottom) / 2,
                      r.width(), r.height(), 0, throb);
}

void Race::renderBanner() {
    const PullFeedback& fb = run_.feedback;
    if (fb.bannerTitle.empty() || (!fb.bannerHeld && fb.bannerTimeLeft <= 0)) return;
    Platform& platform = ctx_.platform;
    const double opacity =
        fb.bannerHeld ? 1.0 : std::min(1.0, fb.bannerTimeLeft / BANNER_FADE_SECONDS);
    const Rect r = placeRect(platform, BOARD_ANCHOR, BANNER_PLACE, BANNER_SIZE);
    const double cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    platform.drawQuad("race/Banner.png", cx, cy, r.width(), r.height(), 0, opacity);
    // Text cannot fade: it goes with the last of the plate.
    if (opacity < 0.3) return;
    const double ui = uiScale(platform);
    if (fb.bannerText.empty()) {
        platform.drawText("banner", fb.bannerTitle, cx, cy, true);
    } else {
        platform.drawText("banner", fb.bannerTitle, cx, cy - 20 * ui, true);
        platform.drawText("bannerText", fb.bannerText, cx, cy + 32 * ui, true);
    }
}

}  // namespace tg
