/*
 * Runs one pull as a state machine: set-up, staging, countdown, the drive, its replay and the
 * result board. An update first records or replays a sample, then takes the inputs, steps the
 * ghost and the car, and last lets the current state decide whether to move on. What one pull
 * changes sits in run_, which endRun replaces with a fresh one after releasing what it holds on
 * the platform. The pull is judged, paid and saved as the replay begins; achievements and the
 * distance go out later, when the result board's exits are due.
 */
#include "pull/race.h"

#include <algorithm>
#include <cmath>

#include "base/math.h"
#include "base/number_text.h"
#include "contract/online_rules.h"
#include "data/asset_registry.h"
#include "data/career_action.h"
#include "data/catalogue.h"
#include "data/player_record.h"
#include "pull/track_scene.h"
#include "sim/car.h"
#include "ui/key_poll.h"

namespace tg {

namespace {

inline constexpr const char* TRACK_MODEL = "race/Track/Track.bai";
inline constexpr const char* RESULT_ROW_SOUND = "sound/shift_sound.ogg";

}  // namespace

Race::Race(GameContext& ctx) : treeLight("race/FlagFrame", 640, 200, 10), ctx_(ctx) {
    // x and X are bound without actions: the keyboard never drives the tractor.
    keyPoll_ = setKeyBindings({{'x', KeyBinding{}}, {'X', KeyBinding{}}});
}

Race::~Race() = default;

// --- entry and set-up ------------------------------------------------------------

void Race::show() {
    if (!resourcesAdded) {
        // The first pull of the game registers its assets; the set-up waits
        // for the next update so the renderer can load them meanwhile.
        ctx_.textures.addRaceResources();
        ctx_.platform.draw().loadDeclaredResources();
        ctx_.platform.audio().loadDeclaredSounds();
        resourcesAdded = true;
        return;
    }
    showAfterLoaded();
}

void Race::showAfterLoaded() {
    Platform& platform = ctx_.platform;
    // Clears whatever an earlier pull left, so the set-up below starts from the defaults of Run.
    endRun();
    platform.draw().setGlobalLightEnabled(true);

    createControls();

    setUpPull(ctx_.record);
    // Has to come before the career step, which carries the ticket; a pull without one passes an
    // empty string.
    beginRankedPull();
    // The pull's start is a step of the career: it burns fuel and oil below.
    ctx_.controller.careerStep(
        CareerAction{.kind = CAREER_PULL_START,
                     .ticket = run_.ticket ? run_.ticket->ticket : std::string(),
                     .event = !ctx_.controller.pullEntry().quick});
    run_.car = std::make_unique<Car>(playersCar(ctx_, trackDistance));
    startGhost();
    Car& car = *run_.car;
    car.trackDistanceScale = trackDistanceScale;
    if (const std::optional<double> fixed = start_.trackRandomness) car.trackRandomness = *fixed;

    // Asks the car whether there is enough nitrous, so it must follow the car's construction.
    if (car.hasEnoughNos) createNitrousButton();
    // What the pull has spent (the pull counter, fuel and oil) is kept at
    // once: a pull left early or an app killed mid-pull must not get it back.
    saveGame(ctx_);

    // Leaving None also stops update from running the set-up again on the next frame.
    run_.state = PullState::Prerace;
    car.setRaceMode(CAR_RACE_MODE_PRERACE);

    lightTrack();
}

// Puts a yellow light at each "Bulb" node of the track model and keeps the ids, which
// removeTrackLights needs to take them off the platform again.
void Race::lightTrack() {
    Platform& platform = ctx_.platform;
    run_.trackLights = platform.draw().createPointLightsAtNodes(TRACK_MODEL, "Bulb");
    for (PointLightId light : run_.trackLights) {
        platform.draw().setPointLight(light, Color{0, 0, 0, 0}, Color{0.8, 0.8, 0, 1},
                                      Color{0.8, 0.8, 0, 1}, 0.3, 0.03, 0.005);
    }
}

void Race::removeTrackLights() {
    for (PointLightId light : run_.trackLights) ctx_.platform.draw().removePointLight(light);
    run_.trackLights.clear();
}

// --- one frame -------------------------------------------------------------------

void Race::update(double delta) {
    treeLight.update(delta);

    // Runs before the car moves, so a sample holds the state the previous update left. The update
    // that turns the light green records nothing; the next one stores the first sample.
    if (run_.state == PullState::Racing) {
        recordSample(delta);
    } else if (run_.replayPlaying()) {
        playReplay(delta);
    }

    // The sled's wheels turn with the tractor, before set-up too.
    if (run_.car)
        sledWheelRotation = std::fmod(sledWheelRotation + delta * run_.car->speed * 20, 360.0);

    // Picks up the set-up that show put off on the first pull. Below this point the state is not
    // None, so run_.car exists.
    if (resourcesAdded && run_.state == PullState::None) showAfterLoaded();
    if (run_.state == PullState::None) return;
    Car& car = *run_.car;
    playRecordedInputs();

    for (auto& [which, sc] : screenControls) sc.update(ctx_, delta);
    keyPoll_.poll(ctx_.platform);

    // The back key acts as a release of Exit. Nothing may follow it in this update, because
    // leaving ends the run and destroys the Car that the local reference points to.
    if (ctx_.platform.input().lastSpecialKey() == SPECIAL_KEY_BACK) {
        controlReleased(PullControl::Exit);
        return;
    }

    applyHeldControls(delta);
    run_.dt = delta;

    // A nitrous shot lasts until its time is used up. Both car fields are then zeroed, so a last
    // frame longer than the time left carries no negative remainder over.
    if (run_.boosting) {
        car.boostTime -= delta;
        if (car.boostTime <= 0) {
            car.boostTime = 0;
            car.boostAmount = 0;
            run_.boosting = false;
        }
    }

    // The dial is gone once the controls are removed, hence the null check. It shows whole feet
    // and is redrawn only when the text changes: moving from 12.3 to 12.9 keeps "12" and costs
    // nothing.
    if (ScreenControl* feet = control(PullControl::Feet)) {
        const std::string text = formatNumber(std::floor(car.distance));
        if (feet->label != text) {
            feet->label = text;
            feet->modified = true;
            updateScreenControl(ctx_, *feet);
        }
    }

    if (!car.isFinished) run_.rollerX -= ROLLER_SPEED * delta;

    recordInputs(delta);
    stepGhost();
    CarContext context{ctx_.platform, ctx_.random, run_.replayPlaying()};
    car.update(context, delta);

    updateState(delta);
    updateFeedback(delta);
}

void Race::recordSample(double delta) {
    const Car& car = *run_.car;
    ReplaySample sample;
    sample.distance = car.distance;
    sample.wheelRotation = car.wheelRotation;
    sample.sledWheelRotation = sledWheelRotation;
    sample.dirtRate = car.dirtRate;
    sample.bounceZ = car.bounceZ;
    sample.x = car.x;
    run_.replay.record(delta, sample);
    recordTrace();
    recordGhostFrame();
}

void Race::playReplay(double delta) {
    // Once the board is up the rest of the same update goes on in Postrace, so the board's clock
    // gets its first step in this frame.
    if (run_.replay.done()) {
        // The replay has shown its last sample: on to the result board.
        showResultBoard();
        return;
    }
    if (const ReplaySample* sample = run_.replay.play(delta)) {
        Car& car = *run_.car;
        car.distance = sample->distance;
        car.wheelRotation = sample->wheelRotation;
        car.dirtRate = static_cast<int>(sample->dirtRate);
        car.bounceZ = sample->bounceZ;
        car.x = sample->x;
        sledWheelRotation = sample->sledWheelRotation;
    }
}

void Race::showResultBoard() {
    run_.state = PullState::Postrace;
    removeAllControls();
}

void Race::updateState(double delta) {
    switch (run_.state) {
        case PullState::Prerace:
            updatePrerace();
            break;
        case PullState::Counting:
            updateCounting(delta);
            break;
        case PullState::Racing:
            updateRacing(delta);
            break;
        case PullState::Replay:
            updateReplayState();
            break;
        case PullState::Postrace:
            updatePostrace(delta);
            break;
        case PullState::None:
            break;
    }
}

void Race::updatePrerace() {
    // With the count at 3, three updates are passed over and the fourth is the first to look at
    // the speed.
    if (run_.garbageUpdatesRemaining > 0) {
        --run_.garbageUpdatesRemaining;
        return;
    }
    Car& car = *run_.car;
    // Holds the tractor at the start line while it settles, so the distance found at the green
    // light was covered during the countdown.
    car.distance = 0;
    // Creeping counts as standing: a speed of 0.4 becomes 0 here and passes the next test in the
    // same update, while 0.6 waits for another one.
    if (car.speed < 0.5) car.speed = 0;
    if (car.speed < 0.1) run_.state = PullState::Counting;
}

void Race::updateCounting(double delta) {
    Car& car = *run_.car;
    const CountdownStep step = advanceCountdown(run_.countdown, delta);
    if (step.shiftUp) car.shiftUp();
    if (step.green) {
        // Marks the jumped start before the pull is driven; raceFinished hands this result to
        // judgePull, and checkAchievements stops on it.
        if (car.distance >= BAD_START_DISTANCE) run_.result = RACE_RESULT_BAD_START;
        car.setRaceMode(CAR_RACE_MODE_RACE);
        run_.state = PullState::Racing;
    }
}

void Race::updateRacing(double delta) {
    Car& car = *run_.car;
    // Advanced before the finish test, so the last update of the drive is still counted if the
    // track length has not been passed.
    advancePullClock(run_.raceClock, delta, car.distance, trackDistance);
    if (car.isFinished) {
        car.finish(ctx_.platform);
        raceFinished();
    }
}

void Race::updateReplayState() {
    // The flag alone already ends replayPlaying, so no more samples are applied; this is the step
    // that brings up the board.
    if (run_.replaySkipped) showResultBoard();
}

void Race::updatePostrace(double delta) {
    const ResultBoardStep step = advanceResultBoard(run_.board, delta);
    if (step.rowSound) ctx_.platform.audio().playSound(RESULT_ROW_SOUND);
    // Achievements and the distance are sent here rather than at judging, and only then do the
    // controls for leaving the board appear.
    if (step.exitsDue) {
        checkAchievements();
        createPostRaceControls();
    }
}

// --- judging -------------------------------------------------------------------------

void Race::raceFinished() {
    Platform& platform = ctx_.platform;
    Car& car = *run_.car;
    platform.host().log("Race Finished");
    // The other pull's result is known before this one is judged.
    if (run_.ghost) {
        while (!run_.ghost->ended()) stepGhost();
    }
    car.setAccelerating(0);
    run_.showTreeLight = false;
    run_.board.exitTimeLeft = POSTRACE_EXIT_SECONDS;
    enterReplay();

    // enterReplay has just set distance back to 0 for the playback; maxDistance is a separate
    // field and still holds what the pull reached.
    const double maxDistance = car.maxDistance;
    const double biggest = std::max({car.powerCurve.low, car.powerCurve.mid, car.powerCurve.high});
    // The tractor's class comes from the strongest of its three power figures. Classes count from
    // 1 and the table from 0, so class 1 reads entry 0; a class below 1 would read outside the
    // table.
    const double classWinning = WinningAmounts[getCarClass(biggest) - 1];
    const PullEntry& entry = ctx_.controller.pullEntry();
    const PullJudgement judgement = judgePull(run_.result, maxDistance, entry.goalDistance,
                                              entry.fixedPayout, classWinning, LosingAmount);
    run_.result = judgement.result;
    run_.award = judgement.award;
    switch (judgement.kind) {
        case PayoutKind::Quick:
            platform.host().log("Quick pull earned " + formatNumber(run_.award));
            break;
        case PayoutKind::Fixed:
            platform.host().log("Fixed payout of " + formatNumber(run_.award));
            break;
        case PayoutKind::ClassTable:
            platform.host().log("WinningAmounts payout of " + formatNumber(run_.award));
            break;
        case PayoutKind::None:
        case PayoutKind::Losing:
            break;
    }

    // When the balance would pass the limit nothing is added, not even a part. run_.award stays as
    // judged, so the snapshot still reports the full sum.
    if (!ctx_.record.addMoney(run_.award))
        platform.host().log("The award of " + formatNumber(run_.award) +
                            " points is not added: the balance would pass " +
                            formatNumber(MAX_MONEY) + ", the most a save keeps exactly");
    if (resultListener != nullptr) resultListener->postRaceUpdate(run_.result, maxDistance);
    saveGame(ctx_);
    // The save above already holds any nitrous burnt, so cleanUp need not save for it again.
    run_.nitrousUnsaved = false;
    platform.native().setBannerAdVisible(true);
    pullJudged();
}

// Rewinds the recording and swaps the driving controls for Skip. The car object is reused:
// playReplay writes the samples into it.
void Race::enterReplay() {
    Car& car = *run_.car;
    run_.state = PullState::Replay;
    car.distance = 0;
    run_.replay.startPlayback();
    car.setAccelerating(0);
    run_.showTreeLight = false;
    removeAllControls();
    addBoardButton(PullControl::Skip, "Skip", SKIP_PLACE);
}

void Race::checkAchievements() {
    // A jumped start earns nothing: no achievement, no place on the board.
    if (run_.result == RACE_RESULT_BAD_START) return;
    const double maxDistance = run_.car->maxDistance;
    const std::vector<const PullAchievement*> earned =
        markAchievements(ctx_.record, maxDistance, selectedTractorName());
    for (const PullAchievement* a : earned)
        ctx_.platform.native().sendHostCommand(std::string("unlockAchievement ") + a->id);
    const bool unlocked = !earned.empty();
    // A flag stands for an achievement sent: it is kept as soon as it is
    // set, not at some later save the app may never reach.
    if (unlocked) saveGame(ctx_);
    // Sent for every pull that was not a jumped start, whether or not it earned an achievement.
    ctx_.platform.native().sendHostCommand(
        "submitDistance " + std::to_string(leaderboardNumber(selectedTractorClass())) + " " +
        formatNumber(maxDistance));
    submitRankedPull();
}

// --- what others see -------------------------------------------------------------------

PullSnapshot Race::snapshot() const {
    PullSnapshot s;
    s.state = run_.state;
    s.started = run_.started();
    // Empty until the clock first runs, which reads as 0.
    s.clock = run_.raceClock.value_or(0.0);
    s.result = run_.result;
    s.award = run_.award;
    s.throttle = run_.throttleValue;
    s.clutch = run_.clutchValue;
    s.resultCount = run_.board.rows;
    s.nitrousOffered = screenControls.count(PullControl::Nitrous) != 0;
    s.places = pullControlPlaces(ctx_.platform, ctx_.settings.flippedGauges);
    // Without a tractor these fields keep the defaults of PullSnapshot, and hasTractor stays
    // false.
    if (const Car* car = run_.car.get()) {
        s.hasTractor = true;
        s.distance = car->distance;
        s.maxDistance = car->maxDistance;
        s.slipDistance = car->slipDistance;
        s.speed = car->speed;
        s.rpm = car->rpm;
        s.stopSeconds = car->stopSeconds;
    }
    addFeedback(s);
    addGhost(s);
    return s;
}

// --- leaving -------------------------------------------------------------------------

void Race::leave(bool fullScreenAd) {
    cleanUp();
    ctx_.controller.setMode(MODE_RACESELECTION);
    if (fullScreenAd) ctx_.platform.native().sendHostCommand("showFullScreenAd");
}

// The save has to come before endRun, which resets the flag with the rest of the run; a second
// call therefore finds nothing left to save.
void Race::cleanUp() {
    // Nitrous burnt by a pull left before it was judged.
    if (run_.nitrousUnsaved) saveGame(ctx_);
    ctx_.platform.native().setBannerAdVisible(false);
    endRun();
}

// Lights, controls and the car are released while run_ still holds their ids and pointers; the
// reset at the end would lose them. It also works on a run that was never set up, as the first
// pull does. Members outside Run, such as bestTraces and start_, live on.
void Race::endRun() {
    stopRumble();
    removeTrackLights();
    removeAllControls();
    if (run_.car) {
        run_.car->finish(ctx_.platform);
        run_.car->cleanUp(ctx_.platform);
    }
    stopFeedback();
    run_ = {};
}

std::string Race::selectedTractorName() const {
    return ctx_.record.selectedCar();
}

std::string Race::selectedTractorClass() const {
    const TractorItem* tractor = ctx_.record.getActiveCar();
    // With no active tractor the class is an empty string.
    return tractor != nullptr ? tractor->carClass : std::string();
}

}  // namespace tg
