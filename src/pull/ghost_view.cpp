// A ghost pull on the pull screen: the other tractor run in step with the
// player's, drawn see-through in its own lane, its distance on a second
// dial, and where it finished on the result board.

#include <algorithm>
#include <cmath>

#include "base/number_text.h"
#include "data/asset_registry.h"
#include "pull/day_track.h"
#include "pull/race.h"
#include "pull/result_board.h"
#include "pull/track_scene.h"
#include "ui/layout.h"

namespace tg {

namespace {

inline constexpr const char* DIAL = "ui/controls/ShiftKnob.png";
// The ghost's dial stands left of the player's, a little smaller.
inline constexpr double GHOST_DIAL_X = 880;
// Scales the knob's width and height alike, so the picture keeps its proportions.
inline constexpr double GHOST_DIAL_SCALE = 0.8;
inline constexpr double GHOST_DIAL_OPACITY = 0.8;

}  // namespace

// With no ghost in the entry nothing is created, and the other methods here return early when
// run_.ghost is null.
void Race::startGhost() {
    const std::shared_ptr<const GhostPull>& pull = ctx_.controller.pullEntry().ghost;
    if (pull) run_.ghost = std::make_shared<GhostRun>(pull);
}

// Moves the ghost on by one recorded update, so it has to be called once per update of the
// player's pull to keep the two in step. After the player's pull has left the driving states it
// does nothing.
void Race::stepGhost() {
    GhostRun* ghost = run_.ghost.get();
    const bool driving = run_.state == PullState::Prerace || run_.state == PullState::Counting ||
                         run_.state == PullState::Racing;
    if (ghost == nullptr || ghost->ended() || !driving) return;
    ghost->step();
    // Its countdown and its launch beside the player's, then its distance.
    if (ghost->ended()) {
        // Reached once, at the step that ends the ghost, because later calls return at the check
        // above. The trace is copied, then its greatest distance and slip point are taken from the
        // ghost's tractor.
        run_.ghostTrace = ghost->trace();
        run_.ghostTrace.maxDistance = ghost->maxDistance();
        run_.ghostTrace.slipDistance = ghost->tractor().slipDistance;
    }
}

void Race::recordGhostFrame() {
    if (!run_.ghost) return;
    const Car& car = run_.ghost->tractor();
    // The braces fill GhostFrame by position, so a field moved or added there must be matched
    // here; several are plain doubles and a mix-up would still compile.
    run_.ghostFrames.push_back({car.distance, car.x, car.wheelRotation, car.xRot, car.bounceZ,
                                run_.ghost->sledWheelRotation()});
}

void Race::renderGhost() {
    if (!run_.ghost) return;
    // A copy, since the replay overwrites only the fields a GhostFrame holds; the others stay as
    // the ghost's run left them.
    Car pose = run_.ghost->tractor();
    double sledWheels = run_.ghost->sledWheelRotation();
    if (run_.replayPlaying() && !run_.ghostFrames.empty()) {
        // Where the ghost stood when the replay's sample on show was taken.
        const std::size_t key = std::max<std::size_t>(run_.replay.keyIndex(), 1) - 1;
        // Key indices 0 and 1 both give frame 0, and 5 gives frame 4. An index beyond the recorded
        // frames holds the last one, so a replay longer than the ghost's frames still has a pose.
        const GhostFrame& f = run_.ghostFrames[std::min(key, run_.ghostFrames.size() - 1)];
        pose.distance = f.distance;
        pose.x = f.x;
        pose.wheelRotation = f.wheelRotation;
        pose.xRot = f.xRot;
        pose.bounceZ = f.bounceZ;
        sledWheels = f.sledWheelRotation;
    }
    // The offset moves the rig sideways only; distance stays the ghost's own, so the gap to the
    // player is the true one.
    renderRig(pose, LANE_CENTRE_X + GHOST_LANE_OFFSET, sledWheels, GHOST_OPACITY);
}

void Race::renderGhostDial() {
    if (!run_.ghost) return;
    Platform& platform = ctx_.platform;
    const bool flipped = ctx_.settings.flippedGauges;
    // If the texture's size is not known the knob counts as 120 by 120, which makes this dial 96
    // by 96.
    const Size knob = ctx_.textures.getTextureDimensions(DIAL).value_or(Size{120, 120});
    const Size size{knob.width * GHOST_DIAL_SCALE, knob.height * GHOST_DIAL_SCALE};
    // Anchor and x must get the same flipped value, so that the dial changes sides together with
    // the other gauges.
    const Rect r = placeRect(platform, gaugePoint(CLUTCH_ANCHOR, flipped),
                             {gaugeX(GHOST_DIAL_X, flipped), BOTTOM_NUB_Y}, size);
    const double cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    platform.draw().drawQuad(DIAL, cx, cy, r.width(), r.height(), 0, GHOST_DIAL_OPACITY);
    const double shown = run_.ghost->tractor().distance;
    // Rounded down, so a foot shows only once it is reached: 149.9 reads 149.
    platform.draw().drawText("ui", formatNumber(std::floor(shown)), cx, cy, true);
    platform.draw().drawText("boardSmall", run_.ghost->pull().name, cx,
                             r.top - 14 * uiScale(platform), true);
}

void Race::renderGhostOnBoard(double boardX, double boardY, double ui) {
    // The verdict compares two tractors, so the player's must exist as well as the ghost.
    if (!run_.ghost || !run_.car) return;
    Platform& platform = ctx_.platform;
    // The player's distance and stop time come first, then the ghost's. Both pairs have the same
    // types, so swapping them would turn the verdict round without a compile error.
    const GhostResultText text =
        ghostResultText(run_.ghost->pull().name, run_.car->maxDistance, run_.car->stopSeconds,
                        run_.ghost->maxDistance(), run_.ghost->stopSeconds());
    platform.draw().drawText("boardSmall", text.theirs, boardX, boardY, true);
    platform.draw().drawText("boardSmall", text.verdict, boardX, boardY + 28 * ui, true);
    // Said above the rows: this one counts on no board.
    if (run_.practice)
        platform.draw().drawText("boardSmall", practiceTrackText(run_.ghost->pull().day), boardX,
                                 boardY - 132 * ui, true);
}

// Without a ghost the snapshot's ghost fields, and practice too, keep the values they came with.
void Race::addGhost(PullSnapshot& s) const {
    if (!run_.ghost) return;
    s.ghost = true;
    s.ghostName = run_.ghost->pull().name;
    s.ghostDistance = run_.ghost->tractor().distance;
    s.ghostMaxDistance = run_.ghost->maxDistance();
    s.ghostEnded = run_.ghost->ended();
    s.ghostUpdates = run_.ghost->updates();
    s.practice = run_.practice;
    // The result line is filled only after the race, when the player's figures are final, and
    // joins the same two texts the board draws.
    if (run_.state == PullState::Postrace && run_.car) {
        const GhostResultText text =
            ghostResultText(run_.ghost->pull().name, run_.car->maxDistance, run_.car->stopSeconds,
                            run_.ghost->maxDistance(), run_.ghost->stopSeconds());
        s.boardGhost = text.theirs + " / " + text.verdict;
    }
}

}  // namespace tg
