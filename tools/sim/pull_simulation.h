#pragma once

// One pull of the real pull screen on the headless platform, driven through
// the same slider and button events a finger would make. tillgrove-sim is a
// thin command line around this; the balance tools call it directly.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tg {

// A slider value held from a time on (seconds after the set-up frame).
struct ScheduleStep {
    double value = 0;  // 0..1; 0 lifts the finger
    double fromSeconds = 0;
};
using Schedule = std::vector<ScheduleStep>;

struct ServiceLevelOption {
    std::string item;  // service item name ("Diesel", "Regular Oil", ...)
    double level = 0;
};

struct PullSimulationOptions {
    std::string tractor;                                     // catalogue tractor, required
    std::vector<std::pair<std::string, std::string>> parts;  // category, part installed
    std::optional<ServiceLevelOption> gas, engineOil, gearOil;
    std::optional<double> nitrous;               // tank level
    std::optional<std::vector<double>> gears;    // custom forward ratios
    std::vector<double> frameSeconds{1.0 / 60};  // fixed, or cycled in order
    Schedule throttle{{1, 0}};                   // full throttle from the start
    Schedule clutch;                             // never touched
    std::optional<double> nitrousAt;             // seconds
    std::optional<double> randomness;            // fixes the track randomness factor
    std::optional<std::uint64_t> seed;
    std::optional<double> goal;    // feet; none: a quick pull
    std::optional<double> payout;  // points, with a goal
    double maxSeconds = 600;       // a creeping tractor may never stop by itself
    bool swappedControls = false;
};

struct PullSimulationResult {
    bool ok = false;
    std::string error;                      // why the pull could not be run
    double maxDistance = 0;                 // feet
    std::optional<double> distanceAtGreen;  // feet
    std::optional<double> slipDistance;     // feet; none while the wheels held
    std::optional<double> stopSeconds;      // from the green light to the hard stop
    double clock = 0;                       // seconds, the pull clock
    int result = 0;                         // RACE_RESULT_*; 0 when the pull never ended
    double award = 0;                       // points
    int frames = 0;                         // updates run, the set-up frame included
};

PullSimulationResult runPullSimulation(const PullSimulationOptions& options);

// "V" or "V@T,V@T,...". False (with a reason) on bad text.
bool parseSchedule(const std::string& text, Schedule& out, std::string& error);
// The value in force at `seconds`: the last step begun by then, else 0.
double scheduleValueAt(const Schedule& schedule, double seconds);

std::string pullResultJson(const PullSimulationResult& result);
std::string pullResultText(const PullSimulationOptions& options,
                           const PullSimulationResult& result);

}  // namespace tg
