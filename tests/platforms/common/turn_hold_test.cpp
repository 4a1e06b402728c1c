#include "common/turn_hold.h"

#include <gtest/gtest.h>

#include <vector>

namespace tg {
namespace {

// A finger held through a turn: its moves after the turn, at 2 pixels a
// point (a 12 pixel slop), and which of them reach the game.
TEST(TurnHold, AHeldFingerKeepsItsValueUntilItMovesBeyondTheSlop) {
    struct Move {
        double x, y;
        bool passes;
    };
    struct Case {
        const char* what;
        std::vector<Move> moves;
    };
    const Case cases[] = {
        {"its first place after the turn is only noted", {{300, 500, false}, {300.5, 500, false}}},
        {"small tremors stay within the slop",
         {{300, 500, false}, {308, 508, false}, {292, 500, false}}},
        {"a move beyond it follows, and so do the moves after",
         {{300, 500, false}, {300, 513, true}, {300, 500.5, true}}},
        {"the slop is counted from the place after the turn, not the last move",
         {{300, 500, false}, {310, 500, false}, {313, 500, true}}},
    };
    for (const Case& c : cases) {
        TurnHold hold;
        hold.turned(std::vector<int>{1});
        for (std::size_t i = 0; i < c.moves.size(); ++i)
            EXPECT_EQ(hold.passes(1, c.moves[i].x, c.moves[i].y, 2), c.moves[i].passes)
                << c.what << ", move " << i;
    }
}

TEST(TurnHold, OnlyFingersDownAtTheTurnHoldAndALiftFreesThem) {
    TurnHold hold;
    hold.turned(std::vector<int>{0, 2});
    EXPECT_TRUE(hold.passes(1, 10, 10, 1)) << "a finger that came down after the turn";
    EXPECT_FALSE(hold.passes(0, 10, 10, 1));
    hold.released(0);
    EXPECT_FALSE(hold.holding(0));
    EXPECT_TRUE(hold.passes(0, 10.5, 10, 1)) << "a new touch of the same pointer number";
    EXPECT_TRUE(hold.holding(2));
    // A second turn holds the fingers again from their places after it.
    EXPECT_FALSE(hold.passes(2, 50, 50, 1));
    EXPECT_TRUE(hold.passes(2, 80, 50, 1));
    hold.turned(std::vector<int>{2});
    EXPECT_FALSE(hold.passes(2, 81, 50, 1));
    EXPECT_FALSE(hold.passes(2, 84, 50, 1));
}

}  // namespace
}  // namespace tg
