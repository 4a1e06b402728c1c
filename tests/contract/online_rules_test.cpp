#include "contract/online_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace tg {
namespace {

TEST(OnlineRules, EveryClassHasItsBoard) {
    for (int board = 0; board < BOARD_COUNT; ++board)
        EXPECT_EQ(leaderboardNumber(BOARD_NAMES[board]), board) << BOARD_NAMES[board];
    EXPECT_EQ(leaderboardNumber("no such class"), 0);
}

TEST(OnlineRules, NamesTheServerTakes) {
    const std::pair<const char*, bool> names[] = {
        {"Ada", true},   {"J. Deere_2-b", true}, {"12345678901234567890", true},
        {"", false},     {"   ", false},         {"123456789012345678901", false},
        {"Ada!", false}, {"Åsa", false},         {"tab\there", false},
    };
    for (const auto& [name, ok] : names) EXPECT_EQ(displayNameProblem(name).empty(), ok) << name;
    EXPECT_EQ(displayNameProblem("   "), "A name cannot be only spaces.");
}

}  // namespace
}  // namespace tg
