#pragma once

// The track's randomness: a factor on the sled's drag drawn once a pull, in
// [0.95, 1.05), the first draw of the pull's random numbers. A ranked pull
// draws it from the day's seed the server gives, so every player knows the
// day's track and the boards can name it.

#include <cstdint>
#include <string>

namespace tg {

class Random;

double drawTrackRandomness(Random& random);
// The factor a pull seeded with `seed` draws.
double trackRandomnessOfSeed(std::uint64_t seed);
// The track as a player reads it: "firm, 1.02" (hard below 0.98, soft from 1.03).
std::string trackDescription(double factor);
// "Today's track: firm, 1.02".
std::string todaysTrackText(std::uint32_t seed);
// Said of a ghost pull on another day's track: "Practice on the track of 2024-06-01".
std::string practiceTrackText(const std::string& day);

}  // namespace tg
