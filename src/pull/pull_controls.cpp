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

// Makes the driving controls; the nitrous and board buttons have makers of their own. Each is
// stored under its enum key, so a second call replaces the earlier ones instead of adding to them.
void Race::createControls() {
    const bool flipped = ctx_.settings.flippedGauges;
    // The name is filled in from the key, so the name an event brings back through
    // pullControlNamed leads to this same entry.
    auto add = [this](PullControl which, ScreenControlDef def) {
        def.name = pullControlName(which);
        screenControls.insert_or_assign(which, makeScreenControl(ctx_, def));
    };
    const Point throttle = gaugePoint(THROTTLE_ANCHOR, flipped);
    const Point clutch = gaugePoint(CLUTCH_ANCHOR, flipped);
    // A thumb at the screen's edge still holds a slider.
    const unsigned throttleEdge = gaugeEdge(TOUCH_EDGE_LEFT, flipped);
    // The edges swap sides with the gauges, so the slider nearest an edge keeps its grip there in
    // either layout.
    const unsigned clutchEdge = gaugeEdge(TOUCH_EDGE_RIGHT, flipped);
    // The exit button sits just inside the top corner whatever its art's size.
    const Size exitSize =
        ctx_.textures.getTextureDimensions("ui/controls/ExitButton.png").value_or(Size{100, 90});
    // Half the art plus a margin: the fallback size of 100 by 90 gives x 60 and y 50 before any
    // flip.
    add(PullControl::Exit,
        {.position = {gaugeX(exitSize.width / 2 + 10, flipped), exitSize.height / 2 + 5},
         .anchor = gaugePoint(EXIT_ANCHOR, flipped),
         .asset = "ui/controls/ExitButton.png",
         .pressedAsset = "ui/controls/ExitButton.png",
         .isInteractive = true,
         .scaleX = 1.0,
         .scaleY = 1.0,
         .touchEdges = gaugeEdge(TOUCH_EDGE_LEFT | TOUCH_EDGE_TOP, flipped),
         .silent = true});
    // The distance and the caption below it take the clutch's anchor, so they follow that slider
    // to the other side when the gauges are flipped.
    add(PullControl::Feet, {.label = "0",
                            .position = {gaugeX(FEET_X, flipped), BOTTOM_NUB_Y},
                            .anchor = clutch,
                            .asset = "ui/controls/ShiftKnob.png"});
    add(PullControl::ClutchCaption, {.label = "clutch",
                                     .position = {gaugeX(CLUTCH_X, flipped), BOTTOM_NUB_Y},
                                     .anchor = clutch,
                                     .asset = "ui/blank.png"});
    add(PullControl::ThrottleBar, {.position = {gaugeX(THROTTLE_X, flipped), SLIDER_BAR_Y},
                                   .anchor = throttle,
                                   .asset = "ui/controls/SliderBar.png",
                                   .pressedAsset = "ui/controls/SliderBar.png",
                                   .isInteractive = true,
                                   .touchEdges = throttleEdge,
                                   .silent = true});
    // The knob starts at the bottom of its travel, where sliderValue gives 0. A finger on the bar
    // or the knob sets the slider, but only the knob moves.
    add(PullControl::ThrottleKnob, {.position = {gaugeX(THROTTLE_X, flipped), BOTTOM_NUB_Y},
                                    .anchor = throttle,
                                    .asset = "ui/controls/SliderKnob.png",
                                    .pressedAsset = "ui/controls/SliderKnob.png",
                                    .isInteractive = true,
                                    .touchEdges = throttleEdge,
                                    .silent = true});
    add(PullControl::ClutchBar, {.position = {gaugeX(CLUTCH_X, flipped), SLIDER_BAR_Y},
                                 .anchor = clutch,
                                 .asset = "ui/controls/SliderBar2.png",
                                 .pressedAsset = "ui/controls/SliderBar2.png",
                                 .isInteractive = true,
                                 .touchEdges = clutchEdge,
                                 .silent = true});
    add(PullControl::ClutchKnob, {.position = {gaugeX(CLUTCH_X, flipped), BOTTOM_NUB_Y},
                                  .anchor = clutch,
                                  .asset = "ui/controls/SliderKnob2.png",
                                  .pressedAsset = "ui/controls/SliderKnob2.png",
                                  .isInteractive = true,
                                  .touchEdges = clutchEdge,
                                  .silent = true});
}

// Placed from the clutch's anchor, so it changes sides with that slider. Until this has run,
// control() gives null for the button, and both the pointer handlers and applyHeldControls pass
// over it.
void Race::createNitrousButton() {
    const bool flipped = ctx_.settings.flippedGauges;
    screenControls.insert_or_assign(
        PullControl::Nitrous,
        makeScreenControl(ctx_, {.name = pullControlName(PullControl::Nitrous),
                                 .position = gaugePoint(NITROUS_PLACE, flipped),
                                 .anchor = gaugePoint(CLUTCH_ANCHOR, flipped),
                                 .asset = "ui/controls/NitrousButton.png",
                                 .pressedAsset = "ui/controls/NitrousButtonPressed.png",
                                 .isInteractive = true,
                                 .scaleX = 0.45,
                                 .scaleY = 0.45,
                                 .silent = true}));
}

// Reads the touch areas of the Facebook and Challenge buttons as they stand now, so those must be
// made, or updated for a new viewport, before this is called.
ScreenControlValues Race::exitAreaValues() {
    const Platform& platform = ctx_.platform;
    // An invisible area over everything but the strip of the Facebook and
    // Challenge buttons, 100 layout units high along the bottom, and never
    // over their own touch areas (grown for a finger, they reach above the strip).
    ScreenControlValues area;
    area.name = pullControlName(PullControl::ExitArea);
    area.drawLeft = area.touchLeft = 0;
    area.drawTop = area.touchTop = 0;
    area.drawRight = area.touchRight = platform.host().viewportWidth();
    area.drawBottom = area.touchBottom =
        platform.host().viewportHeight() - EXIT_AREA_STRIP * uiScale(platform);
    // Challenge exists only for a pull with a ticket; a missing button is skipped. The minimum can
    // only raise the bottom edge: with a viewport 1080 high at scale 2 the strip leaves 880, and a
    // button whose touch area starts at 860 brings it to 860.
    for (const PullControl which : {PullControl::Facebook, PullControl::Challenge}) {
        if (const ScreenControl* sc = control(which)) {
            const ScreenControlValues button = screenControlValues(ctx_, *sc);
            area.drawBottom = area.touchBottom = std::min(area.touchBottom, button.touchTop);
        }
    }
    area.interactive = true;
    return area;
}

// The board's buttons differ only in key, label and place. Their position is taken from the
// board's anchor, not from a gauge's, so flipped gauges do not move them.
void Race::addBoardButton(PullControl which, const std::string& label, Point place) {
    screenControls.insert_or_assign(
        which, makeScreenControl(ctx_, {.name = pullControlName(which),
                                        .label = label,
                                        .position = place,
                                        .anchor = BOARD_ANCHOR,
                                        .asset = "Menu System/Button.png",
                                        .pressedAsset = "Menu System/ButtonPressed.png",
                                        .isInteractive = true,
                                        .silent = true}));
}

// Follows the device the player is using, so the words can change while the board is up. The touch
// wording also covers whatever is neither keys nor pad.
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
    // Measuring this fixed text, not what returnPrompt() gives now, keeps the area the same size
    // when the player changes device, so no update is needed then.
    const Size words = platform.draw().measureText(look.font, "Touch Screen To Return");
    const Rect drawn{at.x - words.width / 2, at.y - words.height / 2, at.x + words.width / 2,
                     at.y + words.height / 2};
    // The drawn rectangle is centred on the prompt's point: words 200 by 20 at (400, 300) span 300
    // to 500 and 290 to 310. The touch area is worked out from that and kept apart from it.
    const Rect touch = touchArea(platform, drawn);
    ScreenControlValues v;
    v.name = pullControlName(PullControl::ReturnPrompt);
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

// Empty until createPostRaceControls has put the area up, and empty again after removeAllControls.
std::vector<DrawnControl> Race::drawnControls() const {
    if (!run_.exitAreaShown) return {};
    // The whole board is a button for a finger, not for the focus.
    DrawnControl area;
    area.name = pullControlName(PullControl::ExitArea);
    area.noFocus = true;
    return {area};
}

// The Challenge button's presence decides both the place and the font, so the answer is right only
// once the board's buttons have been made.
Race::ReturnPromptLook Race::returnPromptLook() const {
    if (screenControls.count(PullControl::Challenge) != 0)
        return {CHALLENGE_RETURN_PROMPT_PLACE, "board"};
    return {RETURN_PROMPT_PLACE, "boardPrompt"};
}

// The order matters: the exit area is cut to fit above the buttons, and the return prompt's place
// depends on whether Challenge is there, so both buttons come first.
void Race::createPostRaceControls() {
    addBoardButton(PullControl::Facebook, "Post to Facebook", FACEBOOK_PLACE);
    // A ranked pull may be sent to others to race.
    if (!run_.sentTicket.empty())
        addBoardButton(PullControl::Challenge, "Challenge", CHALLENGE_PLACE);
    // These two areas go straight to the platform and not into screenControls. The press and move
    // handlers therefore find no control for them, while a release still reaches controlReleased
    // by its enum value.
    ctx_.platform.controls().addScreenControl(exitAreaValues());
    ctx_.platform.controls().addScreenControl(returnPromptValues());
    run_.exitAreaShown = true;
}

void Race::viewportChanged() {
    // Every control keeps its layout place and what it shows: a held slider
    // stays held at its value, a pressed button pressed.
    for (auto& [which, sc] : screenControls) sc.updateSettings(ctx_);
    // Comes after the loop, because the exit area is measured from the buttons' new touch areas.
    if (run_.exitAreaShown) {
        ctx_.platform.controls().updateScreenControl(exitAreaValues());
        ctx_.platform.controls().updateScreenControl(returnPromptValues());
    }
}

// The platform's controls, the map and the flag are cleared together. With the flag left set,
// viewportChanged would go on updating areas that have been removed.
void Race::removeAllControls() {
    ctx_.platform.controls().removeAllScreenControls();
    screenControls.clear();
    run_.exitAreaShown = false;
}

// Gives null for a control not made yet or already removed, so callers test it. The pointer leads
// into the map and must not be kept past removeAllControls.
ScreenControl* Race::control(PullControl which) {
    auto it = screenControls.find(which);
    return it == screenControls.end() ? nullptr : &it->second;
}

// --- sliders ---------------------------------------------------------------------------

void Race::placeKnob(PullControl knob, double layoutY) {
    if (ScreenControl* sc = control(knob)) {
        // A finger held still, or dragged on past the end of the travel, gives the same clamped y
        // and so costs no update.
        if (sc->position.y != layoutY) {
            sc->position.y = layoutY;
            sc->modified = true;
            updateScreenControl(ctx_, *sc);
        }
    }
}

// The knob and the value both come from the one clamped y, so they agree: a finger above the top
// leaves the knob at the top and the throttle at 1.
double Race::setThrottleFromLayoutY(double layoutY) {
    const double y = clampNubY(layoutY);
    placeKnob(PullControl::ThrottleKnob, y);
    applyThrottle(sliderValue(y));
    return run_.throttleValue;
}

double Race::setClutchFromLayoutY(double layoutY) {
    const double y = clampNubY(layoutY);
    placeKnob(PullControl::ClutchKnob, y);
    applyClutch(sliderValue(y));
    return run_.clutchValue;
}

// The way in for pedals and keys, running from value to knob: 1.3 is clamped to 1 and puts the
// knob at the top. It ends in applyThrottle, as the finger's way does.
void Race::setThrottle(double value) {
    const double v = clampSliderValue(value);
    placeKnob(PullControl::ThrottleKnob, knobLayoutY(v));
    applyThrottle(v);
}

void Race::setClutch(double value) {
    const double v = clampSliderValue(value);
    placeKnob(PullControl::ClutchKnob, knobLayoutY(v));
    applyClutch(v);
}

// Both ways of moving the slider end here, so the recorder hears of each setting whatever its
// source, even while there is no car.
void Race::applyThrottle(double value) {
    run_.throttleValue = value;
    run_.recorder.throttleSet(value);
    if (run_.car) run_.car->setAccelerating(value);
}

// Besides storing and recording the value, this works out the car's two clutch flags from where it
// stands now. On a 300 foot track at 60 feet, 0.7 brakes and 0.5 is half clutch; from 75 feet on,
// neither is set.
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

// The press is recorded before the checks, so the recording also holds presses that did not fire.
void Race::pressNitrous() {
    run_.recorder.nitrousPressed();
    if (!run_.car || run_.boosting) return;
    // Exactly 10 mph is enough; 9.9 is not. Together with the check above, a press during a boost
    // uses up nothing.
    if (run_.car->speed < NITROUS_MIN_SPEED || run_.car->boostTime <= 0) return;
    run_.boosting = true;
    run_.car->boostAmount = run_.car->boostHP;
    // The amount comes off the active car's stored "Nitrous", a missing entry counting as 0.
    // Without service items the boost still fires and nothing is taken.
    if (Value* service = ctx_.record.getActiveCarServiceItems()) {
        const double level = service->get("Nitrous").asNumber(0);
        service->set("Nitrous", level - run_.car->boostConsumptionAmount);
        run_.nitrousUnsaved = true;
    }
    ctx_.platform.audio().playSound("sound/Nitrous.ogg");
}

// --- keyboard and pad -----------------------------------------------------------------

void Race::applyHeldControls(double delta) {
    // Outside these three states the held inputs are still tracked below, but move no slider and
    // fire no nitrous.
    const bool driving = run_.state == PullState::Prerace || run_.state == PullState::Counting ||
                         run_.state == PullState::Racing;
    HeldInputState& held = run_.held;
    const HeldControls in = ctx_.platform.input().heldControls();
    // With delta 0.1 the ramp climbs by 0.2, so a held key reaches full throttle in five such
    // updates; letting go drops it to 0 at once.
    held.throttleKeyRamp = throttleKeyRamp(held.throttleKeyRamp, in.throttleKey, delta);
    // The stronger of pedal and key wins and they do not add up: a pedal at 0.3 with the key's
    // ramp at 0.6 gives 0.6.
    const double throttle = std::max(in.throttlePedal, held.throttleKeyRamp);
    const double clutch = std::max(in.clutchPedal, in.clutchKey ? 1.0 : 0.0);
    if (driving) {
        // Only a change acts, as a finger's move does: the last to move wins.
        if (throttle != held.throttle) setThrottle(throttle);
        // Compared with the last held input, not with the slider itself, so a pedal at rest does
        // not pull back a clutch that a finger is holding.
        if (clutch != held.clutch) setClutch(clutch);
        if (ScreenControl* boost = control(PullControl::Nitrous)) {
            // Acts on the change only: holding the input fires once, and it must be let go before
            // it can fire again.
            if (in.nitrous && !held.nitrous) {
                pressNitrous();
                boost->holdDown(ctx_);
            } else if (!in.nitrous && held.nitrous) {
                boost->popUp(ctx_);
            }
        }
    }
    // Stored in every state, so an input already held when driving begins is no change and acts
    // only once it moves.
    held.throttle = throttle;
    held.clutch = clutch;
    held.nitrous = in.nitrous;

    const double rumble =
        run_.state == PullState::Racing && run_.car && run_.car->isSlipping ? SLIP_RUMBLE : 0.0;
    // Sent only when it changes. The strength is 0 outside Racing, so the first update after the
    // race turns a running rumble off.
    if (rumble != held.rumble) {
        held.rumble = rumble;
        ctx_.platform.input().setRumble(rumble);
    }
}

// Stops the rumble without waiting for another applyHeldControls. Clearing the stored strength
// lets a later slip start it again, and a second call sends nothing.
void Race::stopRumble() {
    if (run_.held.rumble > 0) ctx_.platform.input().setRumble(0);
    run_.held.rumble = 0;
}

// --- pointer handlers ------------------------------------------------------------------

void Race::screenControlPointerDown(const std::string& name, double /*x*/, double y) {
    const std::optional<PullControl> which = pullControlNamed(name);
    if (!which) return;
    ScreenControl* sc = control(*which);
    if (sc == nullptr) return;
    // Nitrous fires on the press, not on the release; controlReleased only pops its button up.
    if (*which == PullControl::Nitrous) pressNitrous();
    sc->holdDown(ctx_);
    const double layoutY = sliderLayoutY(ctx_.platform, y);
    // The slider takes the finger's height at once, so touching the bar makes the knob jump there
    // without a drag.
    if (movesThrottle(*which)) setThrottleFromLayoutY(layoutY);
    if (movesClutch(*which)) setClutchFromLayoutY(layoutY);
}

// Only the sliders answer a move; for other controls neither test below holds.
void Race::screenControlPointerMove(const std::string& name, double /*x*/, double y) {
    const std::optional<PullControl> which = pullControlNamed(name);
    if (!which || control(*which) == nullptr) return;
    const double layoutY = sliderLayoutY(ctx_.platform, y);
    if (movesThrottle(*which)) setThrottleFromLayoutY(layoutY);
    if (movesClutch(*which)) setClutchFromLayoutY(layoutY);
}

// Does not ask for an entry in screenControls, since the exit area and the return prompt have none
// and still have to act.
void Race::screenControlPointerUp(const std::string& name, double /*x*/, double /*y*/) {
    if (const std::optional<PullControl> which = pullControlNamed(name)) controlReleased(*which);
}

// Controls with an action of their own return from the switch; the rest fall through to the shared
// pop-up and slider reset below.
void Race::controlReleased(PullControl which) {
    switch (which) {
        case PullControl::Exit:
            // Leaving mid-pull: nothing is judged or paid.
            leave(true);
            return;
        case PullControl::ExitArea:
        case PullControl::ReturnPrompt: {
            // While rows are still to come, the first tap shows them all and stays on the board;
            // the next one leaves.
            if (run_.board.rows < RESULTS_COUNT) {
                run_.board.rows = RESULTS_COUNT;
                return;
            }
            // Every seventh pull of the game's life ends with a full-screen advert.
            const double races = ctx_.record.root.get("races").asNumber(0);
            // 14 races leave a remainder of 0 and pass true, 15 leave 1 and pass false.
            leave(std::fmod(races, 7.0) == 0);
            return;
        }
        case PullControl::Challenge:
            // The host shares the ranked pull as a link others can race.
            if (!run_.sentTicket.empty())
                ctx_.platform.native().sendHostCommand("shareChallenge " + run_.sentTicket);
            // The press held the button down, and returning here skips the shared pop-up below, so
            // it is released in place.
            if (ScreenControl* sc = control(which)) sc->popUp(ctx_);
            return;
        case PullControl::Facebook: {
            // The furthest distance to two decimals, so 287.5 reads "287.50"; with no car it reads
            // "0.00".
            const std::string feet = formatNumber("%.2f", run_.car ? run_.car->maxDistance : 0.0);
            ctx_.platform.native().sendHostCommand("facebookPost I just pulled " + feet +
                                                   " feet in Tillgrove using " +
                                                   selectedTractorName());
            if (ScreenControl* sc = control(which)) sc->popUp(ctx_);
            return;
        }
        default:
            break;
    }
    ScreenControl* sc = control(which);
    if (sc == nullptr) return;
    sc->popUp(ctx_);
    // A lifted finger sends the slider back to 0. A pedal still held does not take over until its
    // own value changes.
    if (movesThrottle(which)) setThrottleFromLayoutY(BOTTOM_NUB_Y);
    // Going through the setter also works out the clutch flags again, so in the first quarter of
    // the track letting go ends the braking and leaves half clutch.
    if (movesClutch(which)) setClutchFromLayoutY(BOTTOM_NUB_Y);
    // Only sets a flag, and only during the replay; a release in another state has no effect
    // beyond the pop-up.
    if (which == PullControl::Skip && run_.state == PullState::Replay) run_.replaySkipped = true;
}

}  // namespace tg
