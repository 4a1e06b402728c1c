// A board as the server writes it and the game reads it back.

#include "contract/board.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tg {
namespace {

// The defaults describe a row without a stop time or a pull, so tests spell those out only where
// they matter.
BoardRow row(int rank, const std::string& name, double distance,
             std::optional<double> stopSeconds = std::nullopt, const std::string& pull = "") {
    BoardRow r;
    r.rank = rank;
    r.name = name;
    r.distance = distance;
    r.stopSeconds = stopSeconds;
    r.pull = pull;
    return r;
}

// Two different ids of 32 hex digits, so a pull read into the wrong row would show up.
const std::string PULL_A = "0123456789abcdef0123456789abcdef";
const std::string PULL_B = "fedcba9876543210fedcba9876543210";

// Pins the exact text as well as the round trip: field order, escaped quotes, and which fields are
// left out. Stop times, pulls, the day and the track vanish when unset, and so does the empty name
// in "you", whereas a missing youToday is written as null.
TEST(Board, TheServersTextReadsBackAsItWasWritten) {
    OnlineBoard board;
    // Equal distances share rank 1 and the next row has rank 3; the ranks must come back as given.
    board.board = 2;
    board.top = {row(1, "Ada \"the\" Deere", 212.25), row(1, "Bo", 212.25),
                 row(3, "Cy", 148.56000000000003)};
    board.you = row(7, "", 100.5);
    const std::string text = boardJson(board);
    EXPECT_EQ(text, R"({"board":2,"top":[{"rank":1,"name":"Ada \"the\" Deere","distance":212.25},)"
                    R"({"rank":1,"name":"Bo","distance":212.25},)"
                    R"({"rank":3,"name":"Cy","distance":148.56000000000003}],)"
                    R"("you":{"rank":7,"distance":100.5},"today":[],"youToday":null})");
    const std::optional<OnlineBoard> back = parseBoardJson(text, 2);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->top.size(), 3u);
    EXPECT_EQ(back->top[0].name, "Ada \"the\" Deere");
    EXPECT_EQ(back->top[1].rank, 1);
    // Compared exactly, not within a tolerance: the distance needs all 17 significant digits to
    // survive being written as text.
    EXPECT_EQ(back->top[2].distance, 148.56000000000003);
    ASSERT_TRUE(back->you);
    EXPECT_EQ(back->you->rank, 7);
    EXPECT_TRUE(back->today.empty());
    EXPECT_FALSE(back->youToday);
    EXPECT_EQ(back->day, "");
    EXPECT_FALSE(back->track);

    // A player with no pull on the board.
    EXPECT_EQ(boardJson(OnlineBoard{}),
              R"({"board":0,"top":[],"you":null,"today":[],"youToday":null})");
    EXPECT_FALSE(parseBoardJson(boardJson(OnlineBoard{}), 0)->you);
}

TEST(Board, TodaysRankingTheStopsTimesAndThePullsToRaceReadBack) {
    OnlineBoard board;
    board.board = 1;
    board.day = "2027-01-02";
    // The largest unsigned 32-bit value, which would not survive a trip through a signed 32-bit
    // integer.
    board.track = 4294967295u;
    board.top = {row(1, "Ada", 500, 9.4166666666666679, PULL_A), row(2, "Bo", 500, 9.5)};
    board.you = row(2, "", 500, 9.5, PULL_B);
    board.today = {row(1, "Bo", 500, 9.5, PULL_B)};
    board.youToday = row(1, "", 500, 9.5, PULL_B);
    const std::optional<OnlineBoard> back = parseBoardJson(boardJson(board), 1);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->day, "2027-01-02");
    EXPECT_EQ(back->track, 4294967295u);
    ASSERT_EQ(back->top.size(), 2u);
    EXPECT_EQ(back->top[0].stopSeconds, 9.4166666666666679);
    EXPECT_EQ(back->top[0].pull, PULL_A);
    EXPECT_EQ(back->top[1].pull, "");  // kept before pulls could be raced
    ASSERT_EQ(back->today.size(), 1u);
    EXPECT_EQ(back->today[0].name, "Bo");
    ASSERT_TRUE(back->youToday);
    EXPECT_EQ(back->youToday->pull, PULL_B);
    EXPECT_EQ(back->you->stopSeconds, 9.5);

    // An older server's board has no day's lists; an id that names no pull
    // (it would go into a request's path) is left out.
    const std::optional<OnlineBoard> old = parseBoardJson(
        R"({"top":[{"rank":1,"name":"x","distance":1,"pull":"../boards"}],"you":null})", 0);
    // The unusable id costs the row only its pull; the row and the board are still accepted.
    ASSERT_TRUE(old);
    EXPECT_TRUE(old->today.empty());
    EXPECT_EQ(old->top[0].pull, "");
}

TEST(Board, OnlyTheTopRowsAreKept) {
    OnlineBoard board;
    // Distances fall from 299 to 286, so the rows are already in rank order and the ten kept must
    // end with p10.
    for (int i = 1; i <= 14; ++i) board.top.push_back(row(i, "p" + std::to_string(i), 300.0 - i));
    const std::optional<OnlineBoard> back = parseBoardJson(boardJson(board), 0);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->top.size(), 10u);
    EXPECT_EQ(back->top.back().name, "p10");
}

// One malformed part refuses the whole body; a bad row is not just skipped. The cases cover a
// missing or wrongly typed list, rows lacking a name or distance, ranks that are zero or
// fractional, and own rows that are incomplete or not objects.
TEST(Board, AnythingElseIsNoBoard) {
    const char* bodies[] = {
        "",
        "[]",
        R"({"board":0})",
        R"({"top":{"a":{"rank":1,"name":"x","distance":1}}})",
        R"({"top":[{"rank":1,"distance":1}]})",
        R"({"top":[{"rank":0,"name":"x","distance":1}]})",
        R"({"top":[{"rank":1.5,"name":"x","distance":1}]})",
        R"({"top":[{"rank":1,"name":"x","distance":"far"}]})",
        R"({"top":[],"you":{"rank":2}})",
        R"({"top":[],"you":3})",
        R"({"top":[],"today":{"a":1}})",
        R"({"top":[],"today":[{"rank":1,"distance":1}]})",
        R"({"top":[],"youToday":{"rank":2}})",
    };
    for (const char* body : bodies) EXPECT_FALSE(parseBoardJson(body, 0)) << body;
    // The counterpart to the refusals: an empty top list with a null "you" is enough, so leaving
    // out "board", "today" and "youToday" is no reason to refuse.
    EXPECT_TRUE(parseBoardJson(R"({"top":[],"you":null})", 0));
}

}  // namespace
}  // namespace tg
