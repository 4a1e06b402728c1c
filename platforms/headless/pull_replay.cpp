#include "headless/pull_replay.h"

#include <memory>

#include "headless/replay_platform.h"
#include "pull/scoring.h"
#include "shell/boot.h"
#include "shell/game.h"

namespace tg {

PullReplayResult replayPull(const PullSetup& setup, std::uint32_t seed, const PullInputs& inputs,
                            const PullEntry& base, std::vector<double>* distances) {
    PullReplayResult out;
    ReplayPlatform platform;
    platform.setClock(0);
    // The pull asks for its ticket as in play and is seeded from the answer.
    platform.setHostReply("pullTicket", "replay " + std::to_string(seed));
    std::unique_ptr<Game> game = startGame(platform, std::uint64_t{0});
    applySetup(setup, game->record());

    PullStart start{base};
    start.recordedInputs = std::make_shared<PullInputs>(inputs);
    game->startPull(start);
    if (distances != nullptr) distances->reserve(inputs.size());

    std::size_t update = 0;
    bool ended = false;
    for (; update < inputs.size(); ++update) {
        platform.setAccelerometer(Vec3{inputs.tiltX[update], inputs.tiltY[update], 0});
        // Only updates: what a pull reaches never depends on what is drawn,
        // since a host may draw once for several updates or not at all.
        game->update(inputs.frameSeconds[update]);
        platform.endFrame();
        if (update == 0 && !game->pullSnapshot().value_or(PullSnapshot{}).hasTractor) {
            out.error = "the pull could not be set up";
            return out;
        }
        if (distances != nullptr) {
            distances->push_back(game->pullSnapshot().value_or(PullSnapshot{}).distance);
        }
        const std::optional<PullState> state = game->pullState();
        if (state && (*state == PullState::Replay || *state == PullState::Postrace)) {
            // The judged update sets the replay going from the start line;
            // the tractor stood where it was.
            if (distances != nullptr)
                distances->back() = distances->size() > 1 ? (*distances)[distances->size() - 2] : 0;
            ended = true;
            ++update;
            break;
        }
    }
    if (!ended) {
        out.error = "the inputs end before the pull does";
        return out;
    }
    const PullSnapshot pull = game->pullSnapshot().value_or(PullSnapshot{});
    if (pull.result == RACE_RESULT_BAD_START) {
        // A jumped start is never sent to the boards.
        out.error = "a bad start is not ranked";
        return out;
    }
    if (update != inputs.size()) {
        out.error = "the inputs go on after the pull ended";
        return out;
    }
    out.distance = pull.maxDistance;
    out.result = pull.result;
    out.award = pull.award;
    out.stopSeconds = pull.stopSeconds;
    out.ok = true;
    return out;
}

}  // namespace tg
