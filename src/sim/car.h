#pragma once

// The simulated tractor of one pull: its record with the defaults every
// tractor starts from, the drivetrain and traction model that moves it
// against the sled, and its sound, smoke, dirt and drawing.
//
// Units: distance feet, speed mph, engine speed rpm, power hp, time seconds,
// 3D rotations degrees. One foot of pull is `trackDistanceScale` world units.
//
// The tractor holds no reference to the world: whatever a call needs (the
// platform, the game's random generator, whether the pull plays its replay)
// is passed to it, so a test can drive a tractor with a fake platform and a
// seeded generator.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/catalogue.h"
#include "platform/platform.h"

namespace tg {

class Catalogue;
struct GameContext;
class PlayerRecord;
class Random;

inline constexpr int CAR_RACE_MODE_PRERACE = 0;  // before the green light
inline constexpr int CAR_RACE_MODE_RACE = 1;     // from the green light on

inline constexpr double HARD_STOP_DISTANCE = 500;  // feet; no tractor gets further

// Which engine loop plays.
enum class CarSoundState : int { None = 0, Idle = 1, TwoK = 2, FourK = 3, SixK = 4 };
inline constexpr CarSoundState CAR_SOUND_STATE_NONE = CarSoundState::None;
inline constexpr CarSoundState CAR_SOUND_STATE_IDLE = CarSoundState::Idle;
inline constexpr CarSoundState CAR_SOUND_STATE_2K = CarSoundState::TwoK;
// Kept for the numbering; never entered.
inline constexpr CarSoundState CAR_SOUND_STATE_4K = CarSoundState::FourK;
inline constexpr CarSoundState CAR_SOUND_STATE_6K = CarSoundState::SixK;

inline constexpr double RACE_CAR_SCALE = 1.7;  // every model piece is drawn at this scale

// What one tractor update needs from the world around it.
struct CarContext {
    Platform& platform;
    Random& random;
    bool replayPlaying = false;  // the pull screen is playing back its recording
};

// The three pieces of one drawn tractor.
struct CarRenderItems {
    RenderItem body = -1;
    RenderItem rearWheels = -1;
    RenderItem frontWheels = -1;
};

struct Car {
    // --- identity and assets ------------------------------------------------
    std::string carClass;  // "Hot Farm", "Super Farm" or "Super Stock"
    std::string model;
    std::string meshName;  // body sub-model inside `model`
    std::string texture;
    Vec3 frontWheelOffset{0, 0, 0};  // model units, relative to the body origin
    Vec3 rearWheelOffset{0, 0, 0};
    std::string driveType = "FWD";  // informational only
    bool isPlayersCar = false;

    // --- engine and drivetrain ------------------------------------------------
    double baseHP = 0;      // class horsepower
    PowerCurve powerCurve;  // hp at the three curve points (not percent, once built)
    double maxRPM = 6000;   // where the power curve ends
    double rpm = 0;
    double acceleratorRatio = 0.0;  // throttle, 0..1
    bool isAccelerating = false;
    int gear = 0;  // 0 neutral, -1 reverse, 1..numberOfGears forward
    int numberOfGears = 0;
    std::map<int, double> gearRatios;  // gear number to ratio, 0 and -1 included
    double mass = 0;
    double egt = 13;    // exhaust gas temperature gauge reading
    double boost = 40;  // turbo boost gauge reading
    double maxBoost = 40;
    double targetBoost = 0;

    // --- nitrous ---------------------------------------------------------------
    bool hasEnoughNos = false;          // the tank holds more than one shot
    double boostHP = 0;                 // hp added while the nitrous fires
    double boostTime = 0;               // seconds of nitrous left
    double boostConsumptionAmount = 0;  // tank units one shot uses
    double boostAmount = 0;             // hp currently added to the power curve

    // --- motion and pull state -----------------------------------------------
    double speed = 0;                 // ground speed, mph
    double wheelSpeed = 0;            // speed of the driven wheels without slip, mph
    double maxSpeed = 0;              // mph
    double distance = 0;              // feet
    double maxDistance = 0;           // feet, outside the replay: the pull's result
    double trackDistance = 0;         // nominal track length, feet
    double trackDistanceScale = 1.0;  // world units per foot
    double trackRandomness = 1.0;     // drawn once per pull in [0.95, 1.05)
    bool isSlipping = false;
    std::optional<double> slippingSpeedIncreaseAmt;  // mph per update while slipping
    int raceMode = CAR_RACE_MODE_PRERACE;
    double stalledTime = 0;  // seconds stood still since the green light, summed
    bool isFinished = false;
    bool tireStopPlayed = false;  // the dead-stop latch
    bool atHardStop = false;      // stopped at HARD_STOP_DISTANCE for the rest of the pull
    double secondsRacing = 0;     // seconds of updates since the green light
    // Seconds from the green light to the moment the tractor reached the
    // hard stop, within the update that got there; none before it does.
    std::optional<double> stopSeconds;
    bool braking = false;     // clutch pressed hard in the first quarter
    bool halfClutch = false;  // clutch let out in the first quarter: wheelie
    double dt = 0;            // frame time of the last update, seconds
    // Where the driven wheels first lost grip, feet; none while they hold.
    std::optional<double> slipDistance;

    // --- presentation -----------------------------------------------------------
    double x = 0;              // lateral offset from the lane centre, world units
    double wheelRotation = 0;  // degrees
    double xRot = 0;           // wheelie pitch, degrees
    double xRotRatio = 0;      // 0..1 along the wheelie
    double bounceZ = 0;        // body lift
    double bounceTime = 0;     // seconds left of the current bob
    double totalBounceTime = 0;
    double bounceStart = 0;
    double bounceTarget = 0;
    double maxWheelieDistance = 80;          // feet
    double maxWheelieRotation = 25;          // degrees
    double maxWheelieCompressionDist = 5.0;  // body lift at the top of the wheelie
    Vec3 exhaustOffset{3.5, 4, 11};
    Vec3 exhaustDirection{0, 0, 1};
    Vec3 dirtDirection{-0.5, 0, 0.6};
    Vec3 replayDirtDirection{0, -0.5, 0.6};
    CarSoundState soundState = CAR_SOUND_STATE_NONE;
    SoundHandle soundId = -1;  // the engine loop playing, -1 none
    bool boostSoundPlaying = false;
    double maxEmissionRate = 0;  // exhaust particles per second before the factor
    double emissionFactor = 0;
    int dirtRate = 0;                     // dirt particles per second; recorded for the replay
    std::vector<EmitterId> emitters;      // exhaust smoke, one per port
    std::vector<EmitterId> dirtEmitters;  // two, left then right

    // --- power ------------------------------------------------------------------
    // Power at the current rpm, nitrous included.
    double getHP() const;
    static double mphToFeetPerSecond(double mph) { return mph * 1.46666; }

    // --- operations of the pull screen ----------------------------------------------
    void setAccelerating(double ratio);
    void shiftUp();
    void setRaceMode(int mode) { raceMode = mode; }
    // One frame of simulation; dt in seconds.
    void update(CarContext& context, double dt);
    // Stops the engine and turbo sounds; the pull is over for this tractor.
    void finish(Platform& platform);
    // Removes the emitters and returns every field to the defaults.
    void cleanUp(Platform& platform);

    // --- steps of the update (public so tests can run them alone) ----------------
    // The drive step: runs on the frame time stored by the previous update.
    void applyAccelerator(Random& random);
    void updateBoost(Platform& platform, double delta);
    void updateWheelie();

    // --- sound, particles and drawing ---------------------------------------------
    void setupSmoke();
    // Creates and starts the exhaust emitters (one per port) and the two dirt emitters.
    void setupEmitters(Platform& platform, int exhaustPorts);
    void updateEmitters(Platform& platform, bool replayPlaying);
    void updateSound(Platform& platform);
    void updateBounce(Random& random, double dt, bool replayPlaying);
    void applyAccelerometer(const Platform& platform);
    // Draws the tractor with its origin at world position (x, y, z).
    CarRenderItems render(Platform& platform, double x, double y, double z) const;
    // Draws one tractor's body and wheel pairs. `car` is the tractor whose
    // wheelie is shown; the shop passes none. `scale` is ignored: every piece
    // is drawn at RACE_CAR_SCALE.
    static CarRenderItems renderModels(Platform& platform, const std::string& model,
                                       const std::string& mesh, const std::string& texture,
                                       double x, double y, double z, double wheelRotation,
                                       double xRotation, double zRotation, double scale,
                                       Vec3 frontWheelOffset, Vec3 rearWheelOffset, const Car* car);
};

// The class horsepower (CAR_ACTUAL_HP) of a catalogue tractor.
double getBaseHPForCar(const TractorItem& record);

// Builds the selected tractor of `record` for a pull over `trackDistance`
// feet: catalogue record, installed parts, service record, custom gears and
// nitrous. Uses up one unit of fuel and of each oil in `record` (not saved).
// Creates the tractor's emitters on `platform`; draws its track randomness
// from `random`.
Car playersCar(Platform& platform, Random& random, PlayerRecord& record, const Catalogue& items,
               double trackDistance);
// The same with the game's platform, generator, player record and catalogue.
Car playersCar(GameContext& ctx, double trackDistance);

// (x, y) turned by `degrees` in the x-y plane.
std::pair<double, double> rotate2D(double x, double y, double degrees);

// Draws the named piece of a model at world position (x, y, z), turned by
// rx, ry, rz degrees. Always at RACE_CAR_SCALE; `scale` is ignored.
RenderItem renderSubModel(Platform& platform, const std::string& model, const std::string& submodel,
                          const std::string& texture, double x, double y, double z, double scale,
                          double rx, double ry, double rz);

}  // namespace tg
