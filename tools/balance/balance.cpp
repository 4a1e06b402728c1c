/*
 * Measures how far tractor set-ups pull by running real pulls, and derives prices, event winners,
 * a simulated career, checks, an SVG picture and a Markdown report from those distances. Nearly
 * all of it rests on two cached steps: best() searches strategies for one set-up, and frontier()
 * lists the set-ups of a tractor whose added cost buys added power. cheapestWin() and bestWithin()
 * pick from a frontier and confirm the choice with best(); events() and the class comparisons
 * build on those, and career() on events(). Results are kept in the Balance object, so repeated
 * calls reuse them. Only the pulls inside a search batch run in parallel.
 */
#include "balance.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <thread>

#include "data/catalogue.h"
#include "pull_simulation.h"
#include "sim/car.h"

namespace tg {

namespace {

// Categories no screen sells, and the transmission that only opens the gear panel.
bool offeredPartCategory(const std::string& category) {
    // The knapsack in frontier() and the cheap-part check both filter through this, so set-ups
    // built there carry nitrous or tires only where a caller adds them. The transmission is left
    // out because frontier() adds it separately.
    return category != "Nitrous" && category != "Tires" && category != "Adj. Trans";
}

// Serves both as the category and as the part name, which is why findPart() is called with it
// twice.
const char* ADJ_TRANS_NAME = "Adj. Trans";
// The machine is shared: a search uses at most four cores.
inline constexpr std::size_t SEARCH_THREADS = 4;

// The format must take exactly one double. Text beyond 63 characters is cut off by snprintf rather
// than overrunning the buffer.
std::string fmt(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Power in hp at `rpm` of a curve given in percent of the class horsepower,
// through the tractor model's own curve walk.
double curveHP(const TractorItem& tractor, const PowerCurve& percent, double rpm) {
    // Only the curve, the rev limit and the engine speed are set on this throwaway car, since
    // getHP() is the one thing asked of it.
    Car car;
    // A class without a listed horsepower counts as 0, which makes every curve of that class worth
    // nothing here.
    const double base = carActualHP(tractor.carClass).value_or(0);
    car.powerCurve = {percent.low * 0.01 * base, percent.mid * 0.01 * base,
                      percent.high * 0.01 * base};
    // The limiter is stored in thousands of revolutions: 6.5 becomes 6500 rpm.
    car.maxRPM = tractor.revLimiter * 1000;
    car.rpm = rpm;
    return car.getHP();
}

// What a curve change is worth to a tractor: the power it adds over the
// engine speeds a pull runs at (full throttle and the usual lifts).
double curveValue(const TractorItem& tractor, const PowerCurve& delta) {
    // The change is added to the tractor's stock curve, so each part is valued alone on the bare
    // tractor. frontier() then sums these values over the parts as if gains simply add up.
    const PowerCurve base = tractor.powerCurve;
    const PowerCurve with{base.low + delta.low, base.mid + delta.mid, base.high + delta.high};
    double sum = 0;
    for (double rpm : {6000.0, 5300.0, 4600.0})
        sum += curveHP(tractor, with, rpm) - curveHP(tractor, base, rpm);
    // The plain mean of the three speeds: gains of 30, 24 and 18 hp score 24. A curve that gains
    // at one speed and loses at another can come out at zero or below.
    return sum / 3;
}

double serviceGain(const ServiceItem& item) {
    // A stated gain wins even when it is zero; otherwise the gain is worked out for a fresh fill,
    // with the level at the full amount.
    if (item.HPgain) return *item.HPgain;
    return oilHPgainAt(item, item.amount);
}

}  // namespace

// --- set-ups and strategies ------------------------------------------------------

bool TractorSetup::has(const std::string& category) const {
    return part(category) != nullptr;
}

// Returns a pointer into this set-up's own parts, or null when the category is empty. It is valid
// only while the set-up lives and its parts stay unchanged. With two parts in one category the
// first is found.
const std::string* TractorSetup::part(const std::string& category) const {
    for (const PartChoice& p : parts)
        if (p.first == category) return &p.second;
    return nullptr;
}

// Identifies a set-up for the search cache and for the career's list of assembled set-ups.
// Whatever changes a pull has to be in here, or two different set-ups would share one cached
// result. The tractor comes first because checks() cuts the name off at the first bar.
std::string TractorSetup::key() const {
    // Sorted on a copy, so the same parts fitted in another order give the same key and are not
    // searched twice.
    std::vector<PartChoice> sorted = parts;
    std::sort(sorted.begin(), sorted.end());
    std::string k = tractor + "|" + gas + "|" + engineOil + "|" + gearOil;
    for (const PartChoice& p : sorted) k += "|" + p.first + "=" + p.second;
    if (nitrousLevel) k += "|nos=" + fmt("%g", *nitrousLevel);
    return k;
}

// The first match decides, in the same order as describe(): a strategy with both nitrous and a
// lift counts as nitrous. The first-gear choice does not affect the kind, so full throttle on any
// gear stays full throttle.
std::string Strategy::kind() const {
    if (nitrousAt) return "nitrous";
    if (clutchUntil) return "clutch launch";
    if (liftAt) return "lift";
    return "full throttle";
}

std::string Strategy::describe(std::optional<double> liftFeet) const {
    std::string text;
    if (nitrousAt) {
        // Strategy times count from the start of the pull, while the reader is told the time after
        // the green, hence the subtraction here and below.
        text = "nitrous at " + fmt("%.1f", *nitrousAt - GREEN_SECONDS) + " s after the green";
    } else if (clutchUntil) {
        text = "clutch held to " + fmt("%.2f", *clutchUntil - GREEN_SECONDS) +
               " s after the green, full throttle";
    } else if (liftAt) {
        // Feet are preferred when the caller knows them. Without them the lift is placed by time,
        // as in the report's table of best parts.
        text = "full throttle, lift to " + fmt("%.2f", liftTo);
        if (liftFeet)
            text += " at " + fmt("%.0f", *liftFeet) + " ft";
        else
            text += " at " + fmt("%.1f", *liftAt - GREEN_SECONDS) + " s after the green";
    } else {
        text = "full throttle";
    }
    if (gear1) text += ", first gear " + fmt("%.3f", *gear1);
    return text;
}

namespace {

// Turns a set-up and a strategy into simulation options and runs one pull. Randomness and seed are
// fixed, so two pulls differ only through the set-up, the strategy and the time limit, and their
// distances can be compared directly. It touches no Balance state, which lets the search threads
// call it side by side.
PullSimulationResult runPull(const TractorSetup& setup, const Strategy& strategy,
                             std::optional<double> maxSeconds) {
    const Catalogue& items = catalogue();
    const TractorItem* tractor = items.tractor(setup.tractor);
    // An unknown tractor gives an empty result without a pull.
    if (tractor == nullptr) return {};
    PullSimulationOptions o;
    o.tractor = setup.tractor;
    o.parts = setup.parts;
    // Fills a service item to its full amount. A name the catalogue lacks is still passed on, with
    // level 0.
    auto level = [&](const char* category, const std::string& name) {
        const ServiceItem* item = items.findService(category, name);
        return ServiceLevelOption{name, item ? item->amount : 0};
    };
    o.gas = level("Gas", setup.gas);
    o.engineOil = level("Engine Oil", setup.engineOil);
    o.gearOil = level("Gear Oil", setup.gearOil);
    o.nitrous = setup.nitrousLevel;
    // A first-gear choice counts only with the adjustable transmission fitted; otherwise it is
    // ignored and the tractor keeps its own gears.
    if (strategy.gear1 && setup.has(ADJ_TRANS_NAME)) {
        std::vector<double> gears = tractor->gearRatios;
        // Only first gear is replaced, in a copy of the tractor's ratios; the other gears stay as
        // the catalogue gives them.
        if (!gears.empty()) gears[0] = *strategy.gear1;
        o.gears = gears;
    }
    o.frameSeconds = {1.0 / UPDATES_PER_SECOND};
    // Throttle and clutch are lists of value and time pairs. Full throttle from 0 is the base, and
    // a lift appends one later step that holds to the end: 0.7 at 6 s gives 1 until then and 0.7
    // afterwards.
    o.throttle = {{1, 0}};
    if (strategy.liftAt) o.throttle.push_back({strategy.liftTo, *strategy.liftAt});
    // The clutch is held at 1 from the start and drops to 0 at the given time. Without this entry
    // the options keep their own clutch setting.
    if (strategy.clutchUntil) o.clutch = {{1, 0}, {0, *strategy.clutchUntil}};
    o.nitrousAt = strategy.nitrousAt;
    o.randomness = WORST_RANDOMNESS;
    o.seed = 1;  // the dirt past the track's end, the same for every pull
    // In seconds. The lift-position rerun in best() passes a shorter limit to stop a pull
    // part-way.
    o.maxSeconds = maxSeconds.value_or(90);
    PullSimulationResult r = runPullSimulation(o);
    // A failed run counts as zero feet, so it can neither win an event nor displace a pull that
    // moved.
    if (!r.ok) r.maxDistance = 0;
    return r;
}

}  // namespace

// Points temporary files at memory when /dev/shm is a directory. A TMPDIR chosen by the user is
// left alone. It changes the environment of the whole process, so it belongs before any search
// starts its threads.
void preferMemoryScratch() {
    struct stat shm {};
    if (::getenv("TMPDIR") == nullptr && ::stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode))
        ::setenv("TMPDIR", "/dev/shm", 0);
}

// Runs one pull with exactly this strategy, uncached. It does not count the pull either: callers
// inside Balance add to pullsRun_ themselves.
double pullDistance(const TractorSetup& setup, const Strategy& strategy,
                    std::optional<double> maxSeconds) {
    return runPull(setup, strategy, maxSeconds).maxDistance;
}

// Prices a set-up as if bought from nothing. Built-in parts and the new tractor's own fuel and
// oils are free; names the catalogue lacks add nothing. A tractor at 1000 with one built-in part,
// one bought part at 300 and a better oil at 50 costs 1350.
int setupPrice(const TractorSetup& setup) {
    const Catalogue& items = catalogue();
    const TractorItem* tractor = items.tractor(setup.tractor);
    if (tractor == nullptr) return 0;
    int price = tractor->price;
    for (const PartChoice& p : setup.parts) {
        // Both category and name must match: a different part in a category that has a built-in
        // one is charged in full.
        const bool builtin = std::find(tractor->builtins.begin(), tractor->builtins.end(), p) !=
                             tractor->builtins.end();
        if (builtin) continue;
        if (const PartItem* part = items.findPart(p.first, p.second)) price += part->price;
    }
    auto service = [&](const char* category, const std::string& name, std::string_view fresh) {
        if (name == fresh) return;
        if (const ServiceItem* item = items.findService(category, name)) price += item->price;
    };
    // Relies on the default items being listed as gas, engine oil, gear oil. Another order would
    // charge for items a new tractor already holds.
    service("Gas", setup.gas, DEFAULT_VEHICLE_SERVICE_ITEMS[0].item);
    service("Engine Oil", setup.engineOil, DEFAULT_VEHICLE_SERVICE_ITEMS[1].item);
    service("Gear Oil", setup.gearOil, DEFAULT_VEHICLE_SERVICE_ITEMS[2].item);
    return price;
}

std::string EventRef::name() const {
    return raceClass + " " + std::to_string(number) + " \"" + (level ? level->title : "") + "\"";
}

std::vector<EventRef> allEvents() {
    std::vector<EventRef> events;
    // The order matters beyond the report: career() takes its targets in this sequence and
    // checks() treats the front entry as the first event. Three classes of nine give 27 events.
    for (const char* raceClass : {"Hot Farm", "Super Farm", "Super Stock"}) {
        for (int n = 1; n <= 9; ++n)
            events.push_back({raceClass, n, raceInfo().level(raceClass, n)});
    }
    return events;
}

// Tests only the entry rule, never the goal distance. An unknown tractor or an event without level
// data is refused.
bool meetsEntry(const EventRef& event, const TractorSetup& setup) {
    const TractorItem* tractor = catalogue().tractor(setup.tractor);
    if (tractor == nullptr || event.level == nullptr) return false;
    const RaceLevel& level = *event.level;
    switch (level.requirement) {
        case RequirementKind::Class:
            // The class comes from the event itself, not from the level's required name.
            return tractor->carClass == event.raceClass;
        case RequirementKind::Tractor:
            return setup.tractor == level.requiredName;
        case RequirementKind::AnyPart:
            return setup.has(level.requiredCategory);
        case RequirementKind::SpecificPart: {
            const std::string* installed = setup.part(level.requiredCategory);
            // The category must be filled by exactly the named part; another part of the same
            // category does not qualify.
            return installed != nullptr && *installed == level.requiredName;
        }
    }
    return false;
}

// --- the strategy search ---------------------------------------------------------

Balance::Balance() = default;

// Finds the furthest pull of a set-up over a fixed list of strategies, in two rounds: first gears
// at full throttle, then lifts, clutch holds and nitrous on the best gear. Gears are not tried
// again with the later techniques, which keeps the number of pulls small. Each key is searched
// once.
const PullSearch& Balance::best(const TractorSetup& setup) {
    const std::string key = setup.key();
    auto found = cache_.find(key);
    if (found != cache_.end()) return found->second;

    PullSearch search;
    // Runs a batch of strategies on up to four threads (every pull has its
    // own game and platform) and keeps the best.
    auto consider = [&](const std::vector<Strategy>& batch) {
        // Both lists get their full size before the threads start. Each thread writes only the
        // slots whose index it drew, so the results need no lock.
        std::vector<double> distances(batch.size(), 0);
        std::vector<int> frames(batch.size(), 0);
        std::atomic<std::size_t> next{0};
        auto worker = [&] {
            // The shared counter hands every index to exactly one worker, and a worker that
            // finishes a short pull takes the next at once. Each worker ends when it draws an
            // index past the batch.
            for (std::size_t i = next++; i < batch.size(); i = next++) {
                const PullSimulationResult r = runPull(setup, batch[i], std::nullopt);
                distances[i] = r.maxDistance;
                frames[i] = r.frames;
            }
        };
        std::vector<std::thread> threads;
        const std::size_t count = std::min<std::size_t>(SEARCH_THREADS, batch.size());
        // Starts one thread fewer than the count because the calling thread works too. A batch of
        // one strategy starts none.
        for (std::size_t t = 1; t < count; ++t) threads.emplace_back(worker);
        worker();
        for (std::thread& t : threads) t.join();
        // Counted after the join, on the calling thread alone, so the counter need not be atomic.
        pullsRun_ += static_cast<int>(batch.size());
        int bestFrames = 0;
        // Goes through the batch in its own order, not in the order pulls finished, so the chosen
        // strategy does not depend on thread timing.
        for (std::size_t i = 0; i < batch.size(); ++i) {
            search.tried.push_back({batch[i], distances[i]});
            // Every pull that reaches the hard stop stands there: which one
            // overshot it by more in its last update is no better pull, so
            // the first (simplest) strategy to get there stays the best.
            const double reached = std::min(distances[i], HARD_STOP_DISTANCE);
            // Both sides are capped at the hard stop and the new one must be strictly further,
            // with a hair of tolerance for rounding. The distance stored is still the uncapped
            // one. bestFrames remains 0 when nothing in the batch improves on the search so far.
            if (reached > std::min(search.distance, HARD_STOP_DISTANCE) + 1e-9) {
                search.distance = distances[i];
                search.strategy = batch[i];
                bestFrames = frames[i];
            }
        }
        return bestFrames;
    };

    // The gear panel first: full throttle on each first gear, then the
    // throttle and clutch work on the best of them.
    std::vector<Strategy> batch;
    if (setup.has(ADJ_TRANS_NAME)) {
        for (double g : {GEAR1_LOW, 3.0, 3.2, GEAR1_HIGH}) {
            Strategy s;
            s.gear1 = g;
            batch.push_back(s);
        }
    } else {
        batch.push_back(Strategy{});
    }
    const int fullFrames = consider(batch);
    // A copy, because the second round overwrites search.strategy while its variants must all
    // start from the first round's winner.
    const Strategy base = search.strategy;
    // A lift only matters while the tractor still moves: it stands for the
    // last 3.5 s of the pull.
    const double fullEnd = fullFrames / UPDATES_PER_SECOND - 3.5;
    batch.clear();
    for (double after : {0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0}) {
        const double at = GREEN_SECONDS + after;
        // The offsets rise, so once one is too late the rest are as well.
        if (at >= fullEnd) break;
        for (double to : {0.85, 0.7, 0.55}) {
            Strategy s = base;
            s.liftAt = at;
            s.liftTo = to;
            batch.push_back(s);
        }
    }
    // These are times from the start of the pull, unlike the lift and nitrous offsets, which are
    // added to GREEN_SECONDS. A changed green time would need new values here.
    for (double until : {5.7, 6.2, 6.7}) {
        Strategy s = base;
        s.clutchUntil = until;
        batch.push_back(s);
    }
    // Needs both the fitted part and a fill level; either one alone adds no nitrous pulls.
    if (setup.has("Nitrous") && setup.nitrousLevel) {
        for (double after : {0.2, 1.0, 2.0, 3.0}) {
            Strategy s = base;
            s.nitrousAt = GREEN_SECONDS + after;
            batch.push_back(s);
        }
    }
    // Compared with the first round's best through the same search record, so a technique replaces
    // plain full throttle only by pulling further.
    consider(batch);
    auto run = [&](const Strategy& s, double maxSeconds) {
        ++pullsRun_;
        return runPull(setup, s, maxSeconds).maxDistance;
    };
    // Finds where on the track the lift happens by pulling the same strategy without the lift and
    // stopping the clock at that moment. Up to then both pulls are identical, so the distance
    // reached is the lift point.
    if (search.strategy.liftAt) search.liftFeet = run(base, *search.strategy.liftAt);
    return cache_.emplace(key, std::move(search)).first->second;
}

// --- cheapest set-ups --------------------------------------------------------------

const std::vector<Balance::FrontierPoint>& Balance::frontier(const std::string& tractorName,
                                                             bool adjustable,
                                                             const std::string& forcedCategory,
                                                             const std::string& forcedPart) {
    // All four arguments shape the result, so all are in the key. The bars keep an empty forced
    // category apart from a named one.
    const std::string key =
        tractorName + (adjustable ? "|adj|" : "|plain|") + forcedCategory + "|" + forcedPart;
    auto found = frontiers_.find(key);
    if (found != frontiers_.end()) return found->second;

    const Catalogue& items = catalogue();
    // The name must be in the catalogue; there is no fallback for an unknown tractor here.
    const TractorItem& tractor = *items.tractor(tractorName);

    // Each category offers "nothing" (or its built-in part) and the parts
    // that are worth their price; the cheapest mix for each gain is found
    // by a knapsack over the categories.
    std::vector<Category> categories;
    // Finds or adds a category. The reference points into the vector and dies when the next
    // category is added, so each use below finishes with it before asking for another.
    auto categoryOf = [&](const std::string& name, bool service) -> Category& {
        for (Category& c : categories)
            if (c.name == name) return c;
        categories.push_back({name, service, {}});
        return categories.back();
    };
    for (const auto& part : items.parts()) {
        if (!offeredPartCategory(part->category)) continue;
        Category& c = categoryOf(part->category, false);
        // A built-in part costs nothing here, matching setupPrice().
        const bool builtin =
            std::find(tractor.builtins.begin(), tractor.builtins.end(),
                      PartChoice{part->category, part->name}) != tractor.builtins.end();
        // A part without a power curve is worth 0, even if it helps a pull in some other way. It
        // then survives the pruning only as the cheapest choice of its category.
        const double value = part->powerCurve ? curveValue(tractor, *part->powerCurve) : 0;
        c.options.push_back({part->name, builtin ? 0 : part->price, value});
    }
    // Only part categories exist at this point. The service categories are added after this loop,
    // so they get no empty option and a set-up always has its fuel and oils.
    for (Category& c : categories) {
        const bool hasBuiltin = std::any_of(tractor.builtins.begin(), tractor.builtins.end(),
                                            [&](const PartChoice& b) { return b.first == c.name; });
        // A forced category loses its empty option, so some part of it is always chosen. If the
        // category is not among those offered, nothing is forced, and meetsEntry() in
        // cheapestWin() has the last word.
        const bool forced = c.name == forcedCategory;
        // A built-in part is put back whenever the category is left empty.
        if (!hasBuiltin && !forced) c.options.push_back({"", 0, 0});
        if (forced && !forcedPart.empty()) {
            // Leaves just the required part. If the category does not offer it, no option remains,
            // no cost can be reached below, and the frontier comes out empty.
            std::erase_if(c.options, [&](const Option& o) { return o.name != forcedPart; });
        }
    }
    for (const auto& service : items.serviceItems()) {
        Category& c = categoryOf(service->category, true);
        // The items a new tractor comes with are free, as in setupPrice().
        const bool fresh =
            std::any_of(DEFAULT_VEHICLE_SERVICE_ITEMS.begin(), DEFAULT_VEHICLE_SERVICE_ITEMS.end(),
                        [&](const ServiceLevel& l) {
                            return l.category == service->category && l.item == service->name;
                        });
        // A service gain is one figure, so it is applied to the low, middle and high points of the
        // curve alike.
        const double gain = serviceGain(*service);
        c.options.push_back(
            {service->name, fresh ? 0 : service->price, curveValue(tractor, {gain, gain, gain})});
    }
    // Prune: a dearer option that gives no more than a cheaper one never helps,
    // and neither do parts that only take power away.
    for (Category& c : categories) {
        // Cheapest first, and at equal price the most valuable first, so that one pass can drop
        // everything that is not a step up.
        std::sort(c.options.begin(), c.options.end(), [](const Option& a, const Option& b) {
            return a.price != b.price ? a.price < b.price : a.value > b.value;
        });
        std::vector<Option> kept;
        for (const Option& o : c.options) {
            // Keeps prices and values rising together. Price and value pairs 0/0, 100/5, 150/4 and
            // 200/9 become 0/0, 100/5 and 200/9. The first option is always kept, so a forced
            // category keeps its cheapest part even when that part costs power.
            if (!kept.empty() && o.value <= kept.back().value + 1e-9) continue;
            kept.push_back(o);
        }
        c.options = kept;
    }

    // The dearest option of every category added up is the most a mix can cost, which sets the
    // size of the tables below. Memory and time therefore grow with the catalogue's prices.
    int maxCost = 0;
    for (const Category& c : categories) {
        int most = 0;
        for (const Option& o : c.options) most = std::max(most, o.price);
        maxCost += most;
    }
    const double NONE = -std::numeric_limits<double>::infinity();
    // dp holds, for each exact cost, the greatest summed value reachable with the categories
    // handled so far. Minus infinity marks costs no mix adds up to, and stays apart from real
    // values, which may be negative.
    std::vector<double> dp(static_cast<std::size_t>(maxCost) + 1, NONE);
    dp[0] = 0;
    // For each category and total cost, the option that reached that cost, for walking back later.
    // The index is held in a signed char, so a category may keep at most 127 options after
    // pruning.
    std::vector<std::vector<signed char>> choice(categories.size());
    for (std::size_t ci = 0; ci < categories.size(); ++ci) {
        const Category& c = categories[ci];
        // A fresh table per category makes each mix take exactly one option from it. With options
        // 0/0 and 100/5, then 0/0 and 200/9, the table grows from cost 0 to 0 and 100, and then to
        // 0, 100, 200 and 300 with values 0, 5, 9 and 14.
        std::vector<double> next(dp.size(), NONE);
        choice[ci].assign(dp.size(), -1);
        for (std::size_t cost = 0; cost < dp.size(); ++cost) {
            if (dp[cost] == NONE) continue;
            for (std::size_t oi = 0; oi < c.options.size(); ++oi) {
                const std::size_t to = cost + static_cast<std::size_t>(c.options[oi].price);
                const double v = dp[cost] + c.options[oi].value;
                // On a tie the mix found first stays, which keeps the result the same from run to
                // run.
                if (to < next.size() && v > next[to]) {
                    next[to] = v;
                    choice[ci][to] = static_cast<signed char>(oi);
                }
            }
        }
        dp = std::move(next);
    }

    std::vector<FrontierPoint> points;
    double bestValue = NONE;
    const PartItem* adj = items.findPart(ADJ_TRANS_NAME, ADJ_TRANS_NAME);
    for (std::size_t cost = 0; cost < dp.size(); ++cost) {
        // A cost becomes a point only if it buys over 0.01 hp more than every cheaper point. The
        // first reachable cost always passes. The list thus rises in both cost and value, which
        // the halving in cheapestWin() and the scan in bestWithin() rely on.
        if (dp[cost] == NONE || dp[cost] <= bestValue + 0.01) continue;
        bestValue = dp[cost];
        FrontierPoint point;
        point.cost = static_cast<int>(cost);
        point.value = dp[cost];
        point.setup.tractor = tractorName;
        std::size_t at = cost;
        // Walks from the last category to the first, because each choice table is indexed by the
        // total after its own category. At cost 300 in the example above, the second category
        // gives its 200 option, which leaves 100, and the first category accounts for that.
        for (std::size_t ci = categories.size(); ci-- > 0;) {
            const Option& o = categories[ci].options[static_cast<std::size_t>(choice[ci][at])];
            at -= static_cast<std::size_t>(o.price);
            // The empty name means nothing fitted; it has no cost and adds no part.
            if (o.name.empty()) continue;
            const std::string& category = categories[ci].name;
            if (category == "Gas") {
                point.setup.gas = o.name;
            } else if (category == "Engine Oil") {
                point.setup.engineOil = o.name;
            } else if (category == "Gear Oil") {
                point.setup.gearOil = o.name;
            } else {
                // Inserted at the front because the walk runs backwards, so the parts end up in
                // category order.
                point.setup.parts.insert(point.setup.parts.begin(), {category, o.name});
            }
        }
        // The transmission has no curve value to weigh, so it sits outside the knapsack. It adds
        // the same price to every point, which keeps the order of the list. Point costs leave out
        // the tractor itself.
        if (adjustable && adj != nullptr) {
            point.setup.parts.push_back({ADJ_TRANS_NAME, ADJ_TRANS_NAME});
            point.cost += adj->price;
        }
        points.push_back(std::move(point));
    }
    return frontiers_.emplace(key, std::move(points)).first->second;
}

// Finds the cheapest set-up of one tractor that may enter the event and reaches its goal, priced
// strictly below priceLimit, or nothing. The event must have level data and the tractor must be in
// the catalogue.
std::optional<std::pair<TractorSetup, PullSearch>> Balance::cheapestWin(const std::string& tractor,
                                                                        bool adjustable,
                                                                        const EventRef& event,
                                                                        int priceLimit) {
    const RaceLevel& level = *event.level;
    std::string forcedCategory, forcedPart;
    if (level.requirement == RequirementKind::AnyPart) forcedCategory = level.requiredCategory;
    if (level.requirement == RequirementKind::SpecificPart) {
        forcedCategory = level.requiredCategory;
        forcedPart = level.requiredName;
    }
    const auto& points = frontier(tractor, adjustable, forcedCategory, forcedPart);
    // Points rise in cost, so those under the limit form a run at the front of the list and
    // counting them is enough.
    const int tractorPrice = catalogue().tractor(tractor)->price;
    // Only set-ups cheaper than the best answer so far are worth a pull.
    std::size_t count = 0;
    while (count < points.size() && tractorPrice + points[count].cost < priceLimit) ++count;
    if (count == 0) return std::nullopt;
    auto wins = [&](std::size_t i) {
        // The entry rule is tested first because it costs nothing, while best() may run dozens of
        // pulls.
        return meetsEntry(event, points[i].setup) && best(points[i].setup).distance >= level.goal;
    };
    // The strongest affordable set-up is tried first. If even that one loses, the cheaper ones are
    // taken to lose too, and the tractor is settled with a single search.
    if (!wins(count - 1)) return std::nullopt;
    // More gain pulls further: the first winning point by halving.
    std::size_t lo = 0, hi = count - 1;
    // The point at hi is always known to win, and those below lo are taken to lose. With 8
    // candidates the range shrinks from 8 to 4, 2 and 1, so three further searches settle it. This
    // holds only as far as more curve value really means more distance.
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (wins(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    // This point was already searched when it won, so best() answers from the cache.
    return std::make_pair(points[lo].setup, best(points[lo].setup));
}

// Worked out once. Tractors are tried from the cheapest up, so an early win sets a low price limit
// and spares many later searches.
const std::vector<EventAnswer>& Balance::events() {
    if (eventsDone_) return events_;
    eventsDone_ = true;
    const Catalogue& items = catalogue();
    std::vector<const TractorItem*> byPrice;
    for (const auto& t : items.tractors()) byPrice.push_back(t.get());
    // Stable, so tractors of equal price stay in catalogue order and the answers are repeatable.
    std::stable_sort(
        byPrice.begin(), byPrice.end(),
        [](const TractorItem* a, const TractorItem* b) { return a->price < b->price; });
    for (const EventRef& event : allEvents()) {
        EventAnswer answer;
        answer.event = event;
        int bestPrice = std::numeric_limits<int>::max();
        for (const TractorItem* t : byPrice) {
            // A tractor that alone costs as much as the best full set-up cannot beat it, nor can
            // the dearer ones after it.
            if (t->price >= bestPrice) break;
            const RaceLevel& level = *event.level;
            if (level.requirement == RequirementKind::Class && t->carClass != event.raceClass)
                continue;
            if (level.requirement == RequirementKind::Tractor && t->name != level.requiredName)
                continue;
            std::optional<std::pair<TractorSetup, PullSearch>> tractorBest;
            for (bool adjustable : {false, true}) {
                // The plain gearbox goes first and its price then caps the adjustable try.
                // Whatever the second try finds is cheaper, so it simply replaces the first.
                const int limit = tractorBest ? setupPrice(tractorBest->first) : bestPrice;
                auto found = cheapestWin(t->name, adjustable, event, std::min(limit, bestPrice));
                if (found) tractorBest = found;
            }
            if (!tractorBest) continue;
            const int price = setupPrice(tractorBest->first);
            // Each search was capped below the best price so far, so this list holds successive
            // improvements, not every tractor able to win. career() chooses its purchases from
            // this list.
            answer.perTractor.push_back(*tractorBest);
            if (price < bestPrice) {
                bestPrice = price;
                answer.winnable = true;
                answer.setup = tractorBest->first;
                answer.price = price;
                answer.pull = tractorBest->second;
            }
        }
        events_.push_back(std::move(answer));
    }
    return events_;
}

// Picks the strongest set-up of a tractor within a total budget that includes the tractor's own
// price, or nothing if not even the bare tractor fits. Only one point per gearbox is pulled.
std::optional<std::pair<TractorSetup, PullSearch>> Balance::bestWithin(const std::string& tractor,
                                                                       int budget) {
    const int tractorPrice = catalogue().tractor(tractor)->price;
    std::optional<std::pair<TractorSetup, PullSearch>> out;
    for (bool adjustable : {false, true}) {
        const auto& points = frontier(tractor, adjustable, "", "");
        const FrontierPoint* chosen = nullptr;
        // Value rises along the list, so the last affordable point is the one with the most power.
        for (const FrontierPoint& p : points)
            if (tractorPrice + p.cost <= budget) chosen = &p;
        if (chosen == nullptr) continue;
        const PullSearch& s = best(chosen->setup);
        // The adjustable gearbox must pull strictly further to be chosen; on a tie the plain,
        // cheaper set-up stays.
        if (!out || s.distance > out->second.distance) out = std::make_pair(chosen->setup, s);
    }
    return out;
}

const std::vector<std::pair<TractorSetup, PullSearch>>& Balance::bestParts() {
    if (!bestParts_.empty()) return bestParts_;
    for (const auto& t : catalogue().tractors()) {
        // A budget so large that it puts no limit on the set-up.
        auto found = bestWithin(t->name, std::numeric_limits<int>::max() / 2);
        if (found) bestParts_.push_back(*found);
    }
    return bestParts_;
}

const std::vector<TractorAsBought>& Balance::asBought() {
    if (!asBought_.empty()) return asBought_;
    for (const auto& t : catalogue().tractors()) {
        TractorSetup bare;
        bare.tractor = t->name;
        bare.parts = t->builtins;
        // One full-throttle pull, not a strategy search, since this figure is meant to compare the
        // tractors themselves. It bypasses best(), so the pull is counted by hand and does not
        // appear among the searched set-ups.
        asBought_.push_back({t->name, pullDistance(bare, Strategy{})});
        ++pullsRun_;
    }
    return asBought_;
}

std::vector<ClassComparison> Balance::classComparisons() {
    const std::vector<std::string> classes = {"Hot Farm", "Super Farm", "Super Stock"};
    const Catalogue& items = catalogue();
    // Returns the greatest distance any tractor of the class reaches within the budget and writes
    // the winner and its price to `what`. If no tractor is affordable it returns 0 and leaves the
    // text as it was.
    auto bestOfClass = [&](const std::string& raceClass, int budget, std::string& what) {
        double best = 0;
        for (const auto& t : items.tractors()) {
            if (t->carClass != raceClass || t->price > budget) continue;
            auto found = bestWithin(t->name, budget);
            if (found && found->second.distance > best) {
                best = found->second.distance;
                what = t->name + " (" + std::to_string(setupPrice(found->first)) + " points)";
            }
        }
        return best;
    };
    std::vector<ClassComparison> out;
    for (std::size_t i = 0; i + 1 < classes.size(); ++i) {
        int cheapest = std::numeric_limits<int>::max();
        for (const auto& t : items.tractors())
            if (t->carClass == classes[i + 1]) cheapest = std::min(cheapest, t->price);
        // At the price of the cheapest tractor of the higher class, and with
        // half as much again to spend on parts.
        for (int budget : {cheapest, cheapest * 3 / 2}) {
            ClassComparison c;
            c.lowerClass = classes[i];
            c.higherClass = classes[i + 1];
            c.budget = budget;
            c.lowerDistance = bestOfClass(classes[i], budget, c.lowerSetup);
            c.higherDistance = bestOfClass(classes[i + 1], budget, c.higherSetup);
            out.push_back(c);
        }
    }
    return out;
}

// --- the career ---------------------------------------------------------------------

namespace {

// The level drops by one with each pull and is compared with 1 for fuel and with the green level
// for oil.
struct ServiceState {
    std::string item;
    double level = 0;
};

// What the simulated player holds for one tractor. Parts stay owned once bought, while each
// service category holds a single item, so going back to an earlier oil is paid for again.
struct TractorState {
    std::set<PartChoice> owned;
    std::map<std::string, ServiceState> service;  // by category
};

}  // namespace

// Plays a greedy player through all events once and keeps the outcome. It runs no game of its own:
// distances come from best(), and only points, parts and service levels are tracked here.
const Career& Balance::career() {
    if (careerDone_) return career_;
    careerDone_ = true;
    const Catalogue& items = catalogue();
    const std::vector<EventAnswer>& answers = events();

    double points = STARTING_POINTS;
    std::map<std::string, TractorState> garage;
    std::vector<TractorSetup> assembled;
    std::set<std::string> completed;
    int run = 0;

    auto serviceOf = [&](const TractorSetup& s, const std::string& category) -> const std::string& {
        if (category == "Gas") return s.gas;
        if (category == "Engine Oil") return s.engineOil;
        return s.gearOil;
    };
    const std::vector<std::string> serviceCategories = {"Gas", "Engine Oil", "Gear Oil"};
    // Points still to spend to have a set-up ready: the tractor, parts not in
    // its bin, and service items it does not hold yet.
    auto missingPrice = [&](const TractorSetup& s) {
        int price = 0;
        const TractorItem* t = items.tractor(s.tractor);
        auto it = garage.find(s.tractor);
        // The tractor is not owned yet, so the full price applies.
        if (it == garage.end()) return setupPrice(s);
        for (const PartChoice& p : s.parts) {
            if (it->second.owned.count(p)) continue;
            if (std::find(t->builtins.begin(), t->builtins.end(), p) != t->builtins.end()) continue;
            if (const PartItem* part = items.findPart(p.first, p.second)) price += part->price;
        }
        for (const std::string& category : serviceCategories) {
            const std::string& wanted = serviceOf(s, category);
            if (it->second.service[category].item == wanted) continue;
            if (const ServiceItem* item = items.findService(category, wanted)) price += item->price;
        }
        return price;
    };
    auto buy = [&](const TractorSetup& s) {
        // The price has to be taken before the garage entry is created on the next line. Otherwise
        // the tractor would already look owned and its own price would be left out.
        points -= missingPrice(s);
        TractorState& state = garage[s.tractor];
        // Empty only for a tractor bought just now; an owned one keeps the levels it has left.
        if (state.service.empty()) {
            for (const ServiceLevel& l : DEFAULT_VEHICLE_SERVICE_ITEMS)
                state.service[std::string(l.category)] = {std::string(l.item), l.level};
        }
        for (const PartChoice& p : s.parts) state.owned.insert(p);
        for (const std::string& category : serviceCategories) {
            const std::string& wanted = serviceOf(s, category);
            if (state.service[category].item == wanted) continue;
            const ServiceItem* item = items.findService(category, wanted);
            // A newly bought item starts full, so the pull that follows does not charge for it a
            // second time.
            state.service[category] = {wanted, item ? item->amount : 0};
        }
        // Compared by key, so pulling an owned set-up again does not add it twice to the list
        // searched for earning pulls.
        if (std::none_of(assembled.begin(), assembled.end(),
                         [&](const TractorSetup& a) { return a.key() == s.key(); }))
            assembled.push_back(s);
    };
    // Fuel and oil bought at the service screen before a pull: the set-up's
    // own items, and a fill whenever fuel is out or an oil would leave green.
    auto serviceCost = [&](const TractorSetup& s) {
        int price = 0;
        TractorState& state = garage[s.tractor];
        for (const std::string& category : serviceCategories) {
            const ServiceItem* item = items.findService(category, serviceOf(s, category));
            if (item == nullptr) continue;
            const ServiceState& now = state.service[category];
            const bool low = category == "Gas"
                                 ? now.level < 1
                                 : (item->oilLevels && now.level < item->oilLevels->green);
            if (now.item != item->name || low) price += item->price;
        }
        return price;
    };
    // Fuel lasts `amount` pulls; an oil stays green from a fill down to its
    // green level.
    auto servicePerPull = [&](const TractorSetup& s) {
        double share = 0;
        for (const std::string& category : serviceCategories) {
            const ServiceItem* item = items.findService(category, serviceOf(s, category));
            if (item == nullptr) continue;
            double pulls = item->amount;
            if (category != "Gas" && item->oilLevels)
                pulls = std::max(1.0, item->amount - item->oilLevels->green + 1);
            share += item->price / std::max(1.0, pulls);
        }
        return share;
    };
    // Does the bookkeeping of one won pull: fills first, then wear, entry cost and payout, and
    // last the step for the report. The caller has already made sure that the event is won and can
    // be paid for.
    auto pull = [&](const TractorSetup& s, const EventAnswer& answer, bool earning,
                    const std::string& bought) {
        TractorState& state = garage[s.tractor];
        for (const std::string& category : serviceCategories) {
            const ServiceItem* item = items.findService(category, serviceOf(s, category));
            if (item == nullptr) continue;
            ServiceState& now = state.service[category];
            const bool low = category == "Gas"
                                 ? now.level < 1
                                 : (item->oilLevels && now.level < item->oilLevels->green);
            if (now.item != item->name || low) {
                points -= item->price;
                now = {item->name, item->amount};
            }
            // Wear comes after the fill check, so an oil exactly at its green level still serves
            // this pull and is replaced before the next.
            now.level -= 1;
        }
        points -= answer.event.level->Cost;
        points += answer.event.level->Payout;  // every pull is a sure win
        // Earning pulls count as well, so an event ahead of the current target may already be done
        // when its turn comes.
        completed.insert(answer.event.name());
        ++career_.pulls;
        // Counts earning pulls in a row; a pull at the target event starts the count again from
        // zero.
        run = earning ? run + 1 : 0;
        career_.longestEarningRun = std::max(career_.longestEarningRun, run);
        career_.steps.push_back({career_.pulls, answer.event.name(), earning, points, bought});
    };

    // Ends a career that earns too slowly to get anywhere. It is then reported as not finished,
    // without a stuck reason.
    const int PULL_LIMIT = 5000;
    while (career_.pulls < PULL_LIMIT) {
        const EventAnswer* target = nullptr;
        // The answers keep the event order, so the first one not completed is the next target.
        for (const EventAnswer& a : answers)
            if (!completed.count(a.event.name())) {
                target = &a;
                break;
            }
        if (target == nullptr) {
            career_.finished = true;
            break;
        }
        if (!target->winnable) {
            career_.stuckAt = target->event.name() + " (no set-up wins it)";
            break;
        }
        // The cheapest way to the target from what is already owned.
        const TractorSetup* plan = nullptr;
        int planPrice = std::numeric_limits<int>::max();
        for (const auto& [setup, search] : target->perTractor) {
            // Counts only what is still to be paid, so a dearer set-up on an owned tractor can
            // beat a cheaper one that needs a new tractor.
            const int price = missingPrice(setup);
            if (price < planPrice) {
                planPrice = price;
                plan = &setup;
            }
        }
        if (plan != nullptr) {
            // Enough left over for a fill of each service item as well.
            int fills = 0;
            for (const std::string& category : serviceCategories)
                if (const ServiceItem* item =
                        items.findService(category, serviceOf(*plan, category)))
                    fills += item->price;
            // Keeping a full fill of all three items in hand is more than the pull may need, but
            // it ensures the fills and the entry after the purchase can be paid.
            if (points >= planPrice + fills + target->event.level->Cost) {
                std::string bought;
                // Left empty when nothing had to be bought; the report's folding of steps depends
                // on that.
                if (planPrice > 0)
                    bought = plan->tractor + " set-up for " + std::to_string(planPrice);
                buy(*plan);
                pull(*plan, *target, false, bought);
                continue;
            }
        }
        // Not yet affordable: pull the best-paying event that an owned set-up wins.
        const TractorSetup* earnWith = nullptr;
        const EventAnswer* earnAt = nullptr;
        // Starting from zero admits only events that bring in more than entry and service take, so
        // every earning pull chosen is expected to gain points over time.
        double bestNet = 0;
        for (const TractorSetup& s : assembled) {
            const double distance = best(s).distance;
            for (const EventAnswer& a : answers) {
                if (!meetsEntry(a.event, s) || distance < a.event.level->goal) continue;
                // Fills come round every few pulls: each pull bears its share.
                const double net = a.event.level->Payout - a.event.level->Cost - servicePerPull(s);
                // Net uses the averaged service share, but this test needs the real bill for the
                // next pull, which may include whole fills.
                if (points < a.event.level->Cost + serviceCost(s)) continue;
                if (net > bestNet) {
                    bestNet = net;
                    earnWith = &s;
                    earnAt = &a;
                }
            }
        }
        if (earnWith == nullptr) {
            career_.stuckAt = target->event.name() + " (nothing to earn points with)";
            break;
        }
        const TractorSetup chosen = *earnWith;
        // The best-paying event can be the target itself, won with an owned set-up. That pull
        // counts as progress, not as earning.
        pull(chosen, *earnAt, earnAt != target, "");
    }
    return career_;
}

// --- checks and the report -----------------------------------------------------------

std::vector<Check> Balance::checks() {
    std::vector<Check> out;
    const std::vector<EventAnswer>& answers = events();

    {
        Check c{"every event is winnable", true, ""};
        for (const EventAnswer& a : answers) {
            if (a.winnable) continue;
            c.passed = false;
            c.detail += (c.detail.empty() ? "not winnable: " : ", ") + a.event.name();
        }
        if (c.passed) c.detail = std::to_string(answers.size()) + " events";
        out.push_back(c);
    }

    {
        // A new player: one tractor bought with the starting points, the
        // entry paid, and at most one cheap part or a simple technique.
        Check c{
            "the first Hot Farm event is won by a new tractor and at most one cheap part or a "
            "simple technique",
            false, ""};
        const EventRef first = allEvents().front();
        // What is left for tractor and part once the entry is set aside.
        const int budget = STARTING_POINTS - first.level->Cost;
        for (const auto& t : catalogue().tractors()) {
            TractorSetup bare;
            bare.tractor = t->name;
            if (t->price > budget || !meetsEntry(first, bare)) continue;
            for (const PartChoice& b : t->builtins) bare.parts.push_back(b);
            // The tractor alone gets the full strategy search, which is the simple technique the
            // check allows. With an added part, only full throttle is tried.
            const PullSearch& s = best(bare);
            if (s.distance >= first.level->goal) {
                c.passed = true;
                c.detail = t->name + " alone, " + s.strategy.describe(s.liftFeet) + ": " +
                           fmt("%.1f", s.distance) + " ft";
                break;
            }
            for (const auto& part : catalogue().parts()) {
                // The part must be cheap, fit the remaining budget and go into an empty category,
                // so it never replaces a built-in one.
                if (!offeredPartCategory(part->category) || part->price > CHEAP_PART_PRICE ||
                    t->price + part->price > budget || bare.has(part->category))
                    continue;
                TractorSetup one = bare;
                one.parts.push_back({part->category, part->name});
                const double d = pullDistance(one, Strategy{});
                ++pullsRun_;
                if (d >= first.level->goal) {
                    c.passed = true;
                    c.detail = t->name + " with " + part->name + " (" +
                               std::to_string(part->price) +
                               " points), full throttle: " + fmt("%.1f", d) + " ft";
                    break;
                }
            }
            if (c.passed) break;
        }
        if (!c.passed)
            c.detail = "no tractor affordable from " + std::to_string(STARTING_POINTS) +
                       " points wins it that way";
        out.push_back(c);
    }

    {
        const Career& k = career();
        Check c{"the career finishes in 150 to 400 pulls with no earning run over 25", false, ""};
        c.passed = k.finished && k.pulls >= 150 && k.pulls <= 400 && k.longestEarningRun <= 25;
        c.detail = (k.finished ? "finished in " : "stopped after ") + std::to_string(k.pulls) +
                   " pulls, longest earning run " + std::to_string(k.longestEarningRun) +
                   (k.stuckAt.empty() ? "" : ", stuck at " + k.stuckAt);
        out.push_back(c);
    }

    {
        // Every set-up searched so far: which strategy is best how often, and
        // whether the most common one is ever clearly beaten.
        Check c{"no single strategy is best for every set-up", false, ""};
        std::map<std::string, int> bestKinds;
        for (const auto& [key, search] : cache_) ++bestKinds[search.strategy.kind()];
        std::string common;
        // On equal counts the kind that sorts first is taken, since only a higher count replaces
        // it.
        for (const auto& [kind, count] : bestKinds)
            if (common.empty() || count > bestKinds[common]) common = kind;
        std::string beaten;
        for (const auto& [key, search] : cache_) {
            double commonBest = 0;
            // Takes the best pull of the common kind on this same set-up, not its average
            // elsewhere. One set-up where another kind gains at least 1 ft is enough to pass.
            for (const auto& [s, d] : search.tried)
                if (s.kind() == common) commonBest = std::max(commonBest, d);
            if (search.distance >= commonBest + 1.0) {
                beaten = search.strategy.describe() + " on " + key.substr(0, key.find('|')) + " (" +
                         fmt("%.1f", search.distance) + " ft against " + fmt("%.1f", commonBest) +
                         " ft)";
                break;
            }
        }
        c.passed = !beaten.empty();
        for (const auto& [kind, count] : bestKinds)
            c.detail += kind + " best on " + std::to_string(count) + "; ";
        c.detail += beaten.empty() ? common + " is never beaten by 1 ft" : "e.g. " + beaten;
        out.push_back(c);
    }

    {
        // The shop shows "Horse Power": more of it must pull further, unless
        // both tractors run out to the hard stop.
        Check c{"the shop's Horse Power orders the tractors of each class as they pull when bought",
                true, ""};
        for (const auto& [carClass, hp] : CAR_ACTUAL_HP) {
            std::vector<std::pair<const TractorItem*, double>> list;
            for (const TractorAsBought& b : asBought()) {
                const TractorItem* t = catalogue().tractor(b.tractor);
                if (t->carClass == carClass) list.push_back({t, b.distance});
            }
            std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
                return a.first->baseHP < b.first->baseHP;
            });
            c.detail += std::string(carClass) + ":";
            for (std::size_t i = 0; i < list.size(); ++i) {
                bool ok = true;
                if (i > 0) {
                    const auto& [lower, lowerFeet] = list[i - 1];
                    const auto& [higher, higherFeet] = list[i];
                    // Compares neighbours after sorting by horsepower. Equal figures fail too,
                    // since the shop's number must tell two tractors apart. The first tractor has
                    // no neighbour below it and always passes.
                    ok = lower->baseHP < higher->baseHP &&
                         (lowerFeet < higherFeet ||
                          (lowerFeet >= HARD_STOP_DISTANCE && higherFeet >= HARD_STOP_DISTANCE));
                }
                c.passed = c.passed && ok;
                c.detail += std::string(i > 0 ? "," : "") + " " + list[i].first->name + " " +
                            std::to_string(list[i].first->baseHP) + " hp " +
                            fmt("%.1f", list[i].second) + " ft" + (ok ? "" : " (FAILS)");
            }
            c.detail += "; ";
        }
        // Drops the trailing separator of two characters left by the loop.
        if (c.detail.size() >= 2) c.detail.resize(c.detail.size() - 2);
        out.push_back(c);
    }

    {
        Check c{"a higher class beats a lower one for the same points", true, ""};
        for (const ClassComparison& k : classComparisons()) {
            // Both running out to the hard stop is a draw the higher class
            // cannot improve on.
            const bool ok =
                k.higherDistance > k.lowerDistance ||
                (k.lowerDistance >= HARD_STOP_DISTANCE && k.higherDistance >= HARD_STOP_DISTANCE);
            c.passed = c.passed && ok;
            c.detail += k.higherClass + " " + fmt("%.1f", k.higherDistance) + " ft vs " +
                        k.lowerClass + " " + fmt("%.1f", k.lowerDistance) + " ft at " +
                        std::to_string(k.budget) + (ok ? "; " : " (FAILS); ");
        }
        if (c.detail.size() >= 2) c.detail.resize(c.detail.size() - 2);
        out.push_back(c);
    }
    return out;
}

// Draws one row per tractor with two bars over each other, and the event goals as dashed vertical
// lines. All positions derive from the sizes at the top, so ten rows give a height of 40 + 260 +
// 64 = 364.
std::string Balance::pictureSvg() {
    const auto& rows = bestParts();
    const double width = 760, rowHeight = 26, left = 170, top = 40;
    const double right = width - 30;
    const double height = top + rowHeight * static_cast<double>(rows.size()) + 64;
    const double maxFeet = 500;
    // Maps feet to pixels: 560 pixels stand for 500 ft, so 250 ft lands at 170 + 280 = 450. Longer
    // distances are held at the right edge, though the printed number shows the real figure.
    auto x = [&](double feet) { return left + (right - left) * std::min(feet, maxFeet) / maxFeet; };
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + fmt("%.0f", width) +
                      "\" height=\"" + fmt("%.0f", height) +
                      "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    svg += "<text x=\"" + fmt("%.0f", left) +
           "\" y=\"20\" font-size=\"14\">Greatest distance with the best parts (feet, worst track) "
           "against the event goals</text>\n";
    // A set, so events sharing a goal get one line and one label.
    std::set<int> goals;
    for (const EventRef& e : allEvents()) goals.insert(e.level->goal);
    for (int g : goals) {
        svg += "<line x1=\"" + fmt("%.1f", x(g)) + "\" y1=\"" + fmt("%.0f", top - 5) + "\" x2=\"" +
               fmt("%.1f", x(g)) + "\" y2=\"" + fmt("%.0f", height - 49) +
               "\" stroke=\"#c33\" stroke-dasharray=\"4 3\"/>\n";
        svg += "<text x=\"" + fmt("%.1f", x(g)) + "\" y=\"" + fmt("%.0f", height - 34) +
               "\" text-anchor=\"middle\" fill=\"#c33\">" + std::to_string(g) + " ft</text>\n";
    }
    const std::map<std::string, std::string> colours = {
        {"Hot Farm", "#e0a020"}, {"Super Farm", "#3a8d3a"}, {"Super Stock", "#3060b0"}};
    const std::map<std::string, std::string> pales = {
        {"Hot Farm", "#f3d9a0"}, {"Super Farm", "#b8dcb8"}, {"Super Stock", "#b0c2e4"}};
    double y = top;
    for (const auto& [setup, search] : rows) {
        const TractorItem* t = catalogue().tractor(setup.tractor);
        const std::string colour = colours.count(t->carClass) ? colours.at(t->carClass) : "#888";
        const std::string pale = pales.count(t->carClass) ? pales.at(t->carClass) : "#ccc";
        // The pale bar is the best parts, the solid one the tractor as bought.
        TractorSetup bought;
        bought.tractor = setup.tractor;
        bought.parts = t->builtins;
        // Uses the full strategy search, unlike asBought(), so this bar can be longer than the
        // distance in the report's as-bought table.
        const double fresh = best(bought).distance;
        svg += "<text x=\"" + fmt("%.0f", left - 6) + "\" y=\"" + fmt("%.1f", y + 16) +
               "\" text-anchor=\"end\">" + setup.tractor + "</text>\n";
        // The pale bar must be drawn before the solid one, because later SVG shapes cover earlier
        // ones.
        svg += "<rect x=\"" + fmt("%.0f", left) + "\" y=\"" + fmt("%.1f", y + 4) + "\" width=\"" +
               fmt("%.1f", x(search.distance) - left) + "\" height=\"" +
               fmt("%.0f", rowHeight - 8) + "\" fill=\"" + pale + "\"/>\n";
        svg += "<rect x=\"" + fmt("%.0f", left) + "\" y=\"" + fmt("%.1f", y + 4) + "\" width=\"" +
               fmt("%.1f", x(fresh) - left) + "\" height=\"" + fmt("%.0f", rowHeight - 8) +
               "\" fill=\"" + colour + "\"/>\n";
        svg += "<text x=\"" + fmt("%.1f", x(fresh) - 4) + "\" y=\"" + fmt("%.1f", y + 16) +
               "\" text-anchor=\"end\" fill=\"white\" font-size=\"11\">" + fmt("%.0f", fresh) +
               "</text>\n";
        svg += "<text x=\"" + fmt("%.1f", x(search.distance) - 4) + "\" y=\"" +
               fmt("%.1f", y + 16) + "\" text-anchor=\"end\" font-size=\"11\">" +
               fmt("%.0f", search.distance) + "</text>\n";
        y += rowHeight;
    }
    svg += "<text x=\"" + fmt("%.0f", left) + "\" y=\"" + fmt("%.0f", height - 4) +
           "\" font-size=\"11\">solid: as bought; pale: with the best parts; dashed: event "
           "goals</text>\n";
    svg += "</svg>\n";
    return svg;
}

std::string Balance::reportMarkdown(const std::string& pictureFile) {
    // All results are gathered before any text is written. The searches they trigger fill the
    // cache, and the closing table and pull count then cover every one of them.
    const std::vector<EventAnswer>& answers = events();
    const Career& k = career();
    const std::vector<Check> results = checks();
    const auto& rows = bestParts();
    const auto comparisons = classComparisons();
    auto partsText = [](const TractorSetup& s) {
        std::string text;
        for (const PartChoice& p : s.parts) text += (text.empty() ? "" : ", ") + p.second;
        std::string service;
        // The three names are those of a new tractor's items and are left out, so only upgrades
        // show. If the default items were renamed, these texts would have to follow.
        if (s.gas != "Diesel") service += s.gas;
        if (s.engineOil != "Regular Oil") service += (service.empty() ? "" : ", ") + s.engineOil;
        if (s.gearOil != "Regular Gear Oil") service += (service.empty() ? "" : ", ") + s.gearOil;
        if (text.empty()) text = "none";
        if (!service.empty()) text += "; service: " + service;
        return text;
    };

    std::string md;
    md += "# Balance\n\n";
    md +=
        "Generated by `make balance` (tillgrove-balance). Every figure comes from real pulls of "
        "the pull screen on the headless platform at " +
        fmt("%.0f", UPDATES_PER_SECOND) +
        " updates a second, with the track factor at its worst (" + fmt("%.2f", WORST_RANDOMNESS) +
        "). A set-up's distance is the best over full throttle, "
        "lifts to 0.85, 0.7 or 0.55 at half-second steps after the green, clutch launches, "
        "nitrous where fitted and, with the adjustable transmission, first-gear ratios from " +
        fmt("%.2f", GEAR1_LOW) + " to " + fmt("%.3f", GEAR1_HIGH) +
        ". Prices count the "
        "tractor, its parts that are not built in, and service items other than a new "
        "tractor's.\n\n";

    md +=
        "What moves the figures: while the wheels grip, the speed is set by the engine speed and "
        "the first-gear ratio, so the adjustable transmission's low first gear is the biggest "
        "single step for its price; once they slip, power decides. Past the end of the track "
        "a tractor either fades or, with enough power, runs on to the hard stop at 500 ft, so "
        "the 400 ft goals sit just below that edge. A short clutch hold over the green often "
        "gains a few feet; lifting rarely pays on these curves.\n\n";
    md += "## Checks\n\n| Check | Result | Detail |\n|---|---|---|\n";
    for (const Check& c : results)
        md += "| " + c.name + " | " + (c.passed ? "pass" : "FAIL") + " | " + c.detail + " |\n";

    md += "\n## Cheapest winning set-up of each event\n\n";
    md +=
        "| Event | Goal (ft) | Cost | Payout | Tractor | Parts and service | Price | Distance (ft) "
        "| Strategy |\n";
    md += "|---|---|---|---|---|---|---|---|---|\n";
    for (const EventAnswer& a : answers) {
        const RaceLevel& l = *a.event.level;
        md += "| " + a.event.raceClass + " " + std::to_string(a.event.number) + " \"" + l.title +
              "\" | " + std::to_string(l.goal) + " | " + std::to_string(l.Cost) + " | " +
              std::to_string(l.Payout) + " | ";
        if (!a.winnable) {
            // Fills the remaining five of the nine columns so that the table row stays complete.
            md += "no set-up wins | | | | |\n";
            continue;
        }
        // The lift point in feet is passed only when the strategy has a lift, since it means
        // nothing otherwise.
        md += a.setup.tractor + " | " + partsText(a.setup) + " | " + std::to_string(a.price) +
              " | " + fmt("%.1f", a.pull.distance) + " | " +
              a.pull.strategy.describe(
                  a.pull.strategy.liftAt ? std::optional<double>(a.pull.liftFeet) : std::nullopt) +
              " |\n";
    }

    md += "\n## Career\n\n";
    md += "A greedy player starts from a new record (" + std::to_string(STARTING_POINTS) +
          " points). Before each pull it buys the cheapest winning set-up of the first event not "
          "yet completed, counting what it already owns, when it can pay for it and the entry; "
          "otherwise it pulls the best-paying event that a set-up it owns wins. Entry costs and "
          "fuel and oil bought at the service screen (a fill when the fuel is out or an oil would "
          "leave green) are paid.\n\n";
    md += "- Finished: " + std::string(k.finished ? "yes" : "no") +
          (k.stuckAt.empty() ? "" : " (stuck at " + k.stuckAt + ")") + "\n";
    md += "- Pulls to finish every event: " + std::to_string(k.pulls) + "\n";
    md += "- Longest run of pulls spent only earning: " + std::to_string(k.longestEarningRun) +
          "\n\n";
    md +=
        "| Pull | Event | Earning | Points after | Bought before the pull "
        "|\n|---|---|---|---|---|\n";
    // Every purchase and every first win; long earning runs are folded.
    std::set<std::string> seen;
    int folded = 0;
    for (std::size_t i = 0; i < k.steps.size(); ++i) {
        const CareerStep& s = k.steps[i];
        const bool first = seen.insert(s.event).second;
        const bool last = i + 1 == k.steps.size();
        // A step is folded when its event was seen before and nothing was bought. The last step is
        // always printed, so a fold in progress is written out before the table ends.
        if (!first && s.bought.empty() && !last) {
            ++folded;
            continue;
        }
        // Five folded pulls followed by a purchase give one line for the five and then the
        // purchase.
        if (folded > 0) {
            md += "| | ... " + std::to_string(folded) + " more earning pulls | | | |\n";
            folded = 0;
        }
        md += "| " + std::to_string(s.pull) + " | " + s.event + " | " + (s.earning ? "yes" : "") +
              " | " + fmt("%.0f", s.pointsAfter) + " | " + s.bought + " |\n";
    }

    md += "\n## Each tractor as bought\n\n";
    md +=
        "Its built-in parts and a new tractor's fuel and oils, full throttle. \"Horse Power\" "
        "is what the shop and garage show: the power the engine makes at full throttle.\n\n";
    md += "| Tractor | Class | Price | Horse Power | Gears | Built-in parts | Distance (ft) |\n";
    md += "|---|---|---|---|---|---|---|\n";
    for (const TractorAsBought& b : asBought()) {
        const TractorItem* t = catalogue().tractor(b.tractor);
        std::string builtins;
        for (const PartChoice& p : t->builtins)
            builtins += (builtins.empty() ? "" : ", ") + p.second;
        md += "| " + t->name + " | " + t->carClass + " | " + std::to_string(t->price) + " | " +
              std::to_string(t->baseHP) + " | " + std::to_string(t->gears) + " | " +
              (builtins.empty() ? "none" : builtins) + " | " + fmt("%.1f", b.distance) + " |\n";
    }

    md += "\n## Each tractor with its best parts\n\n";
    md += "![distance of each tractor with its best parts against the event goals](" + pictureFile +
          ")\n\n";
    md += "| Tractor | Class | Tractor price | Set-up price | Distance (ft) | Strategy | Parts |\n";
    md += "|---|---|---|---|---|---|---|\n";
    for (const auto& [setup, search] : rows) {
        const TractorItem* t = catalogue().tractor(setup.tractor);
        md += "| " + setup.tractor + " | " + t->carClass + " | " + std::to_string(t->price) +
              " | " + std::to_string(setupPrice(setup)) + " | " + fmt("%.1f", search.distance) +
              " | " + search.strategy.describe() + " | " + partsText(setup) + " |\n";
    }

    md += "\n## Classes for the same points\n\n";
    md +=
        "| Budget | Lower class | Best (ft) | Higher class | Best (ft) |\n|---|---|---|---|---|\n";
    for (const ClassComparison& c : comparisons) {
        md += "| " + std::to_string(c.budget) + " | " + c.lowerClass + ": " + c.lowerSetup + " | " +
              fmt("%.1f", c.lowerDistance) + " | " + c.higherClass + ": " + c.higherSetup + " | " +
              fmt("%.1f", c.higherDistance) + " |\n";
    }

    md += "\n## Best strategy by set-up\n\n| Strategy | Set-ups where it is best |\n|---|---|\n";
    std::map<std::string, int> kinds;
    // Counted afresh, so the totals can be higher than those in the strategy check, which ran
    // before the later searches.
    for (const auto& [key, search] : cache_) ++kinds[search.strategy.kind()];
    for (const auto& [kind, count] : kinds)
        md += "| " + kind + " | " + std::to_string(count) + " |\n";
    md += "\n" + std::to_string(cache_.size()) + " set-ups searched, " + std::to_string(pullsRun_) +
          " pulls run.\n";
    return md;
}

}  // namespace tg
