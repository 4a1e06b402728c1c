#pragma once

// What hosts and tools may see of a pull: the browser host's state hook, the
// pull simulator and the browser test read this and nothing else of the pull
// screen. The state is its enum; pullStateName gives its text where it
// leaves the game.

#include <optional>
#include <string>

#include "pull/pull_layout.h"
#include "pull/pull_state.h"
#include "pull/scoring.h"

namespace tg {

struct PullSnapshot {
    PullState state = PullState::None;
    bool hasTractor = false;
    bool started = false;                // from the green light until the result board
    double distance = 0;                 // feet, as shown (the replay's during the replay)
    double maxDistance = 0;              // feet
    std::optional<double> slipDistance;  // feet at which the wheels first lost grip
    double speed = 0;                    // mph
    double rpm = 0;
    double clock = 0;  // seconds from the green light until the track length was passed
    int result = RACE_RESULT_NONE;
    double award = 0;     // points
    double throttle = 0;  // slider values, 0 (down) to 1 (up)
    double clutch = 0;
    int resultCount = 0;  // result board rows counted in
    bool nitrousOffered = false;
    // The light tree: lamps lit (stage, three ambers, then the green or,
    // after a jumped start, red) and whether it is on screen.
    int treeLamps = 0;
    bool treeShown = false;
    double throttleCue = 0;  // opacity of "HOLD THE THROTTLE UP BEFORE THE GREEN", 0 when gone
    std::optional<double> launchRpm;  // the engine at the green light
    // What the player is told of the launch (a bogged one), empty when nothing.
    std::string notice;
    bool slipping = false;  // the wheels spin: the spin sound and heavier dirt
    bool fullPull = false;  // the track's length was passed
    std::string banner;     // the banner's title over the track, empty when none
    // The result board's words, once it is up.
    std::string boardGoal, boardDistance, boardVerdict, boardAward;
    // Seconds from the green light to the hard stop, once the tractor got there.
    std::optional<double> stopSeconds;
    // A ghost pull: whose, where its tractor stands (feet), its result so
    // far, whether its pull has ended and after how many updates, whether
    // this pull is practice, and what the board says of the two.
    bool ghost = false;
    std::string ghostName;
    double ghostDistance = 0, ghostMaxDistance = 0;
    bool ghostEnded = false;
    int ghostUpdates = 0;
    bool practice = false;
    std::string boardGhost;
    // How to leave it, once every row is in: "Touch Screen To Return",
    // "Enter to return" or "A to return", as the player last played.
    std::string boardPrompt;
    int chartPoints = 0;        // points of the chart's engine-speed line
    bool chartHasBest = false;  // the best pull of the event is drawn beside it
    // Where the player's fingers go on the viewport as it is now, pixels
    // (mirrored with swapped controls).
    PullControlPlaces places;
};

}  // namespace tg
