#include "pull/race.h"

#include <algorithm>
#include <cmath>

#include "data/catalogue.h"
#include "data/number_text.h"
#include "pull/track_scene.h"
#include "shell/game.h"
#include "sim/car.h"
#include "ui/util.h"

namespace tg {

namespace {

inline constexpr const char* TRACK_MODEL = "race/Track/Track.bai";
inline constexpr const char* RESULT_ROW_SOUND = "sound/shift_sound.ogg";

}  // namespace

Race::Race(Game& game) : treeLight("race/FlagFrame", 640, 200, 10), game_(game) {
    // x and X are bound without actions: the keyboard never drives the tractor.
    keyPoll_ = setKeyBindings({{'x', KeyBinding{}}, {'X', KeyBinding{}}});
}

Race::~Race() = default;

// --- entry and set-up ------------------------------------------------------------

void Race::show() {
    if (!resourcesAdded) {
        // The first pull of the game registers its assets; the set-up waits
        // for the next update so the renderer can load them meanwhile.
        game_.textures.addRaceResources();
        game_.platform.loadDeclaredResources();
        resourcesAdded = true;
        return;
    }
    showAfterLoaded();
}

void Race::showAfterLoaded() {
    Platform& platform = game_.platform;
    removeAllControls();
    platform.setGlobalLightEnabled(true);

    PlayerRecord& record = game_.record;
    record.root.set("races", record.root.get("races").asNumber(0) + 1);

    rollerX = 4;
    boosting = false;
    result = RACE_RESULT_NONE;
    awards.race = 0;
    firstShift = true;
    throttleValue = 0;
    clutchValue = 0;

    createControls();

    record.addBuiltins();
    car = std::make_unique<Car>(playersCar(game_, trackDistance));
    car->trackDistanceScale = trackDistanceScale;

    if (car->hasEnoughNos) createNitrousButton();

    showTreeLight = true;
    treeLightTimer = 0;

    state = State::Prerace;
    garbageUpdatesRemaining = 3;
    showInitialized = true;
    car->setRaceMode(CAR_RACE_MODE_PRERACE);

    lightTrack();
}

void Race::lightTrack() {
    Platform& platform = game_.platform;
    trackLights = platform.createPointLightsAtNodes(TRACK_MODEL, "Bulb");
    for (PointLightId light : trackLights) {
        platform.setPointLight(light, Color{0, 0, 0, 0}, Color{0.8, 0.8, 0, 1},
                               Color{0.8, 0.8, 0, 1}, 0.3, 0.03, 0.005);
    }
}

void Race::removeTrackLights() {
    for (PointLightId light : trackLights) game_.platform.removePointLight(light);
    trackLights.clear();
}

// --- one frame -------------------------------------------------------------------

void Race::update(double delta) {
    treeLight.update(delta);

    if (raceStarted) updateReplayRecording(delta);

    // The sled's wheels turn with the tractor, before set-up too.
    if (car) sledWheelRotation = std::fmod(sledWheelRotation + delta * car->speed * 20, 360.0);

    if (resourcesAdded && !showInitialized) showAfterLoaded();
    if (!showInitialized) return;

    for (auto& [name, sc] : screenControls) sc.update(game_, delta);
    keyPoll_.poll(game_.platform);

    if (game_.platform.lastSpecialKey() == SPECIAL_KEY_BACK) {
        screenControlPointerUp("exit", 0, 0);
        return;
    }

    dt = delta;

    if (boosting) {
        car->boostTime -= delta;
        if (car->boostTime <= 0) {
            car->boostTime = 0;
            car->boostAmount = 0;
            boosting = false;
        }
    }

    if (ScreenControl* feet = control("feet")) {
        const std::string text = formatNumber(std::floor(car->distance));
        if (feet->label != text) {
            feet->label = text;
            feet->modified = true;
            updateScreenControl(game_, *feet);
        }
    }

    if (!car->isFinished) rollerX -= ROLLER_SPEED * delta;

    CarContext context{game_.platform, game_.random, isInReplay};
    car->update(context, delta);

    updateState(delta);
}

void Race::updateReplayRecording(double delta) {
    if (!isInReplay) {
        ReplaySample sample;
        sample.distance = car->distance;
        sample.wheelRotation = car->wheelRotation;
        sample.sledWheelRotation = sledWheelRotation;
        sample.dirtRate = car->dirtRate;
        sample.bounceZ = car->bounceZ;
        sample.x = car->x;
        replay.record(delta, sample);
        return;
    }
    if (replay.done()) {
        // The replay has shown its last sample: on to the result board. The
        // pull is no longer running, so nothing more is recorded.
        isInReplay = false;
        raceStarted = false;
        state = State::Postrace;
        removeAllControls();
        return;
    }
    if (const ReplaySample* sample = replay.play(delta)) {
        car->distance = sample->distance;
        car->wheelRotation = sample->wheelRotation;
        car->dirtRate = static_cast<int>(sample->dirtRate);
        car->bounceZ = sample->bounceZ;
        car->x = sample->x;
        sledWheelRotation = sample->sledWheelRotation;
    }
}

void Race::updateState(double delta) {
    switch (state) {
        case State::Prerace:
            updatePrerace();
            break;
        case State::Counting:
            updateCounting(delta);
            break;
        case State::Racing:
            updateRacing(delta);
            break;
        case State::Replay:
            updateReplayState();
            break;
        case State::Postrace:
            updatePostrace(delta);
            break;
        case State::None:
            break;
    }
}

void Race::updatePrerace() {
    if (garbageUpdatesRemaining > 0) {
        --garbageUpdatesRemaining;
        return;
    }
    car->distance = 0;
    if (car->speed < 0.5) car->speed = 0;
    if (car->speed < 0.1) state = State::Counting;
}

void Race::updateCounting(double delta) {
    treeLightTimer += delta;
    if (treeLightTimer > FIRST_SHIFT_SECONDS && firstShift) {
        car->shiftUp();
        firstShift = false;
    }
    if (treeLightTimer > GREEN_LIGHT_SECONDS) {
        raceStarted = true;
        if (car->distance >= BAD_START_DISTANCE) result = RACE_RESULT_BAD_START;
        treeLightTimer = 0;
        car->setRaceMode(CAR_RACE_MODE_RACE);
        state = State::Racing;
    }
}

void Race::updateRacing(double delta) {
    // The clock starts on the first racing update and runs until the
    // tractor passes the track length.
    if (!raceClock) {
        raceClock = 0.0;
    } else if (car->distance < trackDistance) {
        *raceClock += delta;
    }
    if (car->isFinished) {
        car->finish(game_.platform);
        raceFinished();
    }
}

void Race::updateReplayState() {
    if (isInReplay) return;
    raceStarted = false;
    removeAllControls();
    state = State::Postrace;
}

void Race::updatePostrace(double delta) {
    resultCountTimeLeft -= delta;
    if (resultCount < RESULTS_COUNT && resultCountTimeLeft <= 0) {
        resultCountTimeLeft = RESULT_ROW_SECONDS;
        ++resultCount;
        if (resultCount != 2) game_.platform.playSound(RESULT_ROW_SOUND);
    }
    const bool exitDue = postraceExitTimeLeft > 0;
    postraceExitTimeLeft -= delta;
    if (exitDue && postraceExitTimeLeft <= 0) {
        checkAchievements();
        createPostRaceControls();
    }
}

// --- judging -------------------------------------------------------------------------

void Race::raceFinished() {
    Platform& platform = game_.platform;
    platform.log("Race Finished");
    car->setAccelerating(0);
    showTreeLight = false;
    postraceExitTimeLeft = POSTRACE_EXIT_SECONDS;
    enterReplay();

    const double maxDistance = car->maxDistance;
    const double biggest =
        std::max({car->powerCurve.low, car->powerCurve.mid, car->powerCurve.high});
    const double classWinning = WinningAmounts[getCarClass(biggest) - 1];
    const PullJudgement judgement = judgePull(result, maxDistance, game_.raceGoalDistance,
                                              game_.raceFixedPayout, classWinning, LosingAmount);
    result = judgement.result;
    awards.race = judgement.award;
    switch (judgement.kind) {
        case PayoutKind::Quick:
            platform.log("Quick pull earned " + formatNumber(awards.race));
            break;
        case PayoutKind::Fixed:
            platform.log("Fixed payout of " + formatNumber(awards.race));
            break;
        case PayoutKind::ClassTable:
            platform.log("WinningAmounts payout of " + formatNumber(awards.race));
            break;
        case PayoutKind::None:
        case PayoutKind::Losing:
            break;
    }

    game_.record.addMoney(awards.race);
    if (game_.raceResults != nullptr) game_.raceResults->postRaceUpdate(result, maxDistance);
    game_.saveGame();
    platform.setBannerAdVisible(true);
}

void Race::enterReplay() {
    state = State::Replay;
    isInReplay = true;
    car->distance = 0;
    replay.startPlayback();
    car->setAccelerating(0);
    showTreeLight = false;
    removeAllControls();
    screenControls.emplace(
        "skip",
        makeScreenControl(game_, "skip", "Skip", {1000, 668}, "Menu System/Button.png", true, false,
                          false, std::nullopt, std::nullopt, "Menu System/ButtonPressed.png"));
}

void Race::checkAchievements() {
    PlayerRecord& record = game_.record;
    const double maxDistance = car->maxDistance;
    const std::string tractor = selectedTractorName();
    for (const PullAchievement& a : PULL_ACHIEVEMENTS) {
        if (maxDistance < a.feet) continue;
        if (a.tractor != nullptr && tractor != a.tractor) continue;
        if (record.flag(a.flag)) continue;
        record.setFlag(a.flag, true);
        game_.platform.sendHostCommand(std::string("unlockAchievement ") + a.id);
    }
    game_.platform.sendHostCommand("submitDistance " +
                                   std::to_string(leaderboardNumber(selectedTractorClass())) + " " +
                                   formatNumber(maxDistance));
}

// --- leaving -------------------------------------------------------------------------

void Race::leave(bool fullScreenAd) {
    game_.platform.setBannerAdVisible(false);
    cleanUp();
    game_.setMode(MODE_RACESELECTION);
    if (fullScreenAd) game_.platform.sendHostCommand("showFullScreenAd");
}

void Race::cleanUp() {
    removeTrackLights();
    removeAllControls();
    if (car) {
        car->finish(game_.platform);
        car->cleanUp(game_.platform);
    }
    raceClock.reset();
    result = RACE_RESULT_NONE;
    treeLightTimer = 0;
    showTreeLight = true;
    dt = 0;
    resultCount = 0;
    resultCountTimeLeft = 0;
    postraceExitTimeLeft = POSTRACE_EXIT_SECONDS;
    raceStarted = false;
    replay.clear();
    isInReplay = false;
    state = State::None;
    car.reset();
    showInitialized = false;
}

std::string Race::selectedTractorName() const {
    return game_.record.selectedCar();
}

std::string Race::selectedTractorClass() const {
    const TractorItem* tractor = game_.record.getActiveCar();
    return tractor != nullptr ? tractor->carClass : std::string();
}

}  // namespace tg
