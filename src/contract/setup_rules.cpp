/*
 * Judges a submission against the catalogue and the game's limits, and returns the first broken
 * rule as text. The tractor is looked up first because the board, gear and event checks depend on
 * it; parts, gears, service levels, nitrous and recorded inputs follow. An event comes last: the
 * set-up is applied to a fresh player record, which then goes through checkRaceEntry.
 */
#include "contract/setup_rules.h"

#include <cmath>
#include <set>

#include "base/fixed_step.h"
#include "contract/online_rules.h"
#include "data/career.h"
#include "data/catalogue.h"
#include "data/player_record.h"
#include "data/race_info.h"

namespace tg {

namespace {

inline constexpr double MAX_TILT = 1000;  // m/s^2, far beyond any sensor

// Both ends are allowed. NaN and the infinities fail, whatever the range.
bool within(double value, double lo, double hi) {
    return std::isfinite(value) && value >= lo && value <= hi;
}

}  // namespace

std::optional<std::string> submissionProblem(const PullSubmission& s) {
    const Catalogue& items = catalogue();
    const TractorItem* tractor = items.tractor(s.setup.tractor);
    if (tractor == nullptr) return "no tractor named \"" + s.setup.tractor + "\"";
    if (s.board != leaderboardNumber(tractor->carClass))
        return "board " + std::to_string(s.board) + " is not the board of the " +
               tractor->carClass + " class";

    // The parts are a list of pairs, so one category could come twice, and applySetup would let
    // the later part replace the earlier one.
    std::set<std::string> seen;
    // Gathered while the parts are walked, so the gear check has to come after that loop.
    bool adjustable = false;
    for (const auto& [category, part] : s.setup.parts) {
        if (!soldInShop(category) || items.findPart(category, part) == nullptr)
            return "the part \"" + part + "\" in \"" + category + "\" does not fit the tractor";
        if (!seen.insert(category).second) return "two parts in \"" + category + "\"";
        adjustable = adjustable || part == ADJUSTABLE_TRANSMISSION;
    }

    if (!s.setup.gears.empty()) {
        if (!adjustable) return "custom gear ratios without the adjustable transmission";
        // A list longer than the tractor's gears (saved before it lost one)
        // plays with one ratio a gear, as assembly takes them.
        const std::size_t used = static_cast<std::size_t>(tractor->gears);
        if (s.setup.gears.size() < used)
            return "the tractor has " + std::to_string(tractor->gears) + " gears, and only " +
                   std::to_string(s.setup.gears.size()) + " ratios";
        // The loop ends at the shorter of the tractor's gears and the panel's ranges; the list
        // itself is known by now to hold at least `used` ratios. Neither array is read past its
        // end.
        for (std::size_t i = 0; i < used && i < GEAR_RANGES.size(); ++i) {
            const GearRange& range = GEAR_RANGES[i];
            if (!within(s.setup.gears[i], range.lower, range.upper))
                return "gear " + std::to_string(i + 1) +
                       "'s ratio is outside the gear panel's range";
        }
    }

    std::set<std::string> serviced;
    for (const PullServiceLevel& level : s.setup.service) {
        const ServiceItem* item = items.findService(level.category, level.item);
        if (item == nullptr)
            return "no service item \"" + level.item + "\" in \"" + level.category + "\"";
        // The set holds categories, not items, so two different items of one category are refused
        // as well.
        if (!serviced.insert(level.category).second)
            return "two service items in \"" + level.category + "\"";
        // Levels fall by one a pull and may go below zero; a fill sets the amount.
        if (!within(level.level, -1e9, item->amount))
            return "the level of \"" + level.item + "\" is more than a fill holds";
    }
    // No screen sells the nitrous kit or fills its tank.
    if (s.setup.nitrous && *s.setup.nitrous != 0) return "a nitrous tank no screen fills";

    const PullInputs& in = s.inputs;
    for (double seconds : in.frameSeconds) {
        // Compared exactly, with no tolerance: 0.01667 is refused, since only the very double of
        // the constant passes.
        if (seconds != UPDATE_STEP_SECONDS) return "a frame time other than the fixed 1/60 s step";
    }
    // One index reads all these lists, so they must be equally long. decodePullInputs sees to that
    // by refusing runs that do not add up to the update count.
    for (std::size_t k = 0; k < in.size(); ++k) {
        if (!within(in.throttle[k], 0, 1) || !within(in.clutch[k], 0, 1))
            return "a slider value outside 0 to 1";
        if (!within(in.tiltX[k], -MAX_TILT, MAX_TILT) || !within(in.tiltY[k], -MAX_TILT, MAX_TILT))
            return "a tilt no sensor reads";
    }
    if (!std::isfinite(s.distance)) return "no distance";
    if (s.stopSeconds && !std::isfinite(*s.stopSeconds)) return "no time to the stop";

    // An event the set-up could enter at the pull selection.
    if (s.event != QUICK_PULL_EVENT) {
        const RaceLevel* level = raceInfo().level(tractor->carClass, s.event);
        if (level == nullptr) return "no event " + std::to_string(s.event);
        // A record of its own, because applySetup wipes the one it is given.
        PlayerRecord record;
        applySetup(s.setup, record);
        const RaceEntryCheck entry = checkRaceEntry(*level, tractor->carClass, record, items);
        if (!entry.passed)
            return "the set-up may not enter \"" + level->title + "\"" +
                   (entry.message.empty() ? "" : ": " + entry.message);
    }
    return std::nullopt;
}

}  // namespace tg
