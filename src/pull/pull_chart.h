#pragma once

// The pull chart of the result board: engine speed, ground speed, throttle
// and clutch over the distance of the pull, the point where the wheels lost
// grip, and the best pull of the same event beside it. Built from the pull's
// own trace, taken at the moments the replay is recorded; kept apart from the
// replay so the recording stays what it was.

#include <optional>
#include <string>
#include <vector>

namespace tg {

// What the chart needs of one recorded update.
struct TracePoint {
    double distance = 0;  // feet
    double rpm = 0;
    double speed = 0;     // mph
    double throttle = 0;  // slider values 0..1
    double clutch = 0;
};

struct PullTrace {
    std::vector<TracePoint> points;
    std::optional<double> slipDistance;  // feet where grip was first lost
    double maxDistance = 0;              // feet
};

// A point of a chart line: x 0..1 from the start line to the chart's far
// end, y 0..1 from its foot to its top.
struct ChartPoint {
    double x = 0;
    double y = 0;
};
using ChartLine = std::vector<ChartPoint>;

// At most this many points a line: the chart is a few hundred pixels wide.
inline constexpr int CHART_POINTS = 120;
// Two bands, so no line hides another along an edge: the engine speed and
// the ground speed over the upper one, the throttle and the clutch (0 to 1)
// over the lower one. Fractions of the chart's height from its foot.
inline constexpr double CHART_PEDALS_FOOT = 0.03, CHART_PEDALS_TOP = 0.23;
inline constexpr double CHART_ENGINE_FOOT = 0.32, CHART_ENGINE_TOP = 0.94;

struct PullChart {
    double feetMax = 50;   // the x axis' far end, feet, a multiple of 50
    double rpmMax = 6000;  // the engine band's top, a multiple of 1000
    double mphMax = 5;     // a multiple of 5
    ChartLine rpm, speed, throttle, clutch;
    ChartLine bestSpeed;  // the best pull of the event; empty without one
    std::optional<double> bestFeet;
    std::optional<double> slipX;  // where grip was lost, 0..1 along x
    std::optional<double> goalX;  // the event's goal
};

// `best` is the best earlier pull of the same event, if any; `goalFeet` the
// event's goal (none for a quick pull).
PullChart buildPullChart(const PullTrace& pull, const PullTrace* best,
                         std::optional<double> goalFeet);

}  // namespace tg
