/*
 * Checks the rules of Value tables that the save code leans on: entry order is kept but ignored by
 * equality, list length counts from 1 without gaps, and copies share nothing.
 */
#include "data/value.h"

#include <gtest/gtest.h>

namespace tg {
namespace {

TEST(Value, TablesKeepInsertionOrderAndCompareIgnoringIt) {
    Value a = Value::table();
    a["Money"] = 600.0;
    a["SelectedCar"] = "Red Eye";
    a[Key(1)] = true;
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a.entries()[0].key.text, "Money");
    EXPECT_TRUE(a.entries()[2].key.isNumber);

    Value b = Value::table();
    b[Key(1)] = true;
    b["SelectedCar"] = "Red Eye";
    b["Money"] = 600.0;
    EXPECT_EQ(a, b);
    b["Money"] = 601.0;
    EXPECT_NE(a, b);
}

TEST(Value, ListLengthEndsAtFirstHole) {
    Value list = Value::table();
    list.append(3.266);
    list.append(2.13);
    // Leaves key 3 missing, so the length stays 2. Erasing key 1 then gives 0, although keys 2 and
    // 4 remain.
    list[Key(4)] = 1.0;
    EXPECT_EQ(list.length(), 2u);
    EXPECT_TRUE(list.erase(Key(1)));
    EXPECT_EQ(list.length(), 0u);
}

TEST(Value, CopiesAreDeep) {
    Value a = Value::table();
    a["Cars"]["Red Eye"]["Single"] = "BatMoWheel";
    Value b = a;
    b["Cars"]["Red Eye"]["Single"] = "Other";
    EXPECT_EQ(a.get("Cars").get("Red Eye").get("Single").asString(), "BatMoWheel");
}

}  // namespace
}  // namespace tg
