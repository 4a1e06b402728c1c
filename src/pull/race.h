#pragma once

// The pull screen (`Race`): builds the player's tractor, stages it, counts
// down to the green light, drives the tractor every frame until it has stood
// still for good, judges and pays the pull, plays the replay, shows the result
// board, reports achievements and the leaderboard distance, and returns to the
// pull selection screen.
//
// Everything one pull changes lives in `Run`, set back to its defaults in one
// place when the pull ends. Hosts and tools see the pull through snapshot();
// tests may read the run itself.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/game_context.h"
#include "base/screen.h"
#include "platform/platform.h"
#include "pull/ghost_pull.h"
#include "pull/light_tree.h"
#include "pull/pull_chart.h"
#include "pull/pull_control.h"
#include "pull/pull_controls.h"
#include "pull/pull_feedback.h"
#include "pull/pull_recording.h"
#include "pull/pull_snapshot.h"
#include "pull/pull_start.h"
#include "pull/pull_state.h"
#include "pull/race_result_listener.h"
#include "pull/replay.h"
#include "pull/result_board.h"
#include "pull/scoring.h"
#include "sim/car.h"
#include "ui/key_poll.h"
#include "ui/screen_control.h"
#include "ui/touch_control.h"

namespace tg {

inline constexpr int PRERACE_IGNORED_UPDATES = 3;
// The strip along the bottom of the result board that its exit area leaves
// to the Facebook button, layout units.
inline constexpr double EXIT_AREA_STRIP = 100;

class Race : public Screen {
public:
    // Everything one pull changes.
    struct Run {
        PullState state = PullState::None;
        std::unique_ptr<Car> car;
        int result = RACE_RESULT_NONE;
        double award = 0;  // points paid for this pull
        Countdown countdown;
        bool showTreeLight = true;
        int garbageUpdatesRemaining = PRERACE_IGNORED_UPDATES;
        bool boosting = false;
        bool nitrousUnsaved = false;  // a shot was burnt since the last save
        bool replaySkipped = false;   // "Skip" was released during the replay
        ResultBoardClock board;
        PullRecording replay;
        double dt = 0;  // the last frame time, seconds
        // Seconds from the green light until the tractor passes the track length.
        std::optional<double> raceClock;
        double rollerX = 4;        // world units
        double throttleValue = 0;  // last value of the throttle slider
        double clutchValue = 0;    // last value of the clutch slider
        std::vector<PointLightId> trackLights;
        bool exitAreaShown = false;  // the result board's "exitPostRace" is on the platform
        // A ranked pull: the server's ticket, the set-up it was built from and
        // the inputs of every update until it ended.
        std::optional<PullTicket> ticket;
        std::string sentTicket;  // the ticket of the pull sent to the boards
        // Said while the pull is staged: today's track, or the practice's.
        std::string trackNotice;
        PullSetup rankedSetup;
        PullRecorder recorder;
        HeldInputState held;  // keyboard and pad
        // Another player's pull beside this one: its run, where it stood at
        // each of this pull's replay samples, and its trace for the chart.
        // A ghost pull on another track than today's is practice: not ranked.
        std::shared_ptr<GhostRun> ghost;
        std::vector<GhostFrame> ghostFrames;
        PullTrace ghostTrace;
        bool practice = false;

        // The tree, the cues and the sounds around the physics (pull_feedback.cpp).
        PullFeedback feedback;
        // The chart's trace of this pull, and the best earlier pull of the
        // same event as it stood when this one was judged.
        PullTrace trace;
        std::optional<PullTrace> bestTrace;

        // From the green light until the result board.
        bool started() const { return pullStarted(state); }
        // The recording is on show.
        bool replayPlaying() const { return state == PullState::Replay && !replaySkipped; }
    };

    explicit Race(GameContext& ctx);
    ~Race() override;

    // --- screen module --------------------------------------------------------
    void show() override;
    void update(double delta) override;
    void render() override;
    void cleanUp() override;
    void screenControlPointerDown(const std::string& name, double x, double y) override;
    void screenControlPointerMove(const std::string& name, double x, double y) override;
    void screenControlPointerUp(const std::string& name, double x, double y) override;
    void viewportChanged() override;
    std::vector<DrawnControl> drawnControls() const override;

    // The next pull starts so (the controller hands it over before show()).
    void prepare(PullStart start) { start_ = std::move(start); }

    // What hosts and tools may see of the pull as it stands.
    PullSnapshot snapshot() const;

    // --- steps (public for tests) -------------------------------------------------
    void showAfterLoaded();
    void raceFinished();
    void enterReplay();
    void checkAchievements();
    // A finger's slider positions are layout y; each returns the slider's new value.
    double setThrottleFromLayoutY(double layoutY);
    double setClutchFromLayoutY(double layoutY);
    // A pedal's or key's value, 0 to 1, taken as it is; the knob follows.
    void setThrottle(double value);
    void setClutch(double value);
    void pressNitrous();
    // The sliders' values as the car hears them, from a finger or a replay.
    void applyThrottle(double value);
    void applyClutch(double value);

    // The tractor, from set-up until leaving.
    Car& tractor() { return *run_.car; }
    const Car& tractor() const { return *run_.car; }
    bool hasTractor() const { return run_.car != nullptr; }
    // The chart's trace of the pull so far: its countdown, then its distance.
    const PullTrace& pullTrace() const { return run_.trace; }
    const Run& run() const { return run_; }
    PullState state() const { return run_.state; }

    // --- kept from pull to pull -------------------------------------------------
    RaceResultListener* resultListener = nullptr;  // set by the controller
    std::map<PullControl, ScreenControl> screenControls;
    double trackDistance = 300;       // feet, the same for every pull
    double trackDistanceScale = 1.0;  // world units per foot
    bool resourcesAdded = false;

    // Track, sled and roller.
    std::vector<std::string> trackModels{"race/Track/Track.bai"};
    std::vector<double> trackModelCameraFar{20000};
    int trackModelIndex = 1;
    double sledWheelRotation = 0;  // degrees; kept between pulls

    AnimControl treeLight;  // the waving start flag
    // The best pull of each event in this run of the game, for the chart.
    std::map<std::string, PullTrace> bestTraces;

private:
    PullStart start_;

    void updateState(double delta);
    void updatePrerace();
    void updateCounting(double delta);
    void updateRacing(double delta);
    void updateReplayState();
    void updatePostrace(double delta);
    void recordSample(double delta);
    // Ranked pulls (race_ranked.cpp).
    void beginRankedPull();
    void playRecordedInputs();
    void recordInputs(double delta);
    void submitRankedPull();
    // Ghost pulls (ghost_view.cpp).
    void startGhost();
    void stepGhost();
    void recordGhostFrame();
    void renderGhost();
    void renderGhostDial();
    void renderGhostOnBoard(double boardX, double boardY, double ui);
    void addGhost(PullSnapshot& s) const;
    // The tractor, its sled and weight box in a lane, `opacity` 1 for the
    // player's own.
    void renderRig(const Car& car, double laneX, double sledWheels, double opacity);
    void playReplay(double delta);
    void showResultBoard();
    void leave(bool fullScreenAd);
    // Releases what the pull holds on the platform and starts a fresh run.
    void endRun();
    void createControls();
    void createNitrousButton();
    void createPostRaceControls();
    // A button of the result board's group (Skip, Post to Facebook, Challenge).
    void addBoardButton(PullControl which, const std::string& label, Point place);
    ScreenControlValues exitAreaValues();
    // The words that say how to leave the result board, as the player last
    // played, and the button over them.
    std::string returnPrompt() const;
    ScreenControlValues returnPromptValues() const;
    // Where the prompt stands and its font: smaller and further left when
    // Challenge joins the row of buttons.
    struct ReturnPromptLook {
        Point place;
        const char* font;
    };
    ReturnPromptLook returnPromptLook() const;
    void removeAllControls();
    ScreenControl* control(PullControl which);
    // A press let go (or the back key, the exit's release).
    void controlReleased(PullControl which);
    void lightTrack();
    void removeTrackLights();
    // Keyboard and pad: pedals and keys move the sliders, the nitrous button
    // fires, the pad rumbles while the wheels slip.
    void applyHeldControls(double delta);
    void stopRumble();
    // Moves the knob to a layout y already within the slider's travel.
    void placeKnob(PullControl knob, double layoutY);

    // Feedback and the chart's trace (race_feedback.cpp).
    FeedbackReading feedbackReading() const;
    void updateFeedback(double delta);
    // The spin sound and the heavier dirt, as the cues say.
    void updateSlip(const FeedbackCues& cues);
    void recordTrace();
    void pullJudged();
    void stopFeedback();
    std::string eventKey() const;
    // The chart's other line: the ghost's pull, or the best earlier one.
    const PullTrace* chartSecondTrace() const;
    void addFeedback(PullSnapshot& s) const;
    double shownTreeOpacity() const;  // 0 when the light tree is off the screen
    void renderLightTree();
    void renderThrottleCue();
    // The bogged launch told over the track, and on the result board.
    void renderNotice(bool onBoard);
    void renderSlipIcon();
    void renderBanner();
    void renderTrackNotice();
    void renderPullChart(double cx, double cy, double scale);

    // Drawing (gauges.cpp, track_scene.cpp, result_board.cpp).
    void renderNitrousIcon();
    void renderScene();
    void renderGauges();
    void renderResultBoard();
    std::string selectedTractorName() const;
    std::string selectedTractorClass() const;

    GameContext& ctx_;
    Run run_;
    KeyPoll keyPoll_;
};

}  // namespace tg
