/*
 * Pins down the save text format from both sides: what serializeRecord writes for a record, and
 * what parseSaveText accepts or refuses. Most tests build a Value, write it, and read the text
 * back, so that writer and reader must agree on key forms, number digits, entry order and nesting
 * depth. When the writer cannot keep a value it still produces readable text and adds an entry to
 * problems. The reader has no such middle way: a text is read whole or gives no value.
 */
#include "data/save_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "base/number_text.h"

namespace tg {
namespace {

// The small record of the worked example, built in the example's entry order.
Value workedExampleRecord() {
    // Indexing with a new key creates the entry, so the order of these statements becomes the
    // order in the written line. Each reference is last used before the table that holds it gains
    // another entry.
    Value r = Value::table();
    r["Money"] = 575;
    r["SelectedCar"] = "Red Eye";
    Value& car = r["Cars"]["Red Eye"];
    car["serviceItems"]["Gas"]["Diesel"] = 9;
    car["Single"] = "BatMoWheel";
    r["Parts"]["Red Eye"]["Single"] = Value::table();
    r["soundEnabled"] = true;
    Value& hot = r["RaceCompleted"]["Hot Farm"];
    Value& first = hot[Key(1)];
    first["status"] = "complete";
    first["besttime"] = 152.25;
    first["bestvehicle"] = "Red Eye";
    hot[Key(2)] = Value::table();
    return r;
}

// Text keys are written as ['name'] and number keys as [1], with no blanks between tokens. An
// empty table stays as {}, so its key is not lost.
const char* const WORKED_EXAMPLE_LINE =
    "carinventory={['Money']=575,['SelectedCar']=\"Red Eye\",['Cars']={['Red Eye']={"
    "['serviceItems']={['Gas']={['Diesel']=9}},['Single']=\"BatMoWheel\"}},['Parts']={"
    "['Red Eye']={['Single']={}}},['soundEnabled']=true,['RaceCompleted']={['Hot Farm']={"
    "[1]={['status']=\"complete\",['besttime']=152.25,['bestvehicle']=\"Red Eye\"},[2]={}}}}";

// A copy of the expected trailer kept apart from SAVE_TRAILER, so a change to that constant shows
// up as a failure. It starts with a line break and ends without one, which lets it be appended
// straight to a record line.
const char* const TRAILER_LINES =
    "\nfunction addCarPartsBin(carname)\n\tif not carinventory.Parts[carname] then\n"
    "\t\tcarinventory.Parts[carname] = {}\n\tend\nend\n\naddCarPartsBin(carinventory.SelectedCar)";

TEST(SaveText, WorkedExampleIsWrittenExactly) {
    SerializedRecord s = serializeRecord(workedExampleRecord());
    EXPECT_EQ(s.text, WORKED_EXAMPLE_LINE);
    EXPECT_TRUE(s.problems.empty());
    EXPECT_EQ(std::string(SAVE_TRAILER), TRAILER_LINES);
}

TEST(SaveText, WorkedExampleWithTrailerReadsBackEqual) {
    auto parsed = parseSaveText(std::string(WORKED_EXAMPLE_LINE) + TRAILER_LINES);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_TRUE(parsed->trailer);
    EXPECT_EQ(parsed->record, workedExampleRecord());
    // The order of the file is kept, so writing again gives the same line.
    EXPECT_EQ(serializeRecord(parsed->record).text, WORKED_EXAMPLE_LINE);
    // Number keys are list positions.
    EXPECT_EQ(parsed->record.get("RaceCompleted").get("Hot Farm").length(), 2u);
}

TEST(SaveText, EveryKindOfValueRoundTrips) {
    Value r = Value::table();
    r["whole"] = 600;
    r["negative"] = -3;
    r["fraction"] = 3.266;
    r["epoch"] = 1700000000;
    r["huge"] = 1e20;
    r["tiny"] = 1e-05;
    r["no"] = false;
    r["name"] = " Transmission ";
    r["empty"] = "";
    r["emptyTable"] = Value::table();
    Value gears = Value::table();
    for (double g : {3.266, 2.13, 1.517}) gears.append(g);
    r["CustomGears"] = gears;
    r["deep"]["a"]["b"]["c"] = "d";
    // Covers a text key with a blank in it and a number key that is not a list position.
    r["spaced key"][Key(-1)] = 5;

    const std::string text = serializeRecord(r).text;
    auto parsed = parseSaveText(text);
    ASSERT_TRUE(parsed.has_value()) << text;
    EXPECT_FALSE(parsed->trailer);
    EXPECT_EQ(parsed->record, r);
    EXPECT_NE(text.find("['huge']=1e+20"), std::string::npos);
    EXPECT_NE(text.find("['tiny']=1e-05"), std::string::npos);
    EXPECT_NE(text.find("['emptyTable']={}"), std::string::npos);
}

TEST(SaveText, NumbersKeepFourteenSignificantDigits) {
    Value r = Value::table();
    r["ratio"] = 2.8345678901234567;
    const std::string text = serializeRecord(r).text;
    // The digits 2.8345678901234|567 are cut after the fourteenth and rounded up, giving
    // 2.8345678901235. Reading that back yields the shorter number, not the original one.
    EXPECT_EQ(text, "carinventory={['ratio']=2.8345678901235}");
    auto parsed = parseSaveText(text);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->record.get("ratio").asNumber(), 2.8345678901235);
}

TEST(SaveText, NumbersAreWrittenByTheOneNumberRule) {
    // 99999999999999 has fourteen digits and 1e14 has fifteen, so the two sit on either side of
    // the change to exponent form.
    const double cases[] = {0,
                            -0.0,
                            600,
                            -3,
                            3.266,
                            152.25,
                            1700000000,
                            99999999999999,
                            1e14,
                            -1e14,
                            123456789012345678.0,
                            1e20,
                            1e-05,
                            0.1,
                            2.5,
                            -2.8345678901234567};
    for (double n : cases) {
        Value r = Value::table();
        r["n"] = n;
        EXPECT_EQ(serializeRecord(r).text, "carinventory={['n']=" + formatNumber(n) + "}") << n;
    }
    // The loop only shows that the writer and formatNumber agree; these two lines fix the actual
    // text for a large number and for negative zero.
    EXPECT_EQ(formatNumber(1e14), "1e+14");
    EXPECT_EQ(formatNumber(-0.0), "-0");
}

TEST(SaveText, BlanksBetweenTokensAreAccepted) {
    auto parsed = parseSaveText(
        "  carinventory = {\n\t['Money'] = 575 ,\r\n ['Cars']={ } , [ 1 ] = true }\n");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->record.get("Money").asNumber(), 575);
    EXPECT_TRUE(parsed->record.get("Cars").isTable());
    EXPECT_TRUE(parsed->record.get(Key(1)).asBool());
}

TEST(SaveText, NonFiniteNumbersAreNeverWritten) {
    Value r = Value::table();
    r["Money"] = std::numeric_limits<double>::infinity();
    r["Cars"]["x"] = std::numeric_limits<double>::quiet_NaN();
    SerializedRecord s = serializeRecord(r);
    // A number that is not finite becomes 0 instead of being dropped, so its key survives, and
    // each replacement adds one problem.
    EXPECT_EQ(s.text, "carinventory={['Money']=0,['Cars']={['x']=0}}");
    EXPECT_EQ(s.problems.size(), 2u);
    EXPECT_TRUE(parseSaveText(s.text).has_value());
}

TEST(SaveText, TextsThatCannotBeReadBackAreLeftOut) {
    Value r = Value::table();
    r["ok"] = 1;
    // A double quote would end the written string early, so the whole entry is left out, not just
    // the character.
    r["quote"] = "say \"hi\"";
    // The key contains '], the very characters that close a text key.
    r["bad']key"] = 2;
    SerializedRecord s = serializeRecord(r);
    EXPECT_EQ(s.text, "carinventory={['ok']=1}");
    EXPECT_EQ(s.problems.size(), 2u);
}

// Number keys are written with 14 digits: two that differ only beyond them
// would read back as one, so the second is left out (and said), and what is
// written reads back and writes the same again. Found by the save fuzzer.
TEST(SaveText, NumberKeysThatWouldReadBackAsOneAreWrittenOnce) {
    Value r = Value::table();
    // At fourteen digits both this key and the next round to 37777777771523. The first keeps its
    // value 1, and the later key 3 is still written after the one left out.
    r["t"][Key(37777777771522.708)] = 1;
    r["t"][Key(37777777771522.777)] = 2;
    r["t"][Key(3)] = 3;
    SerializedRecord s = serializeRecord(r);
    EXPECT_EQ(s.text, "carinventory={['t']={[37777777771523]=1,[3]=3}}");
    ASSERT_EQ(s.problems.size(), 1u);
    EXPECT_NE(s.problems[0].find("reads back as an earlier one"), std::string::npos)
        << s.problems[0];
    std::optional<ParsedSave> again = parseSaveText(s.text);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(serializeRecord(again->record).text, s.text);
}

TEST(SaveText, MalformedTextsAreUnreadable) {
    const std::string good = "carinventory={['Money']=1}";
    const struct {
        const char* what;
        // A std::string, because two of the cases contain a NUL byte, where a C string would end.
        // The length 26 given for one of them counts the whole literal, NUL included.
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"blanks only", " \n\t "},
        {"truncated table", "carinventory={['Money']=1"},
        {"truncated string", "carinventory={['SelectedCar']=\"Red"},
        {"truncated key", "carinventory={['Mon"},
        {"wrong name", "savedgame={['Money']=1}"},
        {"no name", "={['Money']=1}"},
        {"not a table", "carinventory=5"},
        {"trailing text", good + " x"},
        {"second record", good + good},
        {"partial trailer", good + "\nfunction addCarPartsBin(carname)\n"},
        {"boolean key", "carinventory={[true]=1}"},
        {"bare key", "carinventory={Money=1}"},
        {"double comma", "carinventory={['a']=1,,['b']=2}"},
        {"trailing comma", "carinventory={['a']=1,}"},
        {"infinite number", "carinventory={['Money']=1e400}"},
        {"nan word", "carinventory={['Money']=nan}"},
        {"inf word", "carinventory={['Money']=inf}"},
        {"hex number", "carinventory={['Money']=0x10}"},
        {"bare dot number", "carinventory={['Money']=.5}"},
        {"expression", "carinventory={['Money']=1+1}"},
        {"function call", "carinventory={['Money']=os.exit()}"},
        {"nul byte", std::string("carinventory={['a']=\"x\0y\"}", 26)},
        {"nul after record", good + std::string(1, '\0')},
    };
    for (const auto& c : cases) EXPECT_FALSE(parseSaveText(c.text).has_value()) << c.what;
    // Several cases are this text with something added. Since it reads by itself, their refusal
    // comes from the addition.
    ASSERT_TRUE(parseSaveText(good).has_value());
}

TEST(SaveText, NestingAndSizeAreLimited) {
    auto nested = [](int depth) {
        std::string text = "carinventory=";
        // Every level but the innermost holds one entry. For depth 3 the text is
        // {['a']={['a']={}}}, so the outermost table counts as level 1.
        for (int i = 0; i < depth; ++i) text += i + 1 < depth ? "{['a']=" : "{";
        for (int i = 0; i < depth; ++i) text += "}";
        return text;
    };
    EXPECT_TRUE(parseSaveText(nested(MAX_SAVE_DEPTH)).has_value());
    EXPECT_FALSE(parseSaveText(nested(MAX_SAVE_DEPTH + 1)).has_value());
    // Far deeper than any stack could take if the reader recursed without a limit.
    std::string endless = "carinventory=";
    for (int i = 0; i < 200000; ++i) endless += "{['a']=";
    EXPECT_FALSE(parseSaveText(endless).has_value());

    // The padding alone is MAX_SAVE_BYTES long, so the text around it takes the total over the
    // limit. The text is otherwise well formed, leaving size as the only reason to refuse it.
    std::string big = "carinventory={['pad']=\"" + std::string(MAX_SAVE_BYTES, 'x') + "\"}";
    EXPECT_FALSE(parseSaveText(big).has_value());
}

TEST(SaveText, LongTablesReadInFull) {
    // Long enough that repeated keys are found through the reader's index.
    const std::size_t n = 20000;
    std::string text = "carinventory={['list']={";
    for (std::size_t i = 1; i <= n; ++i) {
        const std::string k = std::to_string(i);
        // Each key appears twice in a row, first with i and then with 2 * i, so 40000 entries are
        // read into 20000 keys.
        text += "['k" + k + "']=" + k + ",['k" + k + "']=" + std::to_string(i * 2) + ",";
    }
    // The loop leaves a comma at the end, which the reader would refuse. Overwriting it with the
    // brace closes the table and removes the comma in one step.
    text.back() = '}';
    text += ",['gears']={";
    for (std::size_t i = 1; i <= n; ++i) text += "[" + std::to_string(i) + "]=1,";
    text.back() = '}';
    auto parsed = parseSaveText(text + "}");
    ASSERT_TRUE(parsed.has_value());
    const Value& list = parsed->record.get("list");
    EXPECT_EQ(list.size(), n);
    // Repeated keys keep their first place and take the last value.
    EXPECT_EQ(list.entries()[100].key.text, "k101");
    // The entry for k4000 was given 4000 first and 8000 second.
    EXPECT_EQ(list.get("k4000").asNumber(), 8000);
    EXPECT_EQ(parsed->record.get("gears").length(), n);
    // 0 and -0 are one number key.
    auto zero = parseSaveText("carinventory={[0]=1,[-0]=2}");
    ASSERT_TRUE(zero.has_value());
    EXPECT_EQ(zero->record.size(), 1u);
    EXPECT_EQ(zero->record.get(Key(0)).asNumber(), 2);
}

TEST(SaveText, WriterNeverNestsDeeperThanTheReaderReads) {
    Value r = Value::table();
    Value* t = &r;
    // Each pass goes one table deeper. The final step is turned into a number below, so the record
    // has MAX_SAVE_DEPTH + 3 tables, the root included.
    for (int depth = 1; depth <= MAX_SAVE_DEPTH + 3; ++depth) t = &(*t)["d"];
    *t = 1;
    SerializedRecord s = serializeRecord(r);
    // The writer cuts the chain at a single place, so there is one problem rather than one for
    // each level that is lost.
    EXPECT_EQ(s.problems.size(), 1u);
    auto parsed = parseSaveText(s.text);
    ASSERT_TRUE(parsed.has_value());
    int depth = 1;
    // Counting starts at 1 for the record itself and stops at the first level whose "d" is not a
    // table.
    for (const Value* v = &parsed->record; v->get("d").isTable(); v = &v->get("d")) ++depth;
    EXPECT_EQ(depth, MAX_SAVE_DEPTH);
}

TEST(SaveText, TrailerMayBeAbsentButNothingElse) {
    const std::string line = "carinventory={['SelectedCar']=\"Red Eye\"}";
    auto without = parseSaveText(line);
    ASSERT_TRUE(without.has_value());
    EXPECT_FALSE(without->trailer);
    auto with = parseSaveText(line + TRAILER_LINES + "\n");
    ASSERT_TRUE(with.has_value());
    EXPECT_TRUE(with->trailer);
    std::string altered = line + TRAILER_LINES;
    // The 13 characters replaced are exactly "carname] = {}". One changed value in the trailer
    // makes the whole text unreadable; it is not taken for a record without a trailer.
    altered.replace(altered.find("carname] = {}"), 13, "carname] = 1");
    EXPECT_FALSE(parseSaveText(altered).has_value());
}

// Every line break as CR LF, as a file copied through another system may come back.
std::string withCrLf(std::string text) {
    // The insertion moves the line feed to at + 1, so the search goes on from at + 2; starting any
    // earlier would find the same one again and never end. The text passed in must not contain CR
    // LF already, or its carriage returns would be doubled.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
        text.insert(at, 1, '\r');
    return text;
}

TEST(SaveText, LineBreaksAndByteOrderMarkOfAnotherSystemAreRead) {
    const std::string bom = "\xEF\xBB\xBF";
    const std::string saved = std::string(WORKED_EXAMPLE_LINE) + TRAILER_LINES;
    // The first "\tend" lies inside the trailer, so the mixed case changes its line ending style
    // partway through the trailer.
    const std::size_t cut = saved.find("\tend");
    const struct {
        const char* what;
        std::string text;
        bool trailer;
    } readable[] = {
        {"CR LF", withCrLf(saved), true},
        {"CR LF and a last line break", withCrLf(saved + "\n"), true},
        {"byte order mark", bom + saved, true},
        {"byte order mark and CR LF", bom + withCrLf(saved), true},
        {"byte order mark, no trailer", bom + WORKED_EXAMPLE_LINE + "\r\n", false},
        {"CR LF in some lines only", withCrLf(saved.substr(0, cut)) + saved.substr(cut), true},
    };
    for (const auto& c : readable) {
        auto parsed = parseSaveText(c.text);
        ASSERT_TRUE(parsed.has_value()) << c.what;
        EXPECT_EQ(parsed->trailer, c.trailer) << c.what;
        EXPECT_EQ(parsed->record, workedExampleRecord()) << c.what;
    }
    std::string loneCr = saved;
    // Replaces the line feed itself, leaving a carriage return with no line feed after it. Only
    // the pair CR LF stands for a line break in the trailer.
    loneCr[loneCr.find("\n\tend")] = '\r';
    const struct {
        const char* what;
        // The mark is accepted once and only as the very first bytes, so a second one, or one
        // after a blank, is refused.
        std::string text;
    } unreadable[] = {
        {"two byte order marks", bom + bom + saved},
        {"byte order mark after a blank", " " + bom + saved},
        {"a lone CR for a line break in the trailer", loneCr},
    };
    for (const auto& c : unreadable) EXPECT_FALSE(parseSaveText(c.text).has_value()) << c.what;
}

}  // namespace
}  // namespace tg
