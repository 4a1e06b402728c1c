/*
 * Turns a recorded pull, and the best earlier one if given, into chart lines scaled to 0..1. It
 * first scans both traces for the largest values, rounds those up to the axis ends, and then thins
 * each trace into lines against these shared scales, so the two speed curves can be compared
 * directly.
 */
#include "pull/pull_chart.h"

#include <algorithm>
#include <cmath>

namespace tg {

namespace {

// The tiny subtraction keeps an exact multiple from being pushed a step up by rounding noise: 100
// by 50 stays 100, while 101 becomes 150.
double roundUp(double value, double step) {
    return std::ceil(value / step - 1e-9) * step;
}

// One chart line of a trace: a point at least a bin's width beyond the last
// one kept, and the last point always, so the standing still at the end of a
// pull makes one point and not a column of them.
template <typename Value>
ChartLine line(const PullTrace& trace, double feetMax, Value value) {
    ChartLine out;
    const double bin = 1.0 / CHART_POINTS;
    for (std::size_t i = 0; i < trace.points.size(); ++i) {
        const TracePoint& p = trace.points[i];
        const double x = std::clamp(p.distance / feetMax, 0.0, 1.0);
        const bool last = i + 1 == trace.points.size();
        if (!out.empty() && x < out.back().x + bin && !last) continue;
        const double y = std::clamp(value(p), 0.0, 1.0);
        // With a bin of about 0.0083, a last point at 0.502 replaces one kept at 0.5, so the line
        // still ends on the final reading.
        if (!out.empty() && last && x < out.back().x + bin)
            out.back() = {x, y};
        else
            out.push_back({x, y});
    }
    return out;
}

}  // namespace

PullChart buildPullChart(const PullTrace& pull, const PullTrace* best,
                         std::optional<double> goalFeet) {
    PullChart chart;
    double feet = std::max(pull.maxDistance, goalFeet.value_or(0));
    double rpm = 0, mph = 0;
    auto scan = [&](const PullTrace& t) {
        feet = std::max(feet, t.maxDistance);
        for (const TracePoint& p : t.points) {
            feet = std::max(feet, p.distance);
            rpm = std::max(rpm, p.rpm);
            mph = std::max(mph, p.speed);
        }
    };
    scan(pull);
    if (best != nullptr) scan(*best);
    // The minimums also keep the divisors below above zero for an empty trace.
    chart.feetMax = std::max(50.0, roundUp(feet, 50));
    chart.rpmMax = std::max(6000.0, roundUp(rpm, 1000));
    chart.mphMax = std::max(5.0, roundUp(mph, 5));

    const double fm = chart.feetMax, rm = chart.rpmMax, sm = chart.mphMax;
    // Half of the top engine speed lands at 0.32 + 0.5 * 0.62 = 0.63 of the height.
    auto engine = [](double v) {
        return CHART_ENGINE_FOOT + std::clamp(v, 0.0, 1.0) * (CHART_ENGINE_TOP - CHART_ENGINE_FOOT);
    };
    auto pedal = [](double v) {
        return CHART_PEDALS_FOOT + std::clamp(v, 0.0, 1.0) * (CHART_PEDALS_TOP - CHART_PEDALS_FOOT);
    };
    chart.rpm = line(pull, fm, [&](const TracePoint& p) { return engine(p.rpm / rm); });
    chart.speed = line(pull, fm, [&](const TracePoint& p) { return engine(p.speed / sm); });
    chart.throttle = line(pull, fm, [&](const TracePoint& p) { return pedal(p.throttle); });
    chart.clutch = line(pull, fm, [&](const TracePoint& p) { return pedal(p.clutch); });
    // A best trace without points leaves both fields unset, though its maxDistance has already
    // counted towards the axis.
    if (best != nullptr && !best->points.empty()) {
        chart.bestSpeed =
            line(*best, fm, [&](const TracePoint& p) { return engine(p.speed / sm); });
        chart.bestFeet = best->maxDistance;
    }
    if (pull.slipDistance) chart.slipX = std::clamp(*pull.slipDistance / fm, 0.0, 1.0);
    if (goalFeet) chart.goalX = std::clamp(*goalFeet / fm, 0.0, 1.0);
    return chart;
}

}  // namespace tg
