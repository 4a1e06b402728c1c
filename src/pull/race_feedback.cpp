// The pull screen's feedback around the physics: it reads the tractor and
// the sliders after each update, advances the feedback's rules and plays,
// shows and sprays what they call for; it never writes anything the tractor
// or the judging reads.

#include <algorithm>
#include <cmath>
#include <iterator>

#include "base/number_text.h"
#include "data/player_record.h"
#include "pull/light_tree.h"
#include "pull/race.h"
#include "pull/result_board.h"
#include "ui/layout.h"
#include "ui/text_wrap.h"

namespace tg {

namespace {

// The cue stands beside the upper part of the throttle slider, where the
// knob must go, clear of the knob and of the light tree.
inline constexpr Point THROTTLE_CUE_PLACE{268, 300};
inline constexpr Size THROTTLE_CUE_SIZE{220, 150};
// The words beside the cue's arrow: their middle across, the line's height.
inline constexpr double THROTTLE_CUE_TEXT_X = 0.6;  // of the plate's width
inline constexpr double THROTTLE_CUE_LINE = 30;     // layout units
// The notice of a bogged launch: over the track below the tractor, between
// the throttle and the distance dial; on the result board, over the boards.
// Both grow upwards from their foot with the lines they need.
inline constexpr Point NOTICE_PULL_FOOT{640, 712};
inline constexpr double NOTICE_PULL_WIDTH = 600;
inline constexpr Point NOTICE_BOARD_FOOT{640, 152};
inline constexpr double NOTICE_BOARD_WIDTH = 900;
inline constexpr double NOTICE_LINE = 32;    // layout units
inline constexpr double NOTICE_MARGIN = 18;  // layout units about the lines
// The slip sign below the temperature dial: clear of the banners over the
// track on every screen, a 4:3 one too.
inline constexpr Point SLIP_ICON_PLACE{1050, 505};
inline constexpr double SLIP_ICON_SIZE = 130;
// Left of the middle (mirrored with the gauges), clear of the engine's dial.
inline constexpr Point BANNER_PLACE{580, 235};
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

FeedbackReading Race::feedbackReading() const {
    const Car& car = *run_.car;
    FeedbackReading r;
    r.state = run_.state;
    r.countdownSeconds = run_.countdown.seconds;
    r.throttle = run_.throttleValue;
    r.trackFeet = trackDistance;
    r.launchKnown = run_.trace.launchRpm.has_value();
    r.gear = car.gear;
    r.rpm = car.rpm;
    r.speed = car.speed;
    r.distance = car.distance;
    r.maxDistance = car.maxDistance;
    r.stopSeconds = car.stopSeconds;
    r.finished = car.isFinished;
    r.slipping = car.isSlipping;
    r.stopped = car.tireStopPlayed;
    return r;
}

void Race::updateFeedback(double delta) {
    if (!run_.car) return;
    // The launch on the chart: the countdown from the stage lamp on.
    if (run_.state == PullState::Counting) recordTrace();
    PullFeedback& fb = run_.feedback;
    const FeedbackCues cues = advanceFeedback(fb, feedbackReading(), delta);
    Platform& platform = ctx_.platform;
    if (cues.launchRpm) {
        run_.trace.launchRpm = cues.launchRpm;
        if (fb.bogged)
            platform.host().log("The launch bogged down: the drive engaged at " +
                                formatNumber(std::round(*fb.engagedRpm)) + " rpm");
    }
    for (int lamp = cues.lampsLitBefore + 1; lamp <= fb.treeLampsLit; ++lamp)
        platform.audio().playSound(TREE_LAMP_SOUND, false, 1.0, treeLampSoundRate(lamp));
    updateSlip(cues);
    if (cues.fullPull) platform.audio().playSound(FULL_PULL_SOUND);
    if (cues.stopHorn) platform.audio().playSound(STOP_HORN_SOUND);
    if (cues.backfire) platform.audio().playSound(BACKFIRE_SOUND);
}

void Race::updateSlip(const FeedbackCues& cues) {
    Platform& platform = ctx_.platform;
    PullFeedback& fb = run_.feedback;
    const Car& car = *run_.car;
    if (cues.slipBegan) fb.slipSound = platform.audio().playSound(TIRE_SPIN_SOUND, true, 0.8, 1.0);
    if (cues.slipEnded && fb.slipSound != -1) {
        platform.audio().stopSound(fb.slipSound);
        fb.slipSound = -1;
    }
    // The squeal climbs with the engine spinning the wheels.
    if (fb.slipping && fb.slipSound != -1)
        platform.audio().setSoundRate(fb.slipSound, 0.8 + 0.4 * std::min(1.0, car.rpm / 6000));

    if (fb.spray.empty()) {
        for (int i = 0; i < 2; ++i) {
            const EmitterId id = platform.particles().addEmitter(sprayEmitter());
            platform.particles().startEmitter(id);
            fb.spray.push_back(id);
        }
    }
    const double y = car.distance * trackDistanceScale;
    for (std::size_t i = 0; i < fb.spray.size(); ++i) {
        const double k = static_cast<double>(i);
        // The rear wheels, where the tractor's own dirt comes from.
        platform.particles().setEmitterPosition(fb.spray[i], {-0.5 + 9 * k + car.x, y - 11.5, 0.5});
        platform.particles().setEmitterRate(fb.spray[i], fb.slipping ? SLIP_SPRAY_RATE : 0);
    }
}

void Race::recordTrace() {
    const Car& car = *run_.car;
    std::optional<double> countdown;
    if (run_.state == PullState::Counting) countdown = run_.countdown.seconds;
    run_.trace.points.push_back(
        {car.distance, car.rpm, car.speed, run_.throttleValue, run_.clutchValue, countdown});
}

void Race::pullJudged() {
    PullFeedback& fb = run_.feedback;
    const Car& car = *run_.car;
    // A pull that never got going has had no dead stop: the horn marks its end.
    if (!fb.stopMarked) {
        fb.stopMarked = true;
        ctx_.platform.audio().playSound(STOP_HORN_SOUND);
    }
    run_.trace.slipDistance = car.slipDistance;
    run_.trace.maxDistance = car.maxDistance;
    if (std::optional<PullTrace> best =
            keepBestTrace(bestTraces, eventKey(), run_.trace, run_.result != RACE_RESULT_BAD_START))
        run_.bestTrace = std::move(best);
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
    if (fb.slipSound != -1) platform.audio().stopSound(fb.slipSound);
    fb.slipSound = -1;
    for (EmitterId id : fb.spray) platform.particles().removeEmitter(id);
    fb.spray.clear();
}

void Race::addFeedback(PullSnapshot& s) const {
    const PullFeedback& fb = run_.feedback;
    s.treeLamps = fb.treeLampsLit;
    s.treeShown = shownTreeOpacity() > 0;
    s.throttleCue = fb.throttleCueOpacity;
    s.launchRpm = run_.trace.launchRpm;
    if (fb.bogged && (run_.state == PullState::Racing || run_.state == PullState::Postrace))
        s.notice = BOGGED_NOTICE;
    s.slipping = fb.slipping;
    s.fullPull = fb.fullPull;
    if (bannerShown(fb)) s.banner = fb.bannerTitle;
    if (run_.state == PullState::Postrace && run_.car) {
        const ResultBoardText text = resultBoardText(run_.result, run_.car->maxDistance,
                                                     ctx_.controller.pullEntry().goalDistance,
                                                     run_.award, run_.car->stopSeconds);
        s.boardGoal = text.goal;
        s.boardDistance = text.distance;
        s.boardVerdict = text.verdict;
        s.boardAward = text.award;
        if (run_.board.rows >= RESULTS_COUNT) s.boardPrompt = returnPrompt();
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
    platform.draw().drawQuad(THROTTLE_CUE, (r.left + r.right) / 2, (r.top + r.bottom) / 2,
                             r.width(), r.height(), 0, opacity);
    // Text cannot fade: it goes with the last of the plate.
    if (opacity < 0.3) return;
    const double ui = uiScale(platform);
    const double x = r.left + r.width() * THROTTLE_CUE_TEXT_X;
    const double n = static_cast<double>(std::size(THROTTLE_CUE_LINES));
    double y = (r.top + r.bottom) / 2 - (n - 1) / 2 * THROTTLE_CUE_LINE * ui;
    for (const char* line : THROTTLE_CUE_LINES) {
        platform.draw().drawText("cue", line, x, y, true);
        y += THROTTLE_CUE_LINE * ui;
    }
}

void Race::renderNotice(bool onBoard) {
    const PullFeedback& fb = run_.feedback;
    if (!fb.bogged) return;
    Platform& platform = ctx_.platform;
    const double ui = uiScale(platform);
    const double width = (onBoard ? NOTICE_BOARD_WIDTH : NOTICE_PULL_WIDTH) * ui;
    const Point foot =
        placeOnScreen(platform, BOARD_ANCHOR, onBoard ? NOTICE_BOARD_FOOT : NOTICE_PULL_FOOT);
    // Each sentence starts a line of its own.
    std::vector<std::string> lines;
    const std::string text = BOGGED_NOTICE;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find(". ", start);
        end = end == std::string::npos ? text.size() : end + 1;
        for (std::string& line : parseStringForMultiLine(platform, text.substr(start, end - start),
                                                         width - 2 * NOTICE_MARGIN * ui, "notice"))
            lines.push_back(std::move(line));
        start = end + 1;
    }
    const double height =
        (static_cast<double>(lines.size()) * NOTICE_LINE + 2 * NOTICE_MARGIN) * ui;
    platform.draw().drawQuad(NOTICE_PLATE, foot.x, foot.y - height / 2, width, height, 0);
    double y = foot.y - height + (NOTICE_MARGIN + NOTICE_LINE / 2) * ui;
    for (std::string& line : lines) {
        // A wrapped line keeps the space it was broken at.
        if (!line.empty() && line.front() == ' ') line.erase(0, 1);
        platform.draw().drawText("notice", line, foot.x, y, true);
        y += NOTICE_LINE * ui;
    }
}

void Race::renderSlipIcon() {
    const PullFeedback& fb = run_.feedback;
    if (!fb.slipping) return;
    Platform& platform = ctx_.platform;
    const bool flipped = ctx_.settings.flippedGauges;
    const Rect r =
        placeRect(platform, gaugePoint(GAUGE_ANCHOR, flipped), gaugePoint(SLIP_ICON_PLACE, flipped),
                  Size{SLIP_ICON_SIZE, SLIP_ICON_SIZE});
    platform.draw().drawQuad(SLIP_SIGN, (r.left + r.right) / 2, (r.top + r.bottom) / 2, r.width(),
                             r.height(), 0, slipSignOpacity(fb.secondsSinceGreen));
}

void Race::renderBanner() {
    const PullFeedback& fb = run_.feedback;
    if (fb.bannerTitle.empty() || (!fb.bannerHeld && fb.bannerTimeLeft <= 0)) return;
    Platform& platform = ctx_.platform;
    const double opacity =
        fb.bannerHeld ? 1.0 : std::min(1.0, fb.bannerTimeLeft / BANNER_FADE_SECONDS);
    const Rect r = placeRect(platform, BOARD_ANCHOR,
                             gaugePoint(BANNER_PLACE, ctx_.settings.flippedGauges), BANNER_SIZE);
    const double cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    platform.draw().drawQuad("race/Banner.png", cx, cy, r.width(), r.height(), 0, opacity);
    // Text cannot fade: it goes with the last of the plate.
    if (opacity < 0.3) return;
    const double ui = uiScale(platform);
    if (fb.bannerText.empty()) {
        platform.draw().drawText("banner", fb.bannerTitle, cx, cy, true);
    } else {
        platform.draw().drawText("banner", fb.bannerTitle, cx, cy - 20 * ui, true);
        platform.draw().drawText("bannerText", fb.bannerText, cx, cy + 32 * ui, true);
    }
}

}  // namespace tg
