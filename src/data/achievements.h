#pragma once

// The achievements a pull can earn: what the game sends the native side and
// what the player reads when one is unlocked.

#include <string>

namespace tg {

struct PullAchievement {
    const char* flag;     // player record flag, set once sent
    const char* id;       // "unlockAchievement" id
    double feet;          // least greatest distance
    const char* tractor;  // the selected tractor it needs, or nullptr
    const char* title;    // as a player reads it
};
inline constexpr PullAchievement PULL_ACHIEVEMENTS[] = {
    {"achievement200", "200feet", 200, nullptr, "Pulled 200 feet"},
    {"achievement250", "250feet", 250, nullptr, "Pulled 250 feet"},
    {"achievement300", "300feet", 300, nullptr, "Pulled 300 feet"},
    {"achievement300bullseye", "300bullseye", 300, "Bullseye Power",
     "Pulled 300 feet in Bullseye Power"},
    {"achievement300sand", "300sand", 300, "Sand Hill Binder",
     "Pulled 300 feet in Sand Hill Binder"},
    {"achievement300jane", "300jane", 300, "Jane Deere", "Pulled 300 feet in Jane Deere"},
};

// The title of the achievement `id` names; the id itself for one not known.
std::string achievementTitle(const std::string& id);

}  // namespace tg
