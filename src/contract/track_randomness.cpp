/*
 * Turns a seed into the track's drag factor by the same draw a pull makes, and words the factor
 * for the player.
 */
#include "contract/track_randomness.h"

#include <cmath>
#include <cstdio>

#include "base/random.h"

namespace tg {

namespace {

inline constexpr double LEAST = 0.95;
inline constexpr double SPREAD = 0.1;
// More drag is softer dirt.
inline constexpr double HARD_BELOW = 0.98;
inline constexpr double SOFT_FROM = 1.03;

}  // namespace

double drawTrackRandomness(Random& random) {
    return LEAST + SPREAD * random.next();
}

double trackRandomnessOfSeed(std::uint64_t seed) {
    // A fresh generator, since only its first draw is the track's.
    Random random(seed);
    return drawTrackRandomness(random);
}

std::string trackDescription(double factor) {
    // Judges the unrounded factor, so 1.029 reads "firm, 1.03" although soft starts at 1.03.
    const char* feel = factor < HARD_BELOW ? "hard" : (factor < SOFT_FROM ? "firm" : "soft");
    char text[48];
    std::snprintf(text, sizeof text, "%s, %.2f", feel, factor);
    return text;
}

std::string todaysTrackText(std::uint32_t seed) {
    return "Today's track: " + trackDescription(trackRandomnessOfSeed(seed));
}

std::string practiceTrackText(const std::string& day) {
    return "Practice on the track of " + day;
}

}  // namespace tg
