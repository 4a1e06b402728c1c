#pragma once

// The pull chart of the result board: engine speed, ground speed, throttle
// and clutch, first over the time of the countdown (from the stage lamp to
// the green: the launch) and then over the distance of the pull, with the
// engine speed at the green, the point where the wheels lost grip, and the
// best pull of the same event beside it. A pull that never left the line
// still shows its launch. Built from the pull's own trace, taken at the
// moments the replay is recorded (and through the countdown before it);
// kept apart from the replay so the recording stays what it was.

#include <optional>
#include <string>
#include <vector>

namespace tg {

// What the chart needs of one update.
struct TracePoint {
    double distance = 0;  // feet
    double rpm = 0;
    double speed = 0;     // mph
    double throttle = 0;  // slider values 0..1
    double clutch = 0;
    // During the countdown: seconds since the stage lamp. None from the
    // green on, where the distance is the chart's axis.
    std::optional<double> countdownSeconds;
};

struct PullTrace {
    std::vector<TracePoint> points;
    std::optional<double> slipDistance;  // feet where grip was first lost
    double maxDistance = 0;              // feet
    std::optional<double> launchRpm;     // the engine at the green light
};

// A point of a chart line: x 0..1 from the stage lamp to the chart's far
// end, y 0..1 from its foot to its top.
struct ChartPoint {
    double x = 0;
    double y = 0;
};
using ChartLine = std::vector<ChartPoint>;

// At most this many points a line: the chart is a few hundred pixels wide.
inline constexpr int CHART_POINTS = 120;
// The countdown's share of the chart's width, from its left edge; the green
// light stands at its end, and the distance axis begins there.
inline constexpr double CHART_LAUNCH_SHARE = 0.25;
// Two bands, so no line hides another along an edge: the engine speed and
// the ground speed over the upper one, the throttle and the clutch (0 to 1)
// over the lower one; between them a strip of its own for the marks' names,
// which so never cross a line. Fractions of the chart's height from its foot.
inline constexpr double CHART_PEDALS_FOOT = 0.03, CHART_PEDALS_TOP = 0.2;
inline constexpr double CHART_LABELS_FOOT = 0.22, CHART_LABELS_TOP = 0.36;
inline constexpr double CHART_ENGINE_FOOT = 0.38, CHART_ENGINE_TOP = 0.95;

struct PullChart {
    double feetMax = 50;   // the distance axis' far end, feet, a multiple of 50
    double rpmMax = 6000;  // the engine band's top, a multiple of 1000
    double mphMax = 5;     // a multiple of 5
    ChartLine rpm, speed, throttle, clutch;
    ChartLine bestSpeed;   // the best pull of the event; empty without one
    ChartLine bestLaunch;  // its engine speed through the countdown
    std::optional<double> bestFeet;
    std::optional<double> slipX;  // where grip was lost, 0..1 along x
    std::optional<double> goalX;  // the event's goal
    // The engine at the green, as a height on the chart, and its figure.
    std::optional<ChartPoint> launch, bestLaunchAt;
    std::optional<double> launchRpm, bestLaunchRpm;
};

// Where a distance (feet) and a countdown time (seconds) stand along x.
double chartDistanceX(double feet, double feetMax);
double chartCountdownX(double seconds);

// `best` is the best earlier pull of the same event, if any; `goalFeet` the
// event's goal (none for a quick pull).
PullChart buildPullChart(const PullTrace& pull, const PullTrace* best,
                         std::optional<double> goalFeet);

// "launch 850 rpm": the engine at the green, to the nearest 10 rpm.
std::string launchLabel(const char* what, double rpm);

}  // namespace tg
