#pragma once

// The balance bot: how far a player can pull with a tractor set-up, the
// cheapest set-up that wins each event, and a greedy career through all of
// them. Every pull is a real pull of the pull screen (runPullSimulation).

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/race_info.h"

namespace tg {

// The track factor that slows a tractor most.
inline constexpr double WORST_RANDOMNESS = 1.05;
inline constexpr double UPDATES_PER_SECOND = 60;
// Points of a new record.
inline constexpr int STARTING_POINTS = 600;
// The green light comes this long after the set-up frame, seconds.
inline constexpr double GREEN_SECONDS = 5.57;
// First-gear ratios tried with the adjustable transmission (its slider ends
// and two points between).
inline constexpr double GEAR1_LOW = 2.80;
inline constexpr double GEAR1_HIGH = 3.467;
// A part at or below this price counts as cheap for a first event.
inline constexpr int CHEAP_PART_PRICE = 100;

using PartChoice = std::pair<std::string, std::string>;  // category, part

// A tractor as the player has it: installed parts (built-ins included) and
// the service items filled to a full fill.
struct TractorSetup {
    std::string tractor;
    std::vector<PartChoice> parts;
    std::string gas = "Diesel";
    std::string engineOil = "Regular Oil";
    std::string gearOil = "Regular Gear Oil";
    std::optional<double> nitrousLevel;  // tank, when a nitrous part is fitted

    bool has(const std::string& category) const;
    const std::string* part(const std::string& category) const;
    std::string key() const;  // identity for the result cache
};

// What the player does in one pull; all times in seconds after set-up.
struct Strategy {
    std::optional<double> gear1;        // first-gear ratio set on the gear panel
    std::optional<double> liftAt;       // throttle lowered from full at this time
    double liftTo = 1;                  // to this slider value
    std::optional<double> clutchUntil;  // clutch held from set-up until then
    std::optional<double> nitrousAt;    // nitrous button pressed

    // "full throttle", "lift to 0.7 at 6.5 s", "clutch launch until 6.0 s", ...
    std::string describe(std::optional<double> liftFeet = std::nullopt) const;
    std::string kind() const;  // "full throttle", "lift", "clutch launch", "nitrous"
};

struct PullSearch {
    double distance = 0;  // feet, the best greatest distance
    Strategy strategy;
    double liftFeet = 0;                             // distance at the lift, when lifting
    std::vector<std::pair<Strategy, double>> tried;  // every strategy and its distance
};

// Each pull saves into a scratch directory of its own: put those in memory
// where the system offers it (TMPDIR=/dev/shm), unless TMPDIR is set.
void preferMemoryScratch();

// One pull of the real pull screen, at 60 updates a second and the worst track.
double pullDistance(const TractorSetup& setup, const Strategy& strategy,
                    std::optional<double> maxSeconds = std::nullopt);

// Price of a set-up to a player who has nothing: tractor, parts that are not
// built in, and service items other than a new tractor's.
int setupPrice(const TractorSetup& setup);

// An event, numbered 1..9 within its class.
struct EventRef {
    std::string raceClass;
    int number = 0;
    const RaceLevel* level = nullptr;
    std::string name() const;  // "Hot Farm 1 \"150 feet\""
};
std::vector<EventRef> allEvents();
// The event's entry check for a set-up.
bool meetsEntry(const EventRef& event, const TractorSetup& setup);

struct EventAnswer {
    EventRef event;
    bool winnable = false;
    TractorSetup setup;
    int price = 0;  // setupPrice
    PullSearch pull;
    // The cheapest winning set-up of each tractor that can win it.
    std::vector<std::pair<TractorSetup, PullSearch>> perTractor;
};

struct CareerStep {
    int pull = 0;
    std::string event;
    bool earning = false;
    double pointsAfter = 0;
    std::string bought;  // what was bought before this pull, if anything
};

struct Career {
    bool finished = false;
    int pulls = 0;
    int longestEarningRun = 0;
    std::string stuckAt;  // the event it could not reach, when not finished
    std::vector<CareerStep> steps;
};

struct ClassComparison {
    std::string lowerClass, higherClass;
    int budget = 0;  // points spent on tractor, parts and service
    double lowerDistance = 0, higherDistance = 0;
    std::string lowerSetup, higherSetup;
};

// A tractor as the shop sells it (its built-in parts, a new tractor's
// service), pulled at full throttle.
struct TractorAsBought {
    std::string tractor;
    double distance = 0;  // feet
};

struct Check {
    std::string name;
    bool passed = false;
    std::string detail;
};

class Balance {
public:
    Balance();

    // The best distance over the strategies a person can perform (cached).
    const PullSearch& best(const TractorSetup& setup);
    // Cheapest winning set-up of every event, in event order.
    const std::vector<EventAnswer>& events();
    const Career& career();
    // Best distance of each tractor with its best parts, in catalogue order.
    const std::vector<std::pair<TractorSetup, PullSearch>>& bestParts();
    std::vector<ClassComparison> classComparisons();
    // Every tractor as bought, in catalogue order.
    const std::vector<TractorAsBought>& asBought();

    std::vector<Check> checks();
    std::string reportMarkdown(const std::string& pictureFile);
    std::string pictureSvg();

    int pullsRun() const { return pullsRun_; }
    int setupsSearched() const { return static_cast<int>(cache_.size()); }

private:
    struct Option {
        std::string name;  // empty: nothing installed
        int price = 0;
        double value = 0;
    };
    struct Category {
        std::string name;
        bool service = false;
        std::vector<Option> options;
    };
    struct FrontierPoint {
        int cost = 0;  // parts and service, points
        double value = 0;
        TractorSetup setup;
    };
    const std::vector<FrontierPoint>& frontier(const std::string& tractor, bool adjustable,
                                               const std::string& forcedCategory,
                                               const std::string& forcedPart);
    std::optional<std::pair<TractorSetup, PullSearch>> cheapestWin(const std::string& tractor,
                                                                   bool adjustable,
                                                                   const EventRef& event,
                                                                   int priceLimit);
    std::optional<std::pair<TractorSetup, PullSearch>> bestWithin(const std::string& tractor,
                                                                  int budget);

    std::map<std::string, PullSearch> cache_;
    std::map<std::string, std::vector<FrontierPoint>> frontiers_;
    std::vector<EventAnswer> events_;
    bool eventsDone_ = false;
    Career career_;
    bool careerDone_ = false;
    std::vector<std::pair<TractorSetup, PullSearch>> bestParts_;
    std::vector<TractorAsBought> asBought_;
    int pullsRun_ = 0;
};

}  // namespace tg
