// Ranked pulls: the server's ticket seeds the pull, the inputs of every
// update are recorded, and the whole pull goes to the server to be run again.
#include <algorithm>
#include <cmath>

#include "contract/online_rules.h"
#include "data/player_record.h"
#include "pull/day_track.h"
#include "pull/race.h"
#include "pull/scoring.h"

namespace tg {

namespace {

// Tilt moves the tractor sideways only, never its distance; a hundredth of a
// unit keeps a sensor's noise from filling the submission.
double tiltStep(double reading) {
    return std::round(reading * 100) / 100;
}

bool listHolds(const std::vector<int>& list, int index) {
    return std::binary_search(list.begin(), list.end(), index);
}

}  // namespace

void Race::beginRankedPull() {
    const int board = leaderboardNumber(selectedTractorClass());
    const GhostPull* ghost = ctx_.controller.pullEntry().ghost.get();
    // A ghost on today's track is raced for the board like any pull; on
    // another day's it is practice on its track, and no ticket of the
    // server's is spent on it (a linked career still hears of it).
    const bool today = ghost == nullptr || todaysTrackSeed(ctx_.settings, board) == ghost->seed;
    run_.ticket = parseTicketReply(ctx_.platform.native().sendHostCommand(
        "pullTicket " + std::to_string(board) + (today ? "" : " practice")));
    if (ghost != nullptr) {
        const bool own = run_.ticket && isDeviceTicket(run_.ticket->ticket);
        // The day may have turned since the ghost was fetched.
        if (run_.ticket && !own && run_.ticket->seed != ghost->seed) run_.ticket.reset();
        if (!run_.ticket || own) {
            run_.practice = true;
            run_.trackNotice = practiceTrackText(ghost->day) + ", not ranked";
            // A device's own ticket takes any seed: the ghost's track.
            if (run_.ticket) run_.ticket->seed = ghost->seed;
            ctx_.random.seed(ghost->seed);
            if (run_.ticket) run_.rankedSetup = captureSetup(ctx_.record);
            return;
        }
    }
    if (!run_.ticket) return;  // offline: the pull plays as it always has, unranked
    // Every draw of the pull, the track's randomness first, comes from the
    // seed the ticket gave: a server's is the day's track of the board.
    ctx_.random.seed(run_.ticket->seed);
    if (!isDeviceTicket(run_.ticket->ticket)) run_.trackNotice = todaysTrackText(run_.ticket->seed);
    run_.rankedSetup = captureSetup(ctx_.record);
}

void Race::playRecordedInputs() {
    const PullInputs* inputs = start_.recordedInputs.get();
    if (inputs == nullptr) return;
    const std::size_t update = run_.recorder.inputs().size();
    if (update >= inputs->size()) return;
    const int index = static_cast<int>(update);
    if (listHolds(inputs->throttleSet, index)) applyThrottle(inputs->throttle[update]);
    if (listHolds(inputs->clutchSet, index)) applyClutch(inputs->clutch[update]);
    if (listHolds(inputs->nitrousPressed, index)) pressNitrous();
}

void Race::recordInputs(double delta) {
    if (run_.state != PullState::Prerace && run_.state != PullState::Counting &&
        run_.state != PullState::Racing) {
        return;
    }
    const Vec3 tilt = ctx_.platform.input().accelerometer();
    run_.recorder.sample(delta, tiltStep(tilt.x), tiltStep(tilt.y));
    // A pull that never ends is not worth sending.
    if (run_.recorder.inputs().size() > MAX_PULL_UPDATES) run_.ticket.reset();
}

void Race::submitRankedPull() {
    if (!run_.ticket) return;
    PullSubmission submission;
    submission.ticket = run_.ticket->ticket;
    submission.seed = run_.ticket->seed;
    submission.board = leaderboardNumber(selectedTractorClass());
    submission.distance = run_.car->maxDistance;
    submission.award = run_.award;
    submission.stopSeconds = run_.car->stopSeconds;
    submission.event = ctx_.controller.pullEntry().event;
    // Raced for the board: it names the pull it raced.
    if (run_.ghost && !run_.practice) submission.against = run_.ghost->pull().id;
    submission.setup = run_.rankedSetup;
    submission.inputs = run_.recorder.inputs();
    // A ranked pull may be raced by others: a device's own is on no board.
    if (!isDeviceTicket(run_.ticket->ticket)) run_.sentTicket = run_.ticket->ticket;
    run_.ticket.reset();
    ctx_.platform.native().sendHostCommand("submitPull " + encodeSubmission(submission));
}

}  // namespace tg
