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

TEST(OnlineRules, NamesTheGameSendsAndTheServerTakes) {
    struct Case {
        const char* name;
        bool sent;   // the game's own check lets it through
        bool plain;  // a plain name that keeps the rule
    };
    const Case cases[] = {
        {"Ada", true, true},
        {"J. Deere_2-b", true, true},
        {"12345678901234567890", true, true},
        {"", false, false},
        {"   ", false, false},
        {"123456789012345678901", false, false},
        {"Ada!", false, false},
        {"tab\there", false, false},
        // Left to the server, which reads names in NFKC: a fullwidth A is an A.
        {"\xef\xbc\xa1"
         "da",
         true, false},
        {"Åsa", true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(displayNameProblem(c.name).empty(), c.sent) << c.name;
        EXPECT_EQ(plainNameProblem(c.name).empty(), c.plain) << c.name;
    }
    EXPECT_EQ(displayNameProblem("   "), "A name cannot be only spaces.");
    EXPECT_EQ(displayNameProblem(std::string(81, 'x') + "\xc3\xa5"), "A name is too long.");
}

}  // namespace
}  // namespace tg
