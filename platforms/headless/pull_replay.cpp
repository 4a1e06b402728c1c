#include "headless/pull_replay.h"

#include <cmath>
#include <memory>

#include "data/career.h"
#include "data/catalogue.h"
#include "data/race_info.h"
#include "headless/headless_platform.h"
#include "headless/pull_fingers.h"
#include "headless/scratch_directory.h"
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

    PullEntry entry = base;
    entry.recordedInputs = std::make_shared<PullInputs>(inputs);
    game->startPull(entry);
    out.distances.reserve(inputs.size());

    std::size_t update = 0;
    bool ended = false;
    for (; update < inputs.size(); ++update) {
        platform.setAccelerometer(Vec3{inputs.tiltX[update], inputs.tiltY[update], 0});
        platform.beginFrame();
        game->update(inputs.frameSeconds[update]);
        game->render();
        platform.endFrame();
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

namespace tg {

std::string playRankedPull(const RankedPullPlay& play) {
    return playRankedPullOutcome(play).submission;
}

RankedPullOutcome playRankedPullOutcome(const RankedPullPlay& play) {
    RankedPullOutcome out;
    const ScratchDirectory storage("tillgrove-ranked-");
    if (storage.path().empty()) return out;
    HeadlessPlatform platform(storage.path());
    platform.setClock(0);
    platform.setHostReply("pullTicket", play.ticket + " " + std::to_string(play.seed));
    std::unique_ptr<Game> game = startGame(platform, std::uint64_t{7});
    PlayerRecord& record = game->record;
    if (play.record) {
        record.root = *play.record;
    } else {
        record.cars().set(play.tractor, defaultVehicleSave());
        record.addCarPartsBin(play.tractor);
        record.setSelectedCar(play.tractor);
        Value& car = *record.carRecord(play.tractor);
        for (const auto& [category, part] : play.parts) car.set(category, part);
        if (!play.gears.empty()) {
            Value gears = Value::table();
            for (double ratio : play.gears) gears.append(ratio);
            car.set("CustomGears", gears);
        }
    }
    PullEntry entry;
    if (!play.eventClass.empty()) {
        const RaceLevel* level = raceInfo().level(play.eventClass, play.eventNumber);
        // A career's record was entered where it is kept; a fresh one here.
        if (level == nullptr ||
            (!play.record && enterEvent(record, play.eventClass, play.eventNumber)))
            return out;
        entry =
            PullEntry{.quick = false, .goalDistance = level->goal, .fixedPayout = level->Payout};
    }
    game->startPull(entry);
    PullSnapshot pull = game->pullSnapshot().value_or(PullSnapshot{});
    PullFingers fingers(platform, pull.places);
    constexpr double STEP = 1.0 / 60;
    for (int k = 0; k < 60 * 120; ++k) {
        if (k >= 1) {
            const double t = k * STEP;
            if (play.keysAndPad) {
                // W held (the throttle ramps), taps of it later, the clutch
                // pedal eased on and off early.
                platform.input().key(InputKey::W, t < 6 || (t > 7 && std::fmod(t, 0.5) < 0.3));
                platform.input().padAxis(PadAxis::LeftTrigger, t > 1 && t < 2 ? 0.6 : 0);
            } else if (!play.varied) {
                fingers.throttle(1);
            } else {
                fingers.throttle(
                    t < 3
                        ? 0.4
                        : (t < 6.5 ? 1.0 : (t < 7 ? 0.85 : (t < 9 ? 1.0 : (t < 11 ? 0.7 : 0.95)))));
                fingers.clutch(t > 1 && t < 2 ? 0.8 : 0);
                platform.setAccelerometer(t > 8 && t < 10 ? Vec3{0.3, 9.7, 0} : Vec3{0, 9.8, 0});
            }
            if (play.noisyTilt) {
                platform.setAccelerometer(
                    Vec3{0.4 * std::sin(k * 0.7), 9.8 + 0.05 * std::cos(k * 1.3), 0.1});
            }
        }
        platform.beginFrame();
        game->update(STEP);
        game->render();
        platform.endFrame();
        bool sent = false;
        for (const std::string& command : platform.hostCommands()) {
            if (command.rfind("submitPull ", 0) == 0) {
                out.submission = command.substr(11);
                sent = true;
            }
        }
        if (sent || !game->pullSnapshot()) break;
    }
    out.commands = platform.hostCommands();
    out.record = record.root;
    return out;
}

}  // namespace tg
