/*
 * Turns the server's JSON answer into a GhostPull and runs that pull again in a private game.
 * GhostRun builds a World with its own platform, record, settings and race, so the player's are
 * not touched. Each step feeds one recorded tilt and frame time to that race and copies the
 * tractor's pose out for drawing. The run ends with the last recorded update, or earlier if the
 * race leaves its driving states.
 */
#include "pull/ghost_pull.h"

#include <cmath>

#include "data/catalogue.h"
#include "data/json.h"
#include "data/race_info.h"
#include "pull/pull_start.h"
#include "pull/race.h"

namespace tg {

std::string GhostPlatform::sendHostCommand(const std::string& command) {
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. For seed 77 the answer is "ghost 77".
    if (command.rfind("pullTicket ", 0) == 0) return "ghost " + std::to_string(trackSeed_);
    return "";
}

bool decodeGhostPull(std::string_view json, GhostPull& out, std::string& error) {
    std::optional<Value> root = parseJson(json, error);
    // A table with a length holds array items, so a filled JSON array is refused along with plain
    // values.
    if (!root || !root->isTable() || root->length() > 0) {
        error = "the pull is not a JSON object";
        return false;
    }
    GhostPull g;
    const Value& id = root->get("pull");
    const Value& name = root->get("name");
    const Value& day = root->get("day");
    if (!id.isString() || id.asString().empty() || !name.isString() || !day.isString()) {
        error = "the pull has no id, name or day";
        return false;
    }
    g.id = id.asString();
    g.name = name.asString();
    g.day = day.asString();
    // Accepts a number only if it lies within lo and hi, both included, and has no fraction: 3
    // passes, 3.5 does not. The target is left alone on failure.
    auto whole = [&](const char* key, double lo, double hi, double& into) {
        const Value& v = root->get(key);
        if (!v.isNumber() || v.asNumber() < lo || v.asNumber() > hi ||
            std::floor(v.asNumber()) != v.asNumber())
            return false;
        into = v.asNumber();
        return true;
    };
    double board = 0, event = 0, seed = 0, beaten = 0;
    if (!whole("board", 0, 1000, board) ||
        !whole("event", QUICK_PULL_EVENT, EVENTS_PER_CLASS, event) ||
        !whole("seed", 0, 4294967295.0, seed) || !whole("beaten", 0, 1e15, beaten)) {
        error = "the pull's board, event, track or count is not a whole number in range";
        return false;
    }
    g.board = static_cast<int>(board);
    g.event = static_cast<int>(event);
    g.seed = static_cast<std::uint32_t>(seed);
    // Counts up to 1e15 are accepted, but an int ends near 2.1e9, so larger ones are cut to 2e9
    // before the cast.
    g.beaten = static_cast<int>(std::min(beaten, 2e9));
    const Value& distance = root->get("distance");
    if (!distance.isNumber()) {
        error = "the pull has no distance";
        return false;
    }
    g.distance = distance.asNumber();
    // The stop time is optional: a missing or null value leaves it unset, but any other non-number
    // refuses the whole pull.
    if (const Value* stop = root->find("stopSeconds"); stop != nullptr && !stop->isNil()) {
        if (!stop->isNumber()) {
            error = "the pull's time to the stop is not a number";
            return false;
        }
        g.stopSeconds = stop->asNumber();
    }
    const Value* setup = root->find("setup");
    const Value* inputs = root->find("inputs");
    if (setup == nullptr || !setup->isTable() || inputs == nullptr || !inputs->isTable()) {
        error = "the pull has no set-up or no inputs";
        return false;
    }
    if (!decodePullSetup(*setup, g.setup, error) || !decodePullInputs(*inputs, g.inputs, error))
        return false;
    // The caller's value is written only here, so a refused pull leaves it as it was.
    out = std::move(g);
    return true;
}

// --- the ghost's own game -----------------------------------------------------------

namespace {

// What the ghost's pull screen may ask of its controller: only the entry.
class GhostController : public Controller {
public:
    explicit GhostController(PullEntry entry) : entry_(std::move(entry)) {}
    // Requests to change the screen, start a pull or switch sound are dropped, so the ghost's race
    // cannot act on the player's game.
    void setMode(Mode) override {}
    void startPull(const PullEntry&) override {}
    const PullEntry& pullEntry() const override { return entry_; }
    void musicEnabled(bool) override {}
    void soundEnabled(bool) override {}

private:
    PullEntry entry_;
};

// Goal and payout come from the local race data, not from the server's answer. A quick pull, an
// unknown tractor or a missing level leaves the entry at its defaults. The entry's own ghost stays
// unset, so the ghost's race starts no further ghost.
PullEntry ghostEntry(const GhostPull& pull) {
    PullEntry entry;
    const TractorItem* tractor = catalogue().tractor(pull.setup.tractor);
    if (pull.event != QUICK_PULL_EVENT && tractor != nullptr) {
        if (const RaceLevel* level = raceInfo().level(tractor->carClass, pull.event)) {
            entry.quick = false;
            entry.event = pull.event;
            entry.goalDistance = level->goal;
            entry.fixedPayout = level->Payout;
        }
    }
    return entry;
}

}  // namespace

class GhostRun::World {
public:
    explicit World(const GhostPull& pull)
        : platform(pull.seed),
          textures(platform),
          controller(ghostEntry(pull)),
          context{{platform, textures}, record, random, settings, controller},
          race(context) {
        applySetup(pull.setup, record);
        PullStart start{controller.pullEntry()};
        // The race gets its own copy of the inputs, while step reads tilt and frame time from the
        // pull itself.
        start.recordedInputs = std::make_shared<PullInputs>(pull.inputs);
        race.prepare(std::move(start));
        // Its assets are the player's; the set-up happens at once.
        race.resourcesAdded = true;
        race.show();
    }

    // Members are built in the order declared. The context is made from the members above it and
    // the race from the context, so this order must be kept.
    GhostPlatform platform;
    AssetRegistry textures;
    PlayerRecord record;
    Random random;
    Settings settings;
    GhostController controller;
    GameContext context;
    Race race;
};

// The pull must not be null. The world is built from pull_, which works because the header
// declares pull_ first. The pose is taken at once so there is a tractor to draw before the first
// step, and a recording without updates has already ended.
GhostRun::GhostRun(std::shared_ptr<const GhostPull> pull)
    : pull_(std::move(pull)), world_(std::make_unique<World>(*pull_)) {
    if (world_->race.hasTractor()) pose_ = world_->race.tractor();
    ended_ = pull_->inputs.size() == 0;
}

// Defined here because the unique_ptr can delete a World only where that type is complete.
GhostRun::~GhostRun() = default;

void GhostRun::step() {
    if (ended_) return;
    const PullInputs& in = pull_->inputs;
    Race& race = world_->race;
    // The tilt has to be in place before update, or the race would run on the previous reading.
    world_->platform.setTilt(Vec3{in.tiltX[updates_], in.tiltY[updates_], 0});
    race.update(in.frameSeconds[updates_]);
    ++updates_;
    const PullState state = race.state();
    if (state == PullState::Prerace || state == PullState::Counting || state == PullState::Racing) {
        pose_ = race.tractor();
        sledWheelRotation_ = race.sledWheelRotation;
    } else {
        // Judged: the tractor stood still where it is drawn; its result is kept.
        if (race.hasTractor()) {
            pose_.maxDistance = race.tractor().maxDistance;
            pose_.stopSeconds = race.tractor().stopSeconds;
        }
        ended_ = true;
    }
    // With 3 recorded updates, the third step ends the run even if the race is still going, so
    // updates_ never indexes past the inputs.
    if (updates_ >= in.size()) ended_ = true;
}

const PullTrace& GhostRun::trace() const {
    // The trace belongs to the world's race, so the reference must not outlive this run.
    return world_->race.pullTrace();
}

// This loop must finish, as each step moves on by one update and the recording is finite.
void GhostRun::runToEnd() {
    while (!ended_) step();
}

}  // namespace tg
