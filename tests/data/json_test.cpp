/*
 * Checks the JSON reader and writer against fixed texts and against each other. Numbers and
 * strings parsed by parseJson must compare equal to what was meant, malformed texts must be
 * refused, and the output of jsonString is parsed again to show that its escapes can be undone.
 */
#include "data/json.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace tg {
namespace {

TEST(Json, NumbersAndStringsReadBackExactly) {
    std::string error;
    const std::optional<Value> v = parseJson(
        R"({"a":[0.1,-2e-3,1e300],"s":"\u00e9\ud83d\ude00\n\"","b":true,"n":null})", error);
    ASSERT_TRUE(v) << error;
    EXPECT_EQ(v->get("a").get(1).asNumber(), 0.1);
    EXPECT_EQ(v->get("a").get(2).asNumber(), -2e-3);
    EXPECT_EQ(v->get("s").asString(), "\xc3\xa9\xf0\x9f\x98\x80\n\"");
    EXPECT_TRUE(v->get("b").asBool());
    for (double x : {0.1, 1.0 / 3, 148.56000000000003, 5e-324, -0.0}) {
        const std::optional<Value> back = parseJson(jsonNumber(x), error);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->asNumber(), x);
    }
    for (const char* bad :
         {"01", "1.", ".5", "[1,]", "{\"a\":1,}", "\"\\ud800\"", "1e999", "'a'", "\"a\x01\""}) {
        EXPECT_FALSE(parseJson(bad, error)) << bad;
    }
}

TEST(Json, TheWriterEscapesEveryControlCharacter) {
    const std::string text = std::string("a\"b\\c\n\r\t") + '\x01' + '\x1f' + "\xc3\xa9";
    EXPECT_EQ(jsonString(text), "\"a\\\"b\\\\c\\n\\r\\t\\u0001\\u001f\xc3\xa9\"");
    std::string error;
    const std::optional<Value> back = parseJson(jsonString(text), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->asString(), text);
}

TEST(Json, NumbersInTheirTwoForms) {
    EXPECT_EQ(jsonNumber(0.3), "0.3");
    // Seventeen significant digits expose the double nearest to 0.3, which the short form hides.
    EXPECT_EQ(jsonNumberAllDigits(0.3), "0.29999999999999999");
    EXPECT_EQ(jsonNumberAllDigits(30), "30");
    for (double bad :
         {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
          std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_EQ(jsonNumber(bad), "null");
        EXPECT_EQ(jsonNumberAllDigits(bad), "null");
    }
}

TEST(Json, AnObjectKeepsTheOrderItsMembersCameIn) {
    JsonObject o;
    EXPECT_EQ(o.str(), "{}");
    o.addString("z", "last\"");
    o.addNumber("a", 1.5);
    // add puts its text in as ready-made JSON, whereas addString quotes and escapes.
    o.add("list", "[1,2]");
    EXPECT_EQ(o.str(), R"({"z":"last\"","a":1.5,"list":[1,2]})");
}

}  // namespace
}  // namespace tg
