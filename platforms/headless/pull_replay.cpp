#include "headless/pull_replay.h"

#include <memory>

#include "common/scratch_directory.h"
#include "headless/headless_platform.h"
#include "headless/host_loop.h"
#include "pull/scoring.h"
#include "shell/boot.h"
#include "shell/game.h"

namespace tg {

PullReplayResult replayPull(const PullSetup& setup, std::uint32_t seed, const PullInputs& inputs,
                            const PullEntry& base) {
    PullReplayResult out;
    // The pull saves the game when it is judged: a directory of its own.
    const ScratchDirectory storage("tillgrove-replay-");
    if (storage.path().empty()) {
        out.error = "cannot make a temporary storage directory";
        out.fault = true;
        return out;
    }
    HeadlessPlatform platform(storage.path());
    platform.setClock(0);
    // The pull asks for its ticket as in play and is seeded from the answer.
    platform.setHostReply("pullTicket", "replay " + std::to_string(seed));
    std::unique_ptr<Game> game = startGame(platform, std::uint64_t{0});
    applySetup(setup, game->record);

    PullStart start{base};
    start.recordedInputs = std::make_shared<PullInputs>(inputs);
    game->startPull(start);
    out.distances.reserve(inputs.size());

    std::size_t update = 0;
    bool ended = false;
    for (; update < inputs.size(); ++update) {
        platform.setAccelerometer(Vec3{inputs.tiltX[update], inputs.tiltY[update], 0});
        runFrame(platform, *game, inputs.frameSeconds[update]);
        const PullSnapshot pull = game->pullSnapshot().value_or(PullSnapshot{});
        if (!pull.hasTractor) {
            out.error = "the pull could not be set up";
            return out;
        }
        out.distances.push_back(pull.distance);
        if (pull.state == "replay" || pull.state == "postrace") {
            if (pull.result == RACE_RESULT_BAD_START) {
                // A jumped start is never sent to the boards.
                out.error = "a bad start is not ranked";
                return out;
            }
            out.distance = pull.maxDistance;
            out.result = pull.result;
            out.award = pull.award;
            out.stopSeconds = pull.stopSeconds;
            // The judged update sets the replay going from the start line;
            // the tractor stood where it was.
            out.distances.back() =
                out.distances.size() > 1 ? out.distances[out.distances.size() - 2] : 0;
            ended = true;
            ++update;
            break;
        }
    }
    if (!ended) {
        out.error = "the inputs end before the pull does";
        return out;
    }
    if (update != inputs.size()) {
        out.error = "the inputs go on after the pull ended";
        return out;
    }
    out.ok = true;
    return out;
}

}  // namespace tg
