/*
 * Looks up an achievement's title by a linear search of the table.
 */
#include "data/achievements.h"

namespace tg {

std::string achievementTitle(const std::string& id) {
    for (const PullAchievement& a : PULL_ACHIEVEMENTS)
        if (id == a.id) return a.title;
    return id;
}

}  // namespace tg
