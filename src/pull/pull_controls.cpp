// What the player touches on the pull screen: the throttle and clutch sliders,
// the nitrous button, the exit button, the skip button and the result board.

#include "pull/pull_controls.h"

#include <algorithm>
#include <cmath>

#include "base/number_text.h"
#include "data/asset_registry.h"
#include "data/player_record.h"
#include "pull/gauges.h"
#include "pull/race.h"
#include "ui/layout.h"

namespace tg {

namespace {

bool isThrottle(const std::string& name) {
    return name == "scrollBg" || name == "scroller";
}
bool isClutch(const std::string& name) {
    return name == "clutchBg" || name == "clutch";
}

}  // namespace

void Race::createControls() {
    const bool flipped = ctx_.settings.flippedGauges;
    auto add = [this](ScreenControl sc) {
        std::string name = sc.name;
        screenControls.insert_or_assign(name, std::move(sc));
    };
    const Point throttle = gaugePoint(THROTTLE_ANCHOR, flipped);
    const Point clutch = gaugePoint(CLUTCH_ANCHOR, flipped);
    // A thumb at the screen's edge still holds a slider.
    const unsigned throttleEdge = gaugeEdge(TOUCH_EDGE_LEFT, flipped);
    const unsigned clutchEdge = gaugeEdge(TOUCH_EDGE_RIGHT, flipped);
    // The exit button sits just inside the top corner whatever its art's size.
    const Size exitSize =
        ctx_.textures.getTextureDimensions("ui/controls/ExitButton.png").value_or(Size{100, 90});
    add(makeScreenControl(
        ctx_, {.name = "exit",
               .position = {gaugeX(exitSize.width / 2 + 10, flipped), exitSize.height / 2 + 5},
               .anchor = gaugePoint(EXIT_ANCHOR, flipped),
               .asset = "ui/controls/ExitButton.png",
               .pressedAsset = "ui/controls/ExitButton.png",
               .isInteractive = true,
               .scaleX = 1.0,
               .scaleY = 1.0,
               .touchEdges = gaugeEdge(TOUCH_EDGE_LEFT | TOUCH_EDGE_TOP, flipped),
               .silent = true}));
    add(makeScreenControl(ctx_, {.name = "feet",
                                 .label = "0",
                                 .position = {gaugeX(FEET_X, flipped), BOTTOM_NUB_Y},
                                 .anchor = clutch,
                                 .asset = "ui/controls/ShiftKnob.png"}));
    add(makeScreenControl(ctx_, {.name = "clutchw",
                                 .label = "clutch",
                                 .position = {gaugeX(CLUTCH_X, flipped), BOTTOM_NUB_Y},
                                 .anchor = clutch,
                                 .asset = "ui/blank.png"}));
    add(makeScreenControl(ctx_, {.name = "scrollBg",
                                 .position = {gaugeX(THROTTLE_X, flipped), SLIDER_BAR_Y},
                                 .anchor = throttle,
                                 .asset = "ui/controls/SliderBar.png",
                                 .pressedAsset = "ui/controls/SliderBar.png",
                                 .isInteractive = true,
                                 .touchEdges = throttleEdge,
                                 .silent = true}));
    add(makeScreenControl(ctx_, {.name = "scroller",
                                 .position = {gaugeX(THROTTLE_X, flipped), BOTTOM_NUB_Y},
                                 .anchor = throttle,
                                 .asset = "ui/controls/SliderKnob.png",
                                 .pressedAsset = "ui/controls/SliderKnob.png",
                                 .isInteractive = true,
                                 .touchEdges = throttleEdge,
                                 .silent = true}));
    add(makeScreenControl(ctx_, {.name = "clutchBg",
                                 .position = {gaugeX(CLUTCH_X, flipped), SLIDER_BAR_Y},
                                 .anchor = clutch,
                                 .asset = "ui/controls/SliderBar2.png",
                                 .pressedAsset = "ui/controls/SliderBar2.png",
                                 .isInteractive = true,
                                 .touchEdges = clutchEdge,
                                 .silent = true}));
    add(makeScreenControl(ctx_, {.name = "clutch",
                                 .position = {gaugeX(CLUTCH_X, flipped), BOTTOM_NUB_Y},
                                 .anchor = clutch,
                                 .asset = "ui/controls/SliderKnob2.png",
                                 .pressedAsset = "ui/controls/SliderKnob2.png",
                                 .isInteractive = true,
                                 .touchEdges = clutchEdge,
                                 .silent = true}));
}

void Race::createNitrousButton() {
    const bool flipped = ctx_.settings.flippedGauges;
    screenControls.insert_or_assign(
        "boost", makeScreenControl(ctx_, {.name = "boost",
                                          .position = gaugePoint(NITROUS_PLACE, flipped),
                                          .anchor = gaugePoint(CLUTCH_ANCHOR, flipped),
                                          .asset = "ui/controls/NitrousButton.png",
                                          .pressedAsset = "ui/controls/NitrousButtonPressed.png",
                                          .isInteractive = true,
                                          .scaleX = 0.45,
                                          .scaleY = 0.45,
                                          .silent = true}));
}

ScreenControlValues Race::exitAreaValues() {
    const Platform& platform = ctx_.platform;
    // An invisible area over everything but the strip of the Facebook and
    // Challenge buttons, 100 layout units high along the bottom, and never
    // over their own touch areas (grown for a finger, they reach above the strip).
    ScreenControlValues area;
    area.name = "exitPostRace";
    area.drawLeft = area.touchLeft = 0;
    area.drawTop = area.touchTop = 0;
    area.drawRight = area.touchRight = platform.host().viewportWidth();
    area.drawBottom = area.touchBottom =
        platform.host().viewportHeight() - EXIT_AREA_STRIP * uiScale(platform);
    for (const char* name : {"facebook", "challenge"}) {
        if (const ScreenControl* sc = control(name)) {
            const ScreenControlValues button = screenControlValues(ctx_, *sc);
            area.drawBottom = area.touchBottom = std::min(area.touchBottom, button.touchTop);
        }
    }
    area.interactive = true;
    return area;
}

void Race::addBoardButton(const std::string& name, const std::string& label, Point place) {
    screenControls.insert_or_assign(
        name, makeScreenControl(ctx_, {.name = name,
                                       .label = label,
                                       .position = place,
                                       .anchor = BOARD_ANCHOR,
                                       .asset = "Menu System/Button.png",
                                       .pressedAsset = "Menu System/ButtonPressed.png",
                                       .isInteractive = true,
                                       .silent = true}));
}

std::string Race::returnPrompt() const {
    switch (ctx_.platform.input().playedWith()) {
        case PlayedWith::Keys:
            return "Enter to return";
        case PlayedWith::Pad:
            return "A to return";
        default:
            return "Touch Screen To Return";
    }
}

ScreenControlValues Race::returnPromptValues() const {
    Platform& platform = ctx_.platform;
    // Over the words, the longest they can be: a button of their own for a
    // finger (the tap-anywhere area stops above them) and for the focus.
    const ReturnPromptLook look = returnPromptLook();
    const Point at = placeOnScreen(platform, BOARD_ANCHOR, look.place);
    const Size words = platform.draw().measureText(look.font, "Touch Screen To Return");
    const Rect drawn{at.x - words.width / 2, at.y - words.height / 2, at.x + words.width / 2,
                     at.y + words.height / 2};
    const Rect touch = touchArea(platform, drawn);
    ScreenControlValues v;
    v.name = "returnPrompt";
    v.drawLeft = drawn.left;
    v.drawTop = drawn.top;
    v.drawRight = drawn.right;
    v.drawBottom = drawn.bottom;
    v.touchLeft = touch.left;
    v.touchTop = touch.top;
    v.touchRight = touch.right;
    v.touchBottom = touch.bottom;
    v.interactive = true;
    return v;
}

std::vector<DrawnControl> Race::drawnControls() const {
    if (!run_.exitAreaShown) return {};
    // The whole board is a button for a finger, not for the focus.
    DrawnControl area;
    area.name = "exitPostRace";
    area.noFocus = true;
    return {area};
}

Race::ReturnPromptLook Race::returnPromptLook() const {
    if (screenControls.count("challenge") != 0) return {CHALLENGE_RETURN_PROMPT_PLACE, "board"};
    return {RETURN_PROMPT_PLACE, "boardPrompt"};
}

void Race::createPostRaceControls() {
    addBoardButton("facebook", "Post to Facebook", FACEBOOK_PLACE);
    // A ranked pull may be sent to others to race.
    if (!run_.sentTicket.empty()) addBoardButton("challenge", "Challenge", CHALLENGE_PLACE);
    ctx_.platform.controls().addScreenControl(exitAreaValues());
    ctx_.platform.controls().addScreenControl(returnPromptValues());
    run_.exitAreaShown = true;
}

void Race::viewportChanged() {
    // Every control keeps its layout place and what it shows: a held slider
    // stays held at its value, a pressed button pressed.
    for (auto& [name, sc] : screenControls) sc.updateSettings(ctx_);
    if (run_.exitAreaShown) {
        ctx_.platform.controls().updateScreenControl(exitAreaValues());
        ctx_.platform.controls().updateScreenControl(returnPromptValues());
    }
}

void Race::removeAllControls() {
    ctx_.platform.controls().removeAllScreenControls();
    screenControls.clear();
    run_.exitAreaShown = false;
}

ScreenControl* Race::control(const std::string& name) {
    auto it = screenControls.find(name);
    return it == screenControls.end() ? nullptr : &it->second;
}

// --- sliders ---------------------------------------------------------------------------

double Race::updateScrollNub(const std::string& knob, double layoutY) {
    const double y = clampNubY(layoutY);
    if (ScreenControl* sc = control(knob)) {
        if (sc->position.y != y) {
            sc->position.y = y;
            sc->modified = true;
            updateScreenControl(ctx_, *sc);
        }
    }
    return sliderValue(y);
}

double Race::setThrottleFromLayoutY(double layoutY) {
    applyThrottle(updateScrollNub("scroller", layoutY));
    return run_.throttleValue;
}

double Race::setClutchFromLayoutY(double layoutY) {
    applyClutch(updateScrollNub("clutch", layoutY));
    return run_.clutchValue;
}

void Race::applyThrottle(double value) {
    run_.throttleValue = value;
    run_.recorder.throttleSet(value);
    if (run_.car) run_.car->setAccelerating(value);
}

void Race::applyClutch(double value) {
    run_.clutchValue = value;
    run_.recorder.clutchSet(value);
    if (run_.car) {
        const ClutchEffect effect =
            clutchEffect(run_.clutchValue, run_.car->distance, trackDistance);
        run_.car->braking = effect.braking;
        run_.car->halfClutch = effect.halfClutch;
    }
}

void Race::pressNitrous() {
    run_.recorder.nitrousPressed();
    if (!run_.car || run_.boosting) return;
    if (run_.car->speed < NITROUS_MIN_SPEED || run_.car->boostTime <= 0) return;
    run_.boosting = true;
    run_.car->boostAmount = run_.car->boostHP;
    if (Value* service = ctx_.record.getActiveCarServiceItems()) {
        const double level = service->get("Nitrous").asNumber(0);
        service->set("Nitrous", level - run_.car->boostConsumptionAmount);
        run_.nitrousUnsaved = true;
    }
    ctx_.platform.audio().playSound("sound/Nitrous.ogg");
}

// --- keyboard and pad -----------------------------------------------------------------

void Race::applyHeldControls(double delta) {
    const bool driving = run_.state == State::Prerace || run_.state == State::Counting ||
                         run_.state == State::Racing;
    HeldInputState& held = run_.held;
    const HeldControls in = ctx_.platform.input().heldControls();
    held.throttleKeyRamp = throttleKeyRamp(held.throttleKeyRamp, in.throttleKey, delta);
    const double throttle = std::max(in.throttlePedal, held.throttleKeyRamp);
    const double clutch = std::max(in.clutchPedal, in.clutchKey ? 1.0 : 0.0);
    if (driving) {
        // Only a change acts, as a finger's move does: the last to move wins.
        if (throttle != held.throttle) setThrottleFromLayoutY(pedalLayoutY(throttle));
        if (clutch != held.clutch) setClutchFromLayoutY(pedalLayoutY(clutch));
        if (ScreenControl* boost = control("boost")) {
            if (in.nitrous && !held.nitrous) {
                pressNitrous();
                boost->holdDown(ctx_);
            } else if (!in.nitrous && held.nitrous) {
                boost->popUp(ctx_);
            }
        }
    }
    held.throttle = throttle;
    held.clutch = clutch;
    held.nitrous = in.nitrous;

    const double rumble =
        run_.state == State::Racing && run_.car && run_.car->isSlipping ? SLIP_RUMBLE : 0.0;
    if (rumble != held.rumble) {
        held.rumble = rumble;
        ctx_.platform.input().setRumble(rumble);
    }
}

void Race::stopRumble() {
    if (run_.held.rumble > 0) ctx_.platform.input().setRumble(0);
    run_.held.rumble = 0;
}

// --- pointer handlers ------------------------------------------------------------------

void Race::screenControlPointerDown(const std::string& name, double /*x*/, double y) {
    ScreenControl* sc = control(name);
    if (sc == nullptr) return;
    if (name == "boost") pressNitrous();
    sc->holdDown(ctx_);
    const double layoutY = sliderLayoutY(ctx_.platform, y);
    if (isThrottle(name)) setThrottleFromLayoutY(layoutY);
    if (isClutch(name)) setClutchFromLayoutY(layoutY);
}

void Race::screenControlPointerMove(const std::string& name, double /*x*/, double y) {
    if (control(name) == nullptr) return;
    const double layoutY = sliderLayoutY(ctx_.platform, y);
    if (isThrottle(name)) setThrottleFromLayoutY(layoutY);
    if (isClutch(name)) setClutchFromLayoutY(layoutY);
}

void Race::screenControlPointerUp(const std::string& name, double /*x*/, double /*y*/) {
    if (name == "exit") {
        // Leaving mid-pull: nothing is judged or paid.
        leave(true);
        return;
    }
    if (name == "exitPostRace" || name == "returnPrompt") {
        if (run_.resultCount < RESULTS_COUNT) {
            run_.resultCount = RESULTS_COUNT;
            return;
        }
        // Every seventh pull of the game's life ends with a full-screen advert.
        const double races = ctx_.record.root.get("races").asNumber(0);
        leave(std::fmod(races, 7.0) == 0);
        return;
    }
    if (name == "challenge") {
        // The host shares the ranked pull as a link others can race.
        if (!run_.sentTicket.empty())
            ctx_.platform.native().sendHostCommand("shareChallenge " + run_.sentTicket);
        if (ScreenControl* sc = control(name)) sc->popUp(ctx_);
        return;
    }
    if (name == "facebook") {
        const std::string feet = formatNumber("%.2f", run_.car ? run_.car->maxDistance : 0.0);
        ctx_.platform.native().sendHostCommand("facebookPost I just pulled " + feet +
                                               " feet in Tillgrove using " + selectedTractorName());
        if (ScreenControl* sc = control(name)) sc->popUp(ctx_);
        return;
    }
    ScreenControl* sc = control(name);
    if (sc == nullptr) return;
    sc->popUp(ctx_);
    if (isThrottle(name)) setThrottleFromLayoutY(BOTTOM_NUB_Y);
    if (isClutch(name)) setClutchFromLayoutY(BOTTOM_NUB_Y);
    if (name == "skip" && run_.state == State::Replay) run_.replaySkipped = true;
}

}  // namespace tg
