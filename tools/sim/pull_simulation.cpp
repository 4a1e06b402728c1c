/*
 * Runs one tractor pull through the game's own screen without a display and reports the outcome. A
 * run checks the frame times, boots a game in a scratch directory, fills the player record from
 * the options, starts the pull, and then feeds it frame by frame until it ends or time runs out.
 * Throttle and clutch follow schedules, lists of values with start times, which are parsed and
 * sorted by one function and looked up each frame by another. The figures come from the last
 * snapshot taken, and two formatters turn them into JSON or a text table.
 */
#include "pull_simulation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "base/number_text.h"
#include "common/scratch_directory.h"
#include "data/catalogue.h"
#include "data/json.h"
#include "headless/headless_platform.h"
#include "headless/host_loop.h"
#include "headless/pull_fingers.h"
#include "shell/boot.h"
#include "shell/game.h"

namespace tg {

namespace {

// Checks each name against the catalogue as it goes and stops at the first unknown one, so on
// false the record may be half filled and the caller must drop it.
bool setUpRecord(PlayerRecord& record, const PullSimulationOptions& options, std::string& error) {
    const Catalogue& items = catalogue();
    if (items.tractor(options.tractor) == nullptr) {
        error = "no tractor named \"" + options.tractor + "\" in the catalogue";
        return false;
    }
    record.resetToDefaults();
    // The save has to be stored before carRecord is dereferenced below, since the parts and
    // service items are written straight into it.
    record.cars().set(options.tractor, defaultVehicleSave());
    record.addCarPartsBin(options.tractor);
    record.setSelectedCar(options.tractor);
    record.setFlag("flippedGauges", options.swappedControls);

    Value& tractor = *record.carRecord(options.tractor);
    for (const auto& [category, part] : options.parts) {
        if (items.findPart(category, part) == nullptr) {
            error = "no part \"" + part + "\" in the category \"" + category + "\"";
            return false;
        }
        tractor.set(category, part);
    }
    Value& service = tractor["serviceItems"];
    // An option left out counts as success and keeps the level from the default save. A given one
    // replaces the whole category with a table holding that single item.
    auto setLevel = [&](const char* category, const std::optional<ServiceLevelOption>& level) {
        if (!level) return true;
        if (items.findService(category, level->item) == nullptr) {
            error = "no service item \"" + level->item + "\" in the category \"" + category + "\"";
            return false;
        }
        Value entry = Value::table();
        entry.set(level->item, level->level);
        service.set(category, entry);
        return true;
    };
    if (!setLevel("Gas", options.gas) || !setLevel("Engine Oil", options.engineOil) ||
        !setLevel("Gear Oil", options.gearOil)) {
        return false;
    }
    // Nitrous is stored as a bare number, not as an item table like the three categories above.
    if (options.nitrous) service.set("Nitrous", *options.nitrous);
    if (options.gears) {
        Value gears = Value::table();
        for (double ratio : *options.gears) gears.append(ratio);
        tractor.set("CustomGears", gears);
    }
    return true;
}

}  // namespace

bool parseSchedule(const std::string& text, Schedule& out, std::string& error) {
    Schedule schedule;
    std::size_t start = 0;
    // The test is <= so that a trailing comma still yields one last, empty piece to be parsed
    // instead of being passed over.
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::string piece =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        ScheduleStep step;
        const std::size_t at = piece.find('@');
        const std::optional<double> value = parseNumber(piece.substr(0, at));
        std::optional<double> from = 0.0;
        if (at != std::string::npos) from = parseNumber(piece.substr(at + 1));
        if (!value || !from || *value < 0 || *value > 1 || *from < 0) {
            error = "\"" + piece + "\" is not V or V@T with V from 0 to 1 and T seconds";
            return false;
        }
        step.value = *value;
        step.fromSeconds = *from;
        schedule.push_back(step);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // The lookup keeps the last step that has begun, so the list must be in time order. A stable
    // sort lets the later-written of two equal times win: "1@2,0.5@2" gives 0.5 from 2 s.
    std::stable_sort(
        schedule.begin(), schedule.end(),
        [](const ScheduleStep& a, const ScheduleStep& b) { return a.fromSeconds < b.fromSeconds; });
    out = schedule;
    return true;
}

double scheduleValueAt(const Schedule& schedule, double seconds) {
    double value = 0;
    for (const ScheduleStep& step : schedule) {
        if (step.fromSeconds <= seconds) value = step.value;
    }
    return value;
}

PullSimulationResult runPullSimulation(const PullSimulationOptions& options) {
    PullSimulationResult out;
    if (options.frameSeconds.empty()) {
        out.error = "no frame time";
        return out;
    }
    for (double seconds : options.frameSeconds) {
        // Written as a negated comparison so that NaN is refused too.
        if (!(seconds > 0) || !std::isfinite(seconds)) {
            out.error = "frame times must be positive";
            return out;
        }
    }
    // A storage directory of its own for each pull: the pull saves the game
    // when it is judged.
    const ScratchDirectory storage("tillgrove-sim-");
    if (storage.path().empty()) {
        out.error = "cannot make a temporary storage directory";
        return out;
    }
    // Platform and game are declared after the scratch directory, so they are destroyed before it.
    HeadlessPlatform platform(storage.path());
    platform.setClock(0);
    std::unique_ptr<Game> game = startGame(platform, options.seed);
    if (!setUpRecord(game->record(), options, out.error)) return out;
    game->settings().flippedGauges = options.swappedControls;

    PullStart entry;
    entry.entry.quick = !options.goal.has_value();
    entry.entry.goalDistance = options.goal;
    entry.entry.fixedPayout = options.payout;
    entry.trackRandomness = options.randomness;
    game->startPull(entry);

    PullSnapshot pull = game->pullSnapshot().value_or(PullSnapshot{});
    PullFingers fingers(platform, pull.places);
    bool nitrousPressed = false;

    const bool fixedStep = options.frameSeconds.size() == 1;
    const std::size_t cycle = options.frameSeconds.size();
    double elapsed = 0;  // seconds since the set-up frame
    // Frame 0 is the set-up frame: no finger moves and its length is not counted in elapsed.
    for (int k = 0;; ++k) {
        const double delta = options.frameSeconds[static_cast<std::size_t>(k) % cycle];
        if (k >= 1) {
            // With a fixed step, one multiplication keeps rounding errors from piling up over
            // hundreds of frames, which could shift a scheduled change to a neighbouring frame.
            // Mixed frame times have to be summed.
            elapsed = fixedStep ? k * delta : elapsed + delta;
            // Running out of time is not an error: the last snapshot is still reported and ok is
            // set.
            if (elapsed > options.maxSeconds) break;
            fingers.throttle(scheduleValueAt(options.throttle, elapsed));
            fingers.clutch(scheduleValueAt(options.clutch, elapsed));
            if (options.nitrousAt && !nitrousPressed && elapsed >= *options.nitrousAt) {
                nitrousPressed = true;
                fingers.pressNitrous();
            }
        }
        runFrame(platform, *game, delta);
        out.frames = k + 1;

        pull = game->pullSnapshot().value_or(PullSnapshot{});
        if (!pull.hasTractor) break;
        // Kept from the first frame that reports the pull as started; later frames leave it alone.
        if (!out.distanceAtGreen && pull.started) out.distanceAtGreen = pull.distance;
        if (pull.state == PullState::Replay || pull.state == PullState::Postrace) break;
    }

    out.maxDistance = pull.maxDistance;
    out.slipDistance = pull.slipDistance;
    out.stopSeconds = pull.stopSeconds;
    out.clock = pull.clock;
    out.result = pull.result;
    out.award = pull.award;
    out.ok = true;
    return out;
}

namespace {

std::string jsonOptional(const std::optional<double>& value) {
    return value ? jsonNumberAllDigits(*value) : std::string("null");
}

const char* resultName(int result) {
    switch (result) {
        case RACE_RESULT_WIN:
            return "win";
        case RACE_RESULT_LOSE:
            return "lose";
        case RACE_RESULT_BAD_START:
            return "bad start";
        default:
            return "not finished";
    }
}

}  // namespace

std::string pullResultJson(const PullSimulationResult& r) {
    return "{\"maxDistance\": " + jsonNumberAllDigits(r.maxDistance) +
           ", \"distanceAtGreen\": " + jsonOptional(r.distanceAtGreen) +
           ", \"slipDistance\": " + jsonOptional(r.slipDistance) +
           ", \"stopSeconds\": " + jsonOptional(r.stopSeconds) +
           ", \"clock\": " + jsonNumberAllDigits(r.clock) +
           ", \"result\": " + std::to_string(r.result) +
           ", \"award\": " + jsonNumberAllDigits(r.award) +
           ", \"frames\": " + std::to_string(r.frames) + "}\n";
}

std::string pullResultText(const PullSimulationOptions& options, const PullSimulationResult& r) {
    auto feet = [](const std::optional<double>& value) {
        return value ? formatNumber("%.3f", *value) + " ft" : std::string("never");
    };
    std::string text;
    // Labels are padded to 19 columns so the values line up; a longer label would push its value
    // out of line.
    auto line = [&text](const char* label, const std::string& value) {
        char padded[32];
        std::snprintf(padded, sizeof padded, "%-19s", label);
        text += padded + value + "\n";
    };
    line("tractor", options.tractor);
    line("pull", options.goal ? "event, goal " + formatNumber(*options.goal) + " ft" : "quick");
    line("greatest distance", formatNumber("%.3f", r.maxDistance) + " ft");
    line("at the green", feet(r.distanceAtGreen));
    line("wheels slipped", feet(r.slipDistance));
    line("pull clock", formatNumber("%.3f", r.clock) + " s");
    line("at the hard stop",
         r.stopSeconds ? formatNumber("%.3f", *r.stopSeconds) + " s after the green" : "never");
    line("result", resultName(r.result));
    line("award", formatNumber(r.award) + " points");
    line("frames", std::to_string(r.frames));
    return text;
}

}  // namespace tg
