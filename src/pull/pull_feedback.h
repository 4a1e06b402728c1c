#pragma once

// What the pull shows and plays around the physics so a player feels it: the
// light tree, the cue to hold the throttle up, the notice of a launch that
// bogged down, the wheels' slip, the stop, the full pull and the backfire on
// a lift. None of it feeds back into the tractor: it reads the pull and
// never moves it.

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "pull/pull_state.h"

namespace tg {

// A throttle slider value (0..1) at or above this counts as held up: the cue
// fades.
inline constexpr double THROTTLE_HELD_UP = 0.9;
inline constexpr double THROTTLE_CUE_FADE_PER_SECOND = 4;  // opacity per second
// The cue's words, line by line beside its arrow.
inline constexpr const char* THROTTLE_CUE_LINES[] = {"HOLD THE", "THROTTLE UP", "BEFORE",
                                                     "THE GREEN"};
// An engine that meets the drive below this never pulls the sled off the
// line: it bogs down at idle, whatever the throttle does after.
inline constexpr double BOGGED_RPM = 1000;
// A tractor slower than this at the green has not got going.
inline constexpr double BOGGED_SPEED = 0.5;  // mph
inline constexpr const char* BOGGED_NOTICE =
    "Bogged down: the engine was at idle when the drive engaged. Hold the throttle up before the "
    "green";
// A lift backfires when the throttle falls from at least BACKFIRE_FROM to at
// most BACKFIRE_TO with the engine at BACKFIRE_RPM or more.
inline constexpr double BACKFIRE_FROM = 0.6;
inline constexpr double BACKFIRE_TO = 0.2;
inline constexpr double BACKFIRE_RPM = 3000;
// The heavier dirt thrown by spinning wheels, particles per second a wheel.
inline constexpr double SLIP_SPRAY_RATE = 45;
// The slip sign flashes: lit for this share of each flash, dim between.
inline constexpr double SLIP_FLASHES_PER_SECOND = 3;
inline constexpr double SLIP_LIT_SHARE = 0.6;
inline constexpr double SLIP_DIM_OPACITY = 0.3;
inline constexpr const char* SLIP_SIGN = "ui/controls/SlipIcon.png";
inline constexpr double FULL_PULL_BANNER_SECONDS = 3;
inline constexpr double BANNER_FADE_SECONDS = 0.4;

inline constexpr const char* THROTTLE_CUE = "race/ThrottleCue.png";
inline constexpr const char* NOTICE_PLATE = "race/Notice.png";
inline constexpr const char* TIRE_SPIN_SOUND = "sound/TireSpin.ogg";
inline constexpr const char* STOP_HORN_SOUND = "sound/StopHorn.ogg";
inline constexpr const char* FULL_PULL_SOUND = "sound/FullPull.ogg";
inline constexpr const char* BACKFIRE_SOUND = "sound/EngineBackFire.ogg";

// The slip sign's opacity so many seconds after the green.
double slipSignOpacity(double secondsSinceGreen);

struct PullFeedback {
    int treeLampsLit = 0;  // lamps of the light tree lit so far, the green one included
    double secondsSinceGreen = 0;
    double throttleCueOpacity = 0;  // 0 hidden .. 1
    bool throttleHeldHigh = false;  // armed for a backfire on the next lift
    // The engine when the first gear went in, and whether the launch bogged
    // down there (told from the green light on).
    std::optional<double> engagedRpm;
    bool bogged = false;
    bool slipping = false;  // the spin sound and the heavier dirt are on
    SoundHandle slipSound = -1;
    std::vector<EmitterId> spray;  // the heavier dirt, one per driven wheel
    bool fullPull = false;         // the track's length has been passed
    bool stopMarked = false;       // the horn has marked the stop
    // The banner over the track: a title ("FULL PULL", "STOP") and a line
    // under it; shown while its time lasts, the stop's until the replay.
    std::string bannerTitle;
    std::string bannerText;
    double bannerTimeLeft = 0;  // seconds
    bool bannerHeld = false;    // the stop's banner: shown until the replay begins
};

// What the feedback reads after an update: the pull and the tractor as they
// stand.
struct FeedbackReading {
    PullState state = PullState::None;
    double countdownSeconds = 0;  // the countdown's clock while counting
    double throttle = 0;          // the throttle slider, 0 to 1
    double trackFeet = 300;       // the track's length
    bool launchKnown = false;     // the launch is judged already
    int gear = 0;
    double rpm = 0;
    double speed = 0;                   // mph
    double distance = 0;                // feet
    double maxDistance = 0;             // feet
    std::optional<double> stopSeconds;  // the time to the hard stop, once reached
    bool finished = false;
    bool slipping = false;  // the driven wheels spin
    bool stopped = false;   // the tractor has come to its dead stop
};

// What one update of the feedback calls for, played in this order.
struct FeedbackCues {
    std::optional<double> launchRpm;  // the launch judged now: the engine at the green
    int lampsLitBefore = 0;           // lamps after these, up to treeLampsLit, lit now
    bool slipBegan = false;           // the spin sound and the heavier dirt start
    bool slipEnded = false;
    bool fullPull = false;  // the track's length passed: its sound
    bool stopHorn = false;  // the dead stop: the horn
    bool backfire = false;  // a lift with the engine up
};

// Advances the feedback by one update of `delta` seconds from what the pull
// reads after it.
FeedbackCues advanceFeedback(PullFeedback& feedback, const FeedbackReading& reading, double delta);

// The banner over the track is up (it takes the light tree's place).
bool bannerShown(const PullFeedback& feedback);

}  // namespace tg
