#pragma once

// The pull screen (`Race`): builds the player's tractor, stages it, counts
// down to the green light, drives the tractor every frame until it has stood
// still for good, judges and pays the pull, plays the replay, shows the result
// board, reports achievements and the leaderboard distance, and returns to the
// pull selection screen.
//
// Fields are public, as the screen's record: tests and the pull simulator
// read them, and the simulator drives the pull through the same pointer
// handlers the platform calls.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "pull/replay.h"
#include "pull/scoring.h"
#include "shell/screen.h"
#include "sim/car.h"
#include "ui/screen_control.h"
#include "ui/touch_control.h"
#include "ui/util.h"

namespace tg {

class Game;

inline constexpr int RESULTS_COUNT = 4;  // result board rows that are counted in
inline constexpr double GREEN_LIGHT_SECONDS = 5.5;
inline constexpr double FIRST_SHIFT_SECONDS = 5.4;
inline constexpr double RESULT_ROW_SECONDS = 0.7;
inline constexpr double POSTRACE_EXIT_SECONDS = 1.0;

class Race : public Screen {
public:
    enum class State { None, Prerace, Counting, Racing, Replay, Postrace };

    explicit Race(Game& game);
    ~Race() override;

    // --- screen module --------------------------------------------------------
    void show() override;
    void update(double delta) override;
    void render() override;
    void cleanUp() override;
    void screenControlPointerDown(const std::string& name, double x, double y) override;
    void screenControlPointerMove(const std::string& name, double x, double y) override;
    void screenControlPointerUp(const std::string& name, double x, double y) override;

    // --- steps (public for the simulator and tests) -----------------------------
    void showAfterLoaded();
    void raceFinished();
    void enterReplay();
    void checkAchievements();
    // Slider positions are layout y; each returns the slider's new value.
    double setThrottleFromLayoutY(double layoutY);
    double setClutchFromLayoutY(double layoutY);
    void pressNitrous();

    // The tractor, from set-up until leaving.
    Car& tractor() { return *car; }
    bool hasTractor() const { return car != nullptr; }

    // --- fields ---------------------------------------------------------------
    std::unique_ptr<Car> car;
    State state = State::None;
    std::map<std::string, ScreenControl> screenControls;
    double trackDistance = 300;       // feet, the same for every pull
    double trackDistanceScale = 1.0;  // world units per foot
    int result = RACE_RESULT_NONE;
    struct Awards {
        double race = 0;  // points paid for this pull
    } awards;
    double treeLightTimer = 0;  // countdown clock, seconds
    bool firstShift = true;
    bool raceStarted = false;
    bool showTreeLight = true;
    int garbageUpdatesRemaining = 3;
    bool boosting = false;
    int resultCount = 0;
    double resultCountTimeLeft = 0;  // seconds
    double postraceExitTimeLeft = POSTRACE_EXIT_SECONDS;
    bool isInReplay = false;
    PullRecording replay;
    bool resourcesAdded = false;
    bool showInitialized = false;
    double dt = 0;  // the last frame time, seconds
    // Seconds from the green light until the tractor passes the track length.
    std::optional<double> raceClock;

    // Track, sled and roller.
    std::vector<std::string> trackModels{"race/Track/Track.bai"};
    std::vector<double> trackModelCameraFar{20000};
    int trackModelIndex = 1;
    double rollerX = 4;            // world units
    double sledWheelRotation = 0;  // degrees; kept between pulls
    std::vector<PointLightId> trackLights;

    AnimControl treeLight;     // the waving start flag
    double throttleValue = 0;  // last value of the throttle slider
    double clutchValue = 0;    // last value of the clutch slider

private:
    void updateState(double delta);
    void updatePrerace();
    void updateCounting(double delta);
    void updateRacing(double delta);
    void updateReplayState();
    void updatePostrace(double delta);
    void updateReplayRecording(double delta);
    void leave(bool fullScreenAd);
    void createControls();
    void createNitrousButton();
    void createPostRaceControls();
    void removeAllControls();
    ScreenControl* control(const std::string& name);
    void lightTrack();
    void removeTrackLights();
    // Moves the knob to the slider position and gives the slider's value.
    double updateScrollNub(const std::string& knob, double layoutY);

    // Drawing (gauges.cpp, track_scene.cpp).
    void renderNitrousIcon();
    void renderScene();
    void renderGauges();
    void renderResultBoard();
    std::string selectedTractorName() const;
    std::string selectedTractorClass() const;

    Game& game_;
    KeyPoll keyPoll_;
};

}  // namespace tg
