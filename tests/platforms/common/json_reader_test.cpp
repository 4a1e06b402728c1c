/*
 * Checks parseJson() on one accepted document, a list of refused texts and a round trip through
 * jsonQuoted(). A refused text gives an empty optional, as does asking for a field as the wrong
 * type.
 */
#include "common/json_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace tg {
namespace {

TEST(JsonReaderTest, ReadsTheServersAnswersAndRefusesTheRest) {
    std::optional<JsonValue> v =
        parseJson(R"( {"a":[1,-2.5e1,true,null],"s":"q\"\\\u00e9\ud83d\ude00","o":{"n":0}} )");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->field("a")->items.size(), 4u);
    EXPECT_EQ(v->field("a")->items[1].number, -25);
    // Escapes come out as UTF-8; the surrogate pair d83d de00 joins into one four-byte character.
    EXPECT_EQ(*v->stringField("s"), "q\"\\\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(*v->field("o")->numberField("n"), 0);
    EXPECT_FALSE(v->numberField("s"));
    // Includes a number too large for a double and surrogates without a proper partner.
    for (const char* bad :
         {"", "{", "{\"a\":}", "[1,]", "{\"a\":1} x", "\"\x01\"", "nan", "1e999", "{'a':1}",
          "\"\\ud800\"", "\"\\udc00x\"", "\"\\ud800\\u0041\"", "\"\\x\""})
        EXPECT_FALSE(parseJson(bad)) << bad;
    // The brackets balance, so only the depth can be the reason for refusal.
    EXPECT_FALSE(parseJson(std::string(100, '[') + std::string(100, ']')));  // too deep
    EXPECT_EQ(parseJson(jsonQuoted("a\"b\\c\nd"))->text, "a\"b\\c\nd");
}

}  // namespace
}  // namespace tg
