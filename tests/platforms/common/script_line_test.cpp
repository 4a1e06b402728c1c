/*
 * Checks how one line of text becomes a typed record: a kind, plus the fields that kind uses, with
 * defaults for optional parts left out. Tables of lines go through the parser, which gives back
 * either a filled record or nothing and an error text; callers that do not want the text pass a
 * null pointer. The last test covers a separate question asked of a parsed line: whether it merely
 * sets up the host and so may run before the game boots.
 */
#include "common/script_line.h"

#include <gtest/gtest.h>

namespace tg {
namespace {

using Kind = ScriptLine::Kind;

TEST(ScriptLine, ParsesEveryLineKind) {
    struct Case {
        const char* text;
        Kind kind;
    };
    // Empty, blank and comment lines are successes of kind Nothing, not errors. The "\r" after
    // "char 96" stands for a script saved with Windows line ends, which must parse the same.
    const Case cases[] = {
        {"", Kind::Nothing},
        {"   ", Kind::Nothing},
        {"# frames 3", Kind::Nothing},
        {"frames 3", Kind::Frames},
        {"down 1 2", Kind::Down},
        {"move 1 2 1", Kind::Move},
        {"up 1.5 2.5 3", Kind::Up},
        {"tap 640 384", Kind::Tap},
        {"key back", Kind::KeyBack},
        {"char 96\r", Kind::Char},
        {"tilt 0 -1 0.5", Kind::Tilt},
        {"host awardPoints 250", Kind::Host},
        {"reply isAndroid 1", Kind::Reply},
        {"clock 1700000000", Kind::Clock},
        {"viewport 1024 768", Kind::Viewport},
        {"print record", Kind::Print},
        {"print focus", Kind::Print},
        {"key tab", Kind::Key},
        {"key w down", Kind::Key},
        {"pad attach", Kind::Pad},
        {"pad a down", Kind::Pad},
        {"pad righttrigger 32767", Kind::Pad},
    };
    for (const Case& c : cases) {
        std::string error;
        auto line = parseScriptLine(c.text, &error);
        // Fatal, because the kind is read through the result next.
        ASSERT_TRUE(line) << c.text << ": " << error;
        EXPECT_EQ(line->kind, c.kind) << c.text;
    }
}

TEST(ScriptLine, CarriesTheValues) {
    auto frames = parseScriptLine("frames 10 0.5", nullptr);
    EXPECT_EQ(frames->count, 10);
    // Exact comparison works because 0.5 has an exact binary form, as 12.5 does below.
    EXPECT_EQ(frames->dt, 0.5);
    EXPECT_EQ(parseScriptLine("frames 2", nullptr)->dt, SCRIPT_FRAME_SECONDS);

    auto up = parseScriptLine("up 12.5 30 2", nullptr);
    EXPECT_EQ(up->x, 12.5);
    EXPECT_EQ(up->y, 30);
    EXPECT_EQ(up->pointer, 2);
    EXPECT_EQ(parseScriptLine("down 1 2", nullptr)->pointer, 0);

    // Message texts keep their inner spacing: an award's fields are split at
    // single spaces by the game, not here.
    EXPECT_EQ(parseScriptLine("host   awardPoints  250", nullptr)->text, "awardPoints  250");
    // The first word is the command and the gap after it is skipped; everything beyond, "1 2"
    // here, is one text.
    auto reply = parseScriptLine("reply isAndroid  1 2", nullptr);
    EXPECT_EQ(reply->command, "isAndroid");
    EXPECT_EQ(reply->text, "1 2");
    // A command with no text is valid and gives an empty reply, whereas a bare "reply" is refused
    // further down.
    EXPECT_EQ(parseScriptLine("reply isAndroid", nullptr)->text, "");

    auto viewport = parseScriptLine("viewport 2560 1536", nullptr);
    EXPECT_EQ(viewport->width, 2560);
    EXPECT_EQ(viewport->height, 1536);
    EXPECT_EQ(viewport->density, 1);
    EXPECT_EQ(parseScriptLine("viewport 1688 780 2", nullptr)->density, 2);
    EXPECT_EQ(parseScriptLine("char 96", nullptr)->code, 96);
}

TEST(ScriptLine, NamedPlacesStandForXY) {
    struct Case {
        const char* text;
        Kind kind;
        const char* place;
        int pointer;
    };
    // A tap takes no pointer, so "event 3" stays whole as a name. For down, move and up a final
    // number is split off: "Super Stock 2" is the place "Super Stock" and pointer 2.
    const Case cases[] = {
        {"tap @Shop", Kind::Tap, "Shop", 0},
        {"tap @Hot Farm", Kind::Tap, "Hot Farm", 0},  // the rest of the line
        {"tap @event 3", Kind::Tap, "event 3", 0},
        {"down @throttleTop", Kind::Down, "throttleTop", 0},
        {"down @clutchTop 1", Kind::Down, "clutchTop", 1},  // a last number is the pointer
        {"move @Super Stock 2", Kind::Move, "Super Stock", 2},
        {"up @clutchBottom 1", Kind::Up, "clutchBottom", 1},
    };
    for (const Case& c : cases) {
        std::string error;
        auto line = parseScriptLine(c.text, &error);
        ASSERT_TRUE(line) << c.text << ": " << error;
        EXPECT_EQ(line->kind, c.kind) << c.text;
        EXPECT_EQ(line->place, c.place) << c.text;
        EXPECT_EQ(line->pointer, c.pointer) << c.text;
    }
    // Coordinates leave the place empty, and "tap @" is refused, so an empty place means that x
    // and y count.
    EXPECT_EQ(parseScriptLine("tap 640 384", nullptr)->place, "");
}

TEST(ScriptLine, KeyAndPadLinesCarryWhatTheyPress) {
    struct Case {
        const char* text;
        std::string name;
        int code;  // key: 2 a press for one frame, 1 down, 0 up
        std::string verb;
        int raw;
    };
    // The first word after "key" is the key and the second its state, so "key up down" presses the
    // up key. A pad line with a number gets the verb "axis", which the text itself does not
    // contain, and its value goes in raw.
    const Case cases[] = {
        {"key enter", "enter", 2, "", 0},
        {"key up down", "up", 1, "", 0},
        {"key shift-tab up", "shift-tab", 0, "", 0},
        {"pad detach", "", 0, "detach", 0},
        {"pad dpdown up", "dpdown", 0, "up", 0},
        {"pad lefttrigger -32768", "lefttrigger", 0, "axis", -32768},
    };
    for (const Case& c : cases) {
        std::string error;
        auto line = parseScriptLine(c.text, &error);
        ASSERT_TRUE(line) << c.text << ": " << error;
        EXPECT_EQ(line->text, c.name) << c.text;
        EXPECT_EQ(line->code, c.code) << c.text;
        EXPECT_EQ(line->verb, c.verb) << c.text;
        EXPECT_EQ(line->raw, c.raw) << c.text;
    }
}

TEST(ScriptLine, RefusesMalformedLines) {
    // Besides missing and surplus words, these cover numbers that read well but break a range or
    // type: 1e999 overflows a double, 40000 is above the 32767 accepted earlier, frame counts must
    // be whole, and a clock may not be nan.
    const char* const lines[] = {
        "jump",
        "frames",
        "frames -1",
        "frames 1.5",
        "frames 2 -0.1",
        "frames 2 0.1 3",
        "frames 1e999",
        "down 1",
        "down a b",
        "down 1 2 -1",
        "down 1 2 0 9",
        "tap 1 2 3",
        "key",
        "key escape",
        "key tab sideways",
        "key w down now",
        "pad",
        "pad z down",
        "pad a held",
        "pad lefty 40000",
        "pad leftx 0.5",
        "pad righttrigger",
        "char",
        "char -3",
        "char x",
        "tilt 1 2",
        "reply",
        "clock",
        "clock nan",
        "viewport 0 768",
        "viewport 1280",
        "print",
        "print secrets",
        "tap @",
        "viewport 1280 768 0",
        "viewport 1280 768 2 1",
    };
    for (const char* text : lines) {
        std::string error;
        EXPECT_FALSE(parseScriptLine(text, &error)) << text;
        // A refusal must also say why, since the caller has nothing else to show.
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(ScriptLine, OnlyHostSetUpLinesMayComeBeforeTheBoot) {
    // Blank and comment lines count as set-up, so notes among the opening lines do not hold back
    // the ones after them.
    for (const char* text :
         {"", "# note", "reply isAndroid 1", "clock 5", "viewport 800 600", "tilt 0 0 1"})
        EXPECT_TRUE(setsUpHostOnly(*parseScriptLine(text, nullptr))) << text;
    // "host hi" is not set-up despite its first word: it is a message, not a setting. The texts
    // must be valid lines, because the parse result is dereferenced unchecked.
    for (const char* text :
         {"frames 1", "tap 1 1", "host hi", "print money", "key back", "char 96", "down 1 1"})
        EXPECT_FALSE(setsUpHostOnly(*parseScriptLine(text, nullptr))) << text;
}

}  // namespace
}  // namespace tg
