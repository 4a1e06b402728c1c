/*
 * Plays one scripted pull frame by frame on a headless game and collects the text of its
 * `submitPull` command. The host reply is registered before the game starts, then the player's
 * record is given or built, an event is looked up if one is named, and the pull is started. Input
 * is a function of the frame number alone, so equal plays get equal input. Setup that fails
 * returns an outcome with all its fields empty.
 */
#include "support/ranked_pull.h"

#include <cmath>
#include <memory>

#include "common/scratch_directory.h"
#include "data/career.h"
#include "data/catalogue.h"
#include "data/player_record.h"
#include "data/race_info.h"
#include "headless/headless_platform.h"
#include "headless/host_loop.h"
#include "headless/pull_fingers.h"
#include "shell/boot.h"
#include "shell/game.h"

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
    // The 7 is the same for every play; `play.seed` reaches the game only through the ticket
    // reply.
    std::unique_ptr<Game> game = startGame(platform, std::uint64_t{7});
    PlayerRecord& record = game->record;
    if (play.record) {
        record.root = *play.record;
    } else {
        record.cars().set(play.tractor, defaultVehicleSave());
        record.addCarPartsBin(play.tractor);
        record.setSelectedCar(play.tractor);
        // A reference into the record, so the parts and gears set below land in it. The
        // dereference relies on the car having been set first.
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
    // At most 7200 frames, 120 seconds of play. Frame 0 runs without input.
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
                // For example, at 6.7 s the throttle is 0.85, at 8 s it is 1.0, and from 11 s on
                // it stays at 0.95.
                fingers.throttle(
                    t < 3
                        ? 0.4
                        : (t < 6.5 ? 1.0 : (t < 7 ? 0.85 : (t < 9 ? 1.0 : (t < 11 ? 0.7 : 0.95)))));
                fingers.clutch(t > 1 && t < 2 ? 0.8 : 0);
                platform.setAccelerometer(t > 8 && t < 10 ? Vec3{0.3, 9.7, 0} : Vec3{0, 9.8, 0});
            }
            // Comes after the steps above so that the noisy reading replaces the tilt set for a
            // varied pull in the same frame.
            if (play.noisyTilt) {
                platform.setAccelerometer(
                    Vec3{0.4 * std::sin(k * 0.7), 9.8 + 0.05 * std::cos(k * 1.3), 0.1});
            }
        }
        runFrame(platform, *game, STEP);
        bool sent = false;
        for (const std::string& command : platform.hostCommands()) {
            if (command.rfind("submitPull ", 0) == 0) {
                // 11 is the length of "submitPull " with its space, which leaves only the JSON.
                out.submission = command.substr(11);
                sent = true;
            }
        }
        // A pull that ends without sending leaves `submission` empty, but the commands and record
        // are still filled in below.
        if (sent || !game->pullSnapshot()) break;
    }
    out.commands = platform.hostCommands();
    out.record = record.root;
    return out;
}

}  // namespace tg
