#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace tg {

// A clock reading in seconds as a seed, defined for every double: NaN and
// anything below zero give 0, anything past the largest seed gives that.
inline std::uint64_t seedFromClock(double seconds) {
    constexpr double TWO_TO_64 = 18446744073709551616.0;
    if (!(seconds > 0)) return 0;
    if (seconds >= TWO_TO_64) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(seconds);
}

// The game's one uniform generator in [0, 1). The conversion from raw bits is
// our own, not std::uniform_real_distribution, so every standard library
// (desktop and browser) draws the same numbers from the same seed.
class Random {
public:
    explicit Random(std::uint64_t seed = 0) : engine_(seed) {}
    void seed(std::uint64_t seed) { engine_.seed(seed); }
    double next() { return static_cast<double>(engine_() >> 11) * (1.0 / 9007199254740992.0); }
    double operator()() { return next(); }
    // A whole number from lo to hi inclusive, drawn uniformly.
    int nextInt(int lo, int hi) { return lo + static_cast<int>(next() * (hi - lo + 1)); }

private:
    std::mt19937_64 engine_;
};

}  // namespace tg
