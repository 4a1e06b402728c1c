#pragma once

// The adjustable transmission's rules: the part that allows custom gear
// ratios, and the range each gear's ratio may take.

#include <array>

namespace tg {

// Both the category and its one part.
inline constexpr const char* ADJUSTABLE_TRANSMISSION = "Adj. Trans";

struct GearRange {
    double upper = 0;
    double lower = 0;
};

// Per gear, gear 1 first.
inline constexpr std::array<GearRange, 6> GEAR_RANGES{{
    {3.467, 2.80},
    {2.430, 1.70},
    {1.817, 1.10},
    {1.447, 0.80},
    {1.251, 0.60},
    {1.001, 0.40},
}};

}  // namespace tg
