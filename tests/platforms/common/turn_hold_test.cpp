#include "common/turn_hold.h"

#include <gtest/gtest.h>

#include <vector>

namespace tg {
namespace {

// A finger held through a turn at (300, 500), its moves after it at 2 pixels
// a point (a 12 pixel slop), and which of them reach the game.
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
        {"half a pixel at its place", {{300.5, 500, false}, {300, 500.5, false}}},
        {"small tremors stay within the slop", {{308, 508, false}, {292, 500, false}}},
        {"a move beyond it follows at once, and so do the moves after",
         {{300, 513, true}, {300, 500.5, true}}},
        {"the slop is counted from where it stood, not from the last move",
         {{310, 500, false}, {313, 500, true}}},
    };
    for (const Case& c : cases) {
        TurnHold hold;
        hold.turned(1, 300, 500);
        for (std::size_t i = 0; i < c.moves.size(); ++i)
            EXPECT_EQ(hold.passes(1, c.moves[i].x, c.moves[i].y, 2), c.moves[i].passes)
                << c.what << ", move " << i;
    }
}

TEST(TurnHold, OnlyFingersDownAtTheTurnHoldAndALiftFreesThem) {
    TurnHold hold;
    hold.turned(0, 10, 10);
    hold.turned(2, 50, 50);
    EXPECT_TRUE(hold.passes(1, 10, 10, 1)) << "a finger that came down after the turn";
    EXPECT_FALSE(hold.passes(0, 10, 10, 1));
    hold.released(0);
    EXPECT_FALSE(hold.holding(0));
    EXPECT_TRUE(hold.passes(0, 10.5, 10, 1)) << "a new touch of the same pointer number";
    EXPECT_TRUE(hold.holding(2));
    EXPECT_TRUE(hold.passes(2, 80, 50, 1));
    // A second turn holds the finger again at its place then.
    hold.turned(2, 80, 50);
    EXPECT_FALSE(hold.passes(2, 81, 50, 1));
    EXPECT_FALSE(hold.passes(2, 84, 50, 1));
    EXPECT_TRUE(hold.passes(2, 90, 50, 1));
}

}  // namespace
}  // namespace tg
