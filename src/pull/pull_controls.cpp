// What the player touches on the pull screen: the throttle and clutch sliders,
// the nitrous button, the exit button, the skip button and the result board.

#include "pull/pull_controls.h"

#include <cmath>
#include <cstdio>

#include "data/number_text.h"
#include "pull/gauges.h"
#include "pull/race.h"
#include "shell/game.h"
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
    const bool flipped = game_.flippedGauges;
    auto add = [this](ScreenControl sc) {
        std::string name = sc.name;
        screenControls.insert_or_assign(name, std::move(sc));
    };
    // The exit button sits just inside the top corner whatever its art's size.
    const Size exitSize =
        game_.textures.getTextureDimensions("ui/controls/ExitButton.png").value_or(Size{100, 90});
    add(makeAspectCorrectScreenControl(
        game_, "exit", "", {gaugeX(exitSize.width / 2 + 10, flipped), exitSize.height / 2 + 5},
        "ui/controls/ExitButton.png", true, false, false, 1.0, 1.0, "ui/controls/ExitButton.png"));
    add(makeScreenControl(game_, "feet", "0", {gaugeX(1010, flipped), 668},
                          "ui/controls/ShiftKnob.png", false, false, false, std::nullopt,
                          std::nullopt, ""));
    add(makeScreenControl(game_, "clutchw", "clutch", {gaugeX(1170, flipped), 668}, "ui/blank.png",
                          false, false, false, std::nullopt, std::nullopt, ""));
    add(makeScreenControl(game_, "scrollBg", "", {gaugeX(100, flipped), 384},
                          "ui/controls/SliderBar.png", true, false, false, std::nullopt,
                          std::nullopt, "ui/controls/SliderBar.png"));
    add(makeScreenControl(game_, "scroller", "", {gaugeX(100, flipped), BOTTOM_NUB_Y},
                          "ui/controls/SliderKnob.png", true, false, false, std::nullopt,
                          std::nullopt, "ui/controls/SliderKnob.png"));
    add(makeScreenControl(game_, "clutchBg", "", {gaugeX(1170, flipped), 384},
                          "ui/controls/SliderBar2.png", true, false, false, std::nullopt,
                          std::nullopt, "ui/controls/SliderBar2.png"));
    add(makeScreenControl(game_, "clutch", "", {gaugeX(1170, flipped), BOTTOM_NUB_Y},
                          "ui/controls/SliderKnob2.png", true, false, false, std::nullopt,
                          std::nullopt, "ui/controls/SliderKnob2.png"));
}

void Race::createNitrousButton() {
    screenControls.insert_or_assign(
        "boost",
        makeAspectCorrectScreenControl(game_, "boost", "", {gaugeX(1205, game_.flippedGauges), 435},
                                       "ui/controls/NitrousButton.png", true, false, false, 0.45,
                                       0.45, "ui/controls/NitrousButtonPressed.png"));
}

void Race::createPostRaceControls() {
    Platform& platform = game_.platform;
    // An invisible area over everything but the strip of the Facebook button.
    ScreenControlValues area;
    area.name = "exitPostRace";
    area.drawLeft = area.touchLeft = 0;
    area.drawTop = area.touchTop = 0;
    area.drawRight = area.touchRight = platform.viewportWidth();
    area.drawBottom = area.touchBottom = platform.viewportHeight() - 100;
    area.interactive = true;
    platform.addScreenControl(area);
    screenControls.insert_or_assign(
        "facebook", makeScreenControl(game_, "facebook", "Post to Facebook", {1000, 700},
                                      "Menu System/Button.png", true, false, false, std::nullopt,
                                      std::nullopt, "Menu System/ButtonPressed.png"));
}

void Race::removeAllControls() {
    game_.platform.removeAllScreenControls();
    screenControls.clear();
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
            updateScreenControl(game_, *sc);
        }
    }
    return sliderValue(y);
}

double Race::setThrottleFromLayoutY(double layoutY) {
    throttleValue = updateScrollNub("scroller", layoutY);
    if (car) car->setAccelerating(throttleValue);
    return throttleValue;
}

double Race::setClutchFromLayoutY(double layoutY) {
    clutchValue = updateScrollNub("clutch", layoutY);
    if (car) {
        const ClutchEffect effect = clutchEffect(clutchValue, car->distance, trackDistance);
        car->braking = effect.braking;
        car->halfClutch = effect.halfClutch;
    }
    return clutchValue;
}

void Race::pressNitrous() {
    if (!car || boosting) return;
    if (car->speed < NITROUS_MIN_SPEED || car->boostTime <= 0) return;
    boosting = true;
    car->boostAmount = car->boostHP;
    if (Value* service = game_.record.getActiveCarServiceItems()) {
        const double level = service->get("Nitrous").asNumber(0);
        service->set("Nitrous", level - car->boostConsumptionAmount);
    }
    game_.platform.playSound("sound/Nitrous.ogg");
}

// --- pointer handlers ------------------------------------------------------------------

void Race::screenControlPointerDown(const std::string& name, double /*x*/, double y) {
    ScreenControl* sc = control(name);
    if (sc == nullptr) return;
    if (name == "boost") pressNitrous();
    sc->holdDown(game_);
    const double layoutY = toLayoutY(game_.platform, y);
    if (isThrottle(name)) setThrottleFromLayoutY(layoutY);
    if (isClutch(name)) setClutchFromLayoutY(layoutY);
}

void Race::screenControlPointerMove(const std::string& name, double /*x*/, double y) {
    if (control(name) == nullptr) return;
    const double layoutY = toLayoutY(game_.platform, y);
    if (isThrottle(name)) setThrottleFromLayoutY(layoutY);
    if (isClutch(name)) setClutchFromLayoutY(layoutY);
}

void Race::screenControlPointerUp(const std::string& name, double /*x*/, double /*y*/) {
    if (name == "exit") {
        // Leaving mid-pull: nothing is judged or paid.
        leave(true);
        return;
    }
    if (name == "exitPostRace") {
        if (resultCount < RESULTS_COUNT) {
            resultCount = RESULTS_COUNT;
            return;
        }
        // Every seventh pull of the game's life ends with a full-screen advert.
        const double races = game_.record.root.get("races").asNumber(0);
        leave(std::fmod(races, 7.0) == 0);
        return;
    }
    if (name == "facebook") {
        char feet[64];
        std::snprintf(feet, sizeof feet, "%.2f", car ? car->maxDistance : 0.0);
        game_.platform.sendHostCommand(std::string("facebookPost I just pulled ") + feet +
                                       " feet in Tillgrove using " + selectedTractorName());
        if (ScreenControl* sc = control(name)) sc->popUp(game_);
        return;
    }
    ScreenControl* sc = control(name);
    if (sc == nullptr) return;
    sc->popUp(game_);
    if (isThrottle(name)) setThrottleFromLayoutY(BOTTOM_NUB_Y);
    if (isClutch(name)) setClutchFromLayoutY(BOTTOM_NUB_Y);
    if (name == "skip") isInReplay = false;
}

}  // namespace tg
