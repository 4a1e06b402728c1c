#include "base/math.h"

#include <cmath>

namespace tg {

namespace {

double segmentLength(const Point2& a, const Point2& b) {
    const double dx = b.first - a.first;
    const double dy = b.second - a.second;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

Point2 polylineLerp(std::span<const Point2> points, double t) {
    if (points.empty()) return {0, 0};
    if (points.size() == 1) return points.front();
    const size_t segments = points.size() - 1;
    double total = 0;
    for (size_t i = 0; i < segments; ++i) total += segmentLength(points[i], points[i + 1]);
    size_t current = 0;
    for (size_t i = 0; i < segments; ++i) {
        current = i;
        // A polyline of one repeated point has no length to share out.
        const double share = total > 0 ? segmentLength(points[i], points[i + 1]) / total : 0;
        if (share < t) {
            // Past the last segment the walk keeps it, with t - share left over.
            t -= share;
        } else {
            break;
        }
    }
    const Point2& a = points[current];
    const Point2& b = points[current + 1];
    return {a.first + t * (b.first - a.first), a.second + t * (b.second - a.second)};
}

std::optional<double> max(const std::vector<double>& values) {
    if (values.empty()) return std::nullopt;
    double best = values.front();
    for (double v : values)
        if (v > best) best = v;
    return best;
}

}  // namespace tg
