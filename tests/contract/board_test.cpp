// A board as the server writes it and the game reads it back.

#include "contract/board.h"

#include <gtest/gtest.h>

#include <string>

namespace tg {
namespace {

TEST(Board, TheServersTextReadsBackAsItWasWritten) {
    OnlineBoard board;
    board.board = 2;
    board.top = {
        {1, "Ada \"the\" Deere", 212.25}, {1, "Bo", 212.25}, {3, "Cy", 148.56000000000003}};
    board.you = BoardRow{7, "", 100.5};
    const std::string text = boardJson(board);
    EXPECT_EQ(text, R"({"board":2,"top":[{"rank":1,"name":"Ada \"the\" Deere","distance":212.25},)"
                    R"({"rank":1,"name":"Bo","distance":212.25},)"
                    R"({"rank":3,"name":"Cy","distance":148.56000000000003}],)"
                    R"("you":{"rank":7,"distance":100.5}})");
    const std::optional<OnlineBoard> back = parseBoardJson(text, 2);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->top.size(), 3u);
    EXPECT_EQ(back->top[0].name, "Ada \"the\" Deere");
    EXPECT_EQ(back->top[1].rank, 1);
    EXPECT_EQ(back->top[2].distance, 148.56000000000003);
    ASSERT_TRUE(back->you);
    EXPECT_EQ(back->you->rank, 7);

    // A player with no pull on the board.
    EXPECT_EQ(boardJson(OnlineBoard{}), R"({"board":0,"top":[],"you":null})");
    EXPECT_FALSE(parseBoardJson(boardJson(OnlineBoard{}), 0)->you);
}

TEST(Board, OnlyTheTopRowsAreKept) {
    OnlineBoard board;
    for (int i = 1; i <= 14; ++i) board.top.push_back({i, "p" + std::to_string(i), 300.0 - i});
    const std::optional<OnlineBoard> back = parseBoardJson(boardJson(board), 0);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->top.size(), 10u);
    EXPECT_EQ(back->top.back().name, "p10");
}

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
    };
    for (const char* body : bodies) EXPECT_FALSE(parseBoardJson(body, 0)) << body;
    EXPECT_TRUE(parseBoardJson(R"({"top":[],"you":null})", 0));
}

}  // namespace
}  // namespace tg
