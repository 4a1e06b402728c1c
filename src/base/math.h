#pragma once

// The interpolation helpers the simulation and the screens share, and the
// largest of a list. They carry
// exact numeric behaviour the tuning depends on (polylineLerp above all), so
// they are kept as they are rather than replaced by textbook variants.

#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace tg {

using Point2 = std::pair<double, double>;

// src + t * (dst - src): the destination comes first.
inline double lerp1(double dst, double src, double t) {
    return src + t * (dst - src);
}

inline Point2 lerp2(double dstX, double dstY, double srcX, double srcY, double t) {
    return {lerp1(dstX, srcX, t), lerp1(dstY, srcY, t)};
}

inline double clamp(double n, double lo, double hi) {
    if (n < lo) return lo;
    if (n > hi) return hi;
    return n;
}

// The point at t along the polyline, walked segment by segment with the
// leftover t used directly as the fraction of the current segment (not
// divided by its share of the length). This is what shapes the tractor
// power curves, steps at the points included; keep it as it is.
// Fewer than two points: the single point, or (0, 0) for none.
// Allocates nothing: the tractor calls it every update.
Point2 polylineLerp(std::span<const Point2> points, double t);

// The largest value; none when empty.
std::optional<double> max(const std::vector<double>& values);

}  // namespace tg
