/*
 * Turns pull traces into chart lines with x and y from 0 to 1. buildPullChart first scans the pull
 * and the best pull for their largest values and rounds these up to the ends of the axes; the
 * lines come after, because their points are scaled by those ends. Both pulls share one scale, so
 * their lines can be compared directly.
 */
#include "pull/pull_chart.h"

#include <algorithm>
#include <cmath>

#include "base/number_text.h"
#include "pull/light_tree.h"

namespace tg {

namespace {

double roundUp(double value, double step) {
    // The small subtraction keeps rounding error from pushing an exact multiple up a step. In
    // steps of 50, 100 stays 100 and 101 becomes 150.
    return std::ceil(value / step - 1e-9) * step;
}

double pointX(const TracePoint& p, double feetMax) {
    return p.countdownSeconds ? chartCountdownX(*p.countdownSeconds)
                              : chartDistanceX(p.distance, feetMax);
}

// One chart line of a trace's points that pass `wanted`: a point at least a
// bin's width beyond the last one kept, and the last point always, so the
// standing still at the end of a pull makes one point and not a column of
// them.
template <typename Wanted, typename Value>
ChartLine line(const PullTrace& trace, double feetMax, Wanted wanted, Value value) {
    ChartLine out;
    const double bin = 1.0 / CHART_POINTS;
    // Starts at an index no point has, which stands for no wanted point at all.
    std::size_t lastWanted = trace.points.size();
    for (std::size_t i = 0; i < trace.points.size(); ++i)
        if (wanted(trace.points[i])) lastWanted = i;
    for (std::size_t i = 0; i < trace.points.size(); ++i) {
        const TracePoint& p = trace.points[i];
        if (!wanted(p)) continue;
        const double x = pointX(p, feetMax);
        const bool last = i == lastWanted;
        // A point nearer than 1/120 of the width to the last one kept is dropped, unless it is the
        // final one.
        if (!out.empty() && x < out.back().x + bin && !last) continue;
        const double y = std::clamp(value(p), 0.0, 1.0);
        // A final point that is too close replaces its neighbour, so the line still ends on the
        // pull's last values.
        if (!out.empty() && last && x < out.back().x + bin)
            out.back() = {x, y};
        else
            out.push_back({x, y});
    }
    return out;
}

bool any(const TracePoint&) {
    return true;
}
bool inCountdown(const TracePoint& p) {
    return p.countdownSeconds.has_value();
}
bool pulling(const TracePoint& p) {
    return !p.countdownSeconds.has_value();
}

}  // namespace

double chartDistanceX(double feet, double feetMax) {
    // An axis without length would mean dividing by zero, so everything then stands at its start.
    // With feetMax 300, 150 feet gives 0.25 + 0.5 * 0.75 = 0.625.
    const double share = feetMax > 0 ? std::clamp(feet / feetMax, 0.0, 1.0) : 0.0;
    return CHART_LAUNCH_SHARE + share * (1 - CHART_LAUNCH_SHARE);
}

double chartCountdownX(double seconds) {
    // 2.75 of the 5.5 seconds gives 0.5 * 0.25 = 0.125. Later times are held at 0.25, where the
    // distance axis begins.
    return std::clamp(seconds / GREEN_LIGHT_SECONDS, 0.0, 1.0) * CHART_LAUNCH_SHARE;
}

std::string launchLabel(const char* what, double rpm) {
    // For example 847 becomes 84.7, rounds to 85 and is shown as 850.
    return std::string(what) + " " + formatNumber(std::round(rpm / 10) * 10) + " rpm";
}

PullChart buildPullChart(const PullTrace& pull, const PullTrace* best,
                         std::optional<double> goalFeet) {
    PullChart chart;
    // The goal counts towards the axis' length, or its mark would be pressed against the right
    // edge after a short pull.
    double feet = std::max(pull.maxDistance, goalFeet.value_or(0));
    double rpm = 0, mph = 0;
    auto scan = [&](const PullTrace& t) {
        feet = std::max(feet, t.maxDistance);
        for (const TracePoint& p : t.points) {
            // Countdown points are placed by time, so their distance must not stretch the axis,
            // but their engine and ground speed are drawn and do count.
            if (pulling(p)) feet = std::max(feet, p.distance);
            rpm = std::max(rpm, p.rpm);
            mph = std::max(mph, p.speed);
        }
    };
    scan(pull);
    if (best != nullptr) scan(*best);
    // The lower limits keep the axes usable for a pull that never moved; 137 feet gives an axis of
    // 150.
    chart.feetMax = std::max(50.0, roundUp(feet, 50));
    chart.rpmMax = std::max(6000.0, roundUp(rpm, 1000));
    chart.mphMax = std::max(5.0, roundUp(mph, 5));

    const double fm = chart.feetMax, rm = chart.rpmMax, sm = chart.mphMax;
    // Maps a share of the axis into the upper band: 0.5 gives 0.38 + 0.5 * 0.57 = 0.665.
    auto engine = [](double v) {
        return CHART_ENGINE_FOOT + std::clamp(v, 0.0, 1.0) * (CHART_ENGINE_TOP - CHART_ENGINE_FOOT);
    };
    auto pedal = [](double v) {
        return CHART_PEDALS_FOOT + std::clamp(v, 0.0, 1.0) * (CHART_PEDALS_TOP - CHART_PEDALS_FOOT);
    };
    chart.rpm = line(pull, fm, any, [&](const TracePoint& p) { return engine(p.rpm / rm); });
    chart.speed = line(pull, fm, any, [&](const TracePoint& p) { return engine(p.speed / sm); });
    chart.throttle = line(pull, fm, any, [&](const TracePoint& p) { return pedal(p.throttle); });
    chart.clutch = line(pull, fm, any, [&](const TracePoint& p) { return pedal(p.clutch); });
    if (pull.launchRpm) {
        chart.launchRpm = pull.launchRpm;
        chart.launch = ChartPoint{CHART_LAUNCH_SHARE, engine(*pull.launchRpm / rm)};
    }
    // The best pull shows ground speed only over the distance and engine speed only over the
    // countdown, so each part gets a single comparison line.
    if (best != nullptr && !best->points.empty()) {
        chart.bestSpeed =
            line(*best, fm, pulling, [&](const TracePoint& p) { return engine(p.speed / sm); });
        chart.bestLaunch =
            line(*best, fm, inCountdown, [&](const TracePoint& p) { return engine(p.rpm / rm); });
        chart.bestFeet = best->maxDistance;
        if (best->launchRpm) {
            chart.bestLaunchRpm = best->launchRpm;
            chart.bestLaunchAt = ChartPoint{CHART_LAUNCH_SHARE, engine(*best->launchRpm / rm)};
        }
    }
    if (pull.slipDistance) chart.slipX = chartDistanceX(*pull.slipDistance, fm);
    if (goalFeet) chart.goalX = chartDistanceX(*goalFeet, fm);
    return chart;
}

}  // namespace tg
