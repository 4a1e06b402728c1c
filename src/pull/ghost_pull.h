#pragma once

// A pull from the online boards raced beside the player's as a ghost: what
// the server sends of it (its set-up, its track and its inputs, as verified),
// and its run again on the same pull screen the player drives, one update
// for each of the player's, so that it reaches what it reached, frame for
// frame.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/game_context.h"
#include "data/asset_registry.h"
#include "data/player_record.h"
#include "pull/ghost_platform.h"
#include "pull/pull_chart.h"
#include "pull/pull_recording.h"
#include "sim/car.h"

namespace tg {

// The lateral offset of the ghost's lane from the player's, world units: it
// runs down the other half of the dirt.
inline constexpr double GHOST_LANE_OFFSET = -12;
// How much of the ghost shows, 0 to 1.
inline constexpr double GHOST_OPACITY = 0.45;

struct GhostPull {
    std::string id;    // the board pull's id, as a challenge link names it
    std::string name;  // who pulled it
    int board = 0;
    int event = QUICK_PULL_EVENT;
    std::string day;         // "2024-06-01": the UTC day whose track it ran on
    std::uint32_t seed = 0;  // that track
    double distance = 0;     // feet, as the server verified it
    std::optional<double> stopSeconds;
    PullSetup setup;
    PullInputs inputs;
    int beaten = 0;  // pulls that have beaten it on its track
};

// Where the ghost stood at one update, for the replay.
struct GhostFrame {
    double distance = 0;  // feet
    double x = 0;         // lateral offset, world units
    double wheelRotation = 0, xRot = 0, bounceZ = 0, sledWheelRotation = 0;
};

// The server's answer for one pull (GET /v1/pulls/ID); false with a reason
// for anything else.
bool decodeGhostPull(std::string_view json, GhostPull& out, std::string& error);

// The ghost's pull run again. It steps once for every update of the
// player's pull, from the update after set-up, until its recording ends.
class GhostRun {
public:
    explicit GhostRun(std::shared_ptr<const GhostPull> pull);
    ~GhostRun();
    GhostRun(const GhostRun&) = delete;
    GhostRun& operator=(const GhostRun&) = delete;

    // The next recorded update; nothing once the pull has ended.
    void step();
    // Every update left at once (the player's pull ended first).
    void runToEnd();
    bool ended() const { return ended_; }
    int updates() const { return static_cast<int>(updates_); }

    const GhostPull& pull() const { return *pull_; }
    // The ghost's tractor as it stands after its last update that moved it
    // (kept as it stood once its pull has ended), for drawing beside the
    // player's.
    const Car& tractor() const { return pose_; }
    double sledWheelRotation() const { return sledWheelRotation_; }
    // Its greatest distance so far, feet; at the end, its result.
    double maxDistance() const { return pose_.maxDistance; }
    std::optional<double> stopSeconds() const { return pose_.stopSeconds; }
    // Its pull's trace for the chart, as its own pull screen recorded it.
    const PullTrace& trace() const;

private:
    class World;
    std::shared_ptr<const GhostPull> pull_;
    std::unique_ptr<World> world_;
    std::size_t updates_ = 0;
    bool ended_ = false;
    Car pose_;
    double sledWheelRotation_ = 0;
};

}  // namespace tg
