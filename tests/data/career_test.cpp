// The career's steps on the record alone: what each does, what each refuses
// (leaving the record exactly as it was), their logged form, and a record
// taking another's place.
#include "data/career.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "common/scratch_directory.h"
#include "data/career_action.h"
#include "data/catalogue.h"
#include "data/player_record.h"
#include "data/race_info.h"
#include "headless/headless_platform.h"

namespace tg {
namespace {

// Fixed time passed to the steps, so the gift's waiting time does not depend on the clock.
inline constexpr double NOW = 1700000000;  // seconds

std::vector<double> ratios(int gears) {
    const Value list = defaultGearsFor(gears);
    std::vector<double> out;
    // Value lists count from 1, so the loop runs from 1 to the length; the vector returned counts
    // from 0.
    for (std::size_t i = 1; i <= list.length(); ++i)
        out.push_back(list.get(static_cast<double>(i)).asNumber());
    return out;
}

// Every step taken through its logged form, as the server takes it.
Refusal take(PlayerRecord& record, const CareerAction& action, double now = NOW) {
    std::string error;
    CareerAction decoded;
    // This cannot be an ASSERT, which needs a function returning void, and this one returns a
    // Refusal.
    EXPECT_TRUE(decodeCareerAction(encodeCareerAction(action), decoded, error)) << error;
    // An empty Refusal means the step was done, so callers read true as refused.
    return applyCareerAction(record, decoded, now);
}

// The steps share one record and build on each other, so their order matters: the tractor comes
// before its parts, and a part is bought before it is installed.
TEST(Career, ACareerOfStepsDoesWhatTheScreensDo) {
    PlayerRecord record;
    // 4000 seconds is past the hour between gifts, so the gift step below is allowed.
    record.root.set("lastGiftTime", NOW - 4000);
    // Read from the race data, so the sums below still hold when the entry fee changes.
    const double entry = raceInfo().level("Hot Farm", 1)->Cost;
    struct Step {
        CareerAction action;
        double money;  // after the step
        std::function<void(const PlayerRecord&)> check;
    };
    // The money runs on from step to step: 300, less 140 for the cam is 160, less 80 for the fuel
    // is 80, plus 5 for the gift is 85, plus 100 for the promotion is 185, less the entry fee.
    // Installing a part and starting a pull cost nothing.
    const Step steps[] = {
        {{.kind = CAREER_BUY, .category = "Hot Farm", .item = "Bad Oomen"},
         300,
         [](const PlayerRecord& r) {
             // The first tractor is selected, with its built-in turbo installed.
             EXPECT_EQ(r.selectedCar(), "Bad Oomen");
             EXPECT_EQ(r.installedPart("Bad Oomen", "Single"), "BatMoWheel");
         }},
        {{.kind = CAREER_BUY, .category = "Cam", .item = "Race Cam"},
         160,
         [](const PlayerRecord& r) {
             // Buying puts the part in the tractor's bin only; the install step below moves it out
             // and onto the tractor.
             EXPECT_TRUE(r.inBin("Bad Oomen", "Cam", "Race Cam"));
             EXPECT_EQ(r.installedPart("Bad Oomen", "Cam"), "");
         }},
        {{.kind = CAREER_INSTALL, .category = "Cam", .item = "Race Cam"},
         160,
         [](const PlayerRecord& r) {
             EXPECT_EQ(r.installedPart("Bad Oomen", "Cam"), "Race Cam");
             EXPECT_FALSE(r.inBin("Bad Oomen", "Cam", "Race Cam"));
         }},
        {{.kind = CAREER_FILL, .category = "Gas", .item = "Hot Diesel"},
         80,
         [](const PlayerRecord& r) {
             const Value& gas = r.getActiveCarServiceItems()->get("Gas");
             EXPECT_EQ(gas.get("Hot Diesel").asNumber(), 10);
             EXPECT_TRUE(gas.get("Diesel").isNil());  // switched, whatever was left
         }},
        {{.kind = CAREER_GIFT}, 85, nullptr},
        {{.kind = CAREER_PROMOTION, .item = FACEBOOK_PROMOTION},
         185,
         [](const PlayerRecord& r) { EXPECT_TRUE(r.flag("likedOnFacebook")); }},
        {{.kind = CAREER_ENTER, .category = "Hot Farm", .number = 1},
         185 - entry,
         [](const PlayerRecord& r) {
             EXPECT_EQ(r.root.get("currentRaceClass").asString(), "Hot Farm");
             EXPECT_EQ(r.root.get("currentRaceLevel").asNumber(), 1);
         }},
        {{.kind = CAREER_PULL_START, .ticket = "t", .event = true},
         185 - entry,
         [](const PlayerRecord& r) {
             const Value* s = r.getActiveCarServiceItems();
             // Starting the pull takes 1 from the fuel, 10 to 9, and counts a race, before any
             // result is known.
             EXPECT_EQ(s->get("Gas").get("Hot Diesel").asNumber(), 9);
             EXPECT_EQ(s->get("Engine Oil").get("Regular Oil").asNumber(), 14);
             EXPECT_EQ(r.root.get("races").asNumber(), 1);
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(describeCareerAction(step.action));
        const Refusal refused = take(record, step.action);
        // Later steps depend on this one, so a refusal ends the test instead of causing a row of
        // misleading failures.
        ASSERT_FALSE(refused) << *refused;
        EXPECT_EQ(record.money(), step.money);
        if (step.check) step.check(record);
    }
    // The award is added to what the entry left: 185 - entry + 30. The result is filed under the
    // class and number given here.
    payPull(record,
            {.award = 30, .won = true, .distance = 212.5, .raceClass = "Hot Farm", .number = 1});
    EXPECT_EQ(record.money(), 215 - entry);
    const Value* result = record.resultRecord("Hot Farm", 1);
    EXPECT_EQ(result->get("status").asString(), RACE_STATUS_COMPLELTE);
    // besttime holds the pull's distance, so a larger value is the better one.
    EXPECT_EQ(result->get("besttime").asNumber(), 212.5);
    EXPECT_EQ(result->get("bestvehicle").asString(), "Bad Oomen");
    // A shorter win keeps the best; a loss marks the event open again.
    payPull(record,
            {.award = 30, .won = true, .distance = 200, .raceClass = "Hot Farm", .number = 1});
    payPull(record,
            {.award = 5, .won = false, .distance = 90, .raceClass = "Hot Farm", .number = 1});
    EXPECT_EQ(record.resultRecord("Hot Farm", 1)->get("besttime").asNumber(), 212.5);
    EXPECT_EQ(record.resultRecord("Hot Farm", 1)->get("status").asString(),
              RACE_STATUS_INCOMPLELTE);
}

TEST(Career, TheGearPanelSetsRatiosOnlyWithTheAdjustableTransmission) {
    PlayerRecord record;
    // Enough for the tractor and the transmission, so no refusal below can come from the price.
    record.setMoney(10000);
    ASSERT_FALSE(take(record, {.kind = CAREER_BUY, .category = "Hot Farm", .item = "Jane Deere"}));
    // A refusal is the expected outcome: five ratios are the right number for her, and only the
    // transmission is missing.
    EXPECT_TRUE(take(record, {.kind = CAREER_GEARS, .gears = ratios(5)}));
    ASSERT_FALSE(take(record, {.kind = CAREER_BUY,
                               .category = ADJUSTABLE_TRANSMISSION,
                               .item = ADJUSTABLE_TRANSMISSION}));
    ASSERT_FALSE(take(record, {.kind = CAREER_INSTALL,
                               .category = ADJUSTABLE_TRANSMISSION,
                               .item = ADJUSTABLE_TRANSMISSION}));
    // Installing it starts from the default ratios of her five gears.
    EXPECT_EQ(record.getActiveCarUpgrades()->get(CUSTOM_GEARS_KEY), defaultGearsFor(5));
    std::vector<double> set = {3.4, 2.0, 1.5, 1.0, 0.7};
    ASSERT_FALSE(take(record, {.kind = CAREER_GEARS, .gears = set}));
    EXPECT_EQ(record.getActiveCarUpgrades()->get(CUSTOM_GEARS_KEY).get(1).asNumber(), 3.4);
    EXPECT_TRUE(setGearRatio(record, 6, 0.5)) << "she has five gears";
    // Gears count from 1, so 5 is her last gear; this call changes the record directly, without
    // the logged form.
    EXPECT_FALSE(setGearRatio(record, 5, 0.61));
    EXPECT_EQ(record.getActiveCarUpgrades()->get(CUSTOM_GEARS_KEY).get(5).asNumber(), 0.61);
}

TEST(Career, ARefusedStepSaysWhyAndChangesNothing) {
    // Owns Big Yeller (selected) and a Race Cam in its bin, 100 points, and
    // had its gift a minute ago.
    auto owner = [] {
        PlayerRecord r;
        // The money is set before each purchase so the end balance is exact: Race Cam costs 140,
        // and 240 less 140 leaves the 100 points the reasons below quote. The tractor's own price
        // drops out, as long as 350 covers it.
        r.setMoney(350);
        EXPECT_FALSE(buyItem(r, "Hot Farm", "Big Yeller"));
        r.setMoney(240);
        EXPECT_FALSE(buyItem(r, "Cam", "Race Cam"));
        // 60 seconds of the 3600 have passed, leaving 3540, which is the 59 minutes in the
        // expected reason.
        r.root.set("lastGiftTime", NOW - 60);
        return r;
    };
    struct Case {
        const char* what;
        CareerAction action;
        const char* reason;
    };
    // Each reason is a part of the full message. The career holds 100 points and Race Cam costs
    // 140, so the refusal for a part already owned also pins that ownership is checked before the
    // price.
    const Case cases[] = {
        {"a tractor it cannot afford",
         {.kind = CAREER_BUY, .category = "Super Stock", .item = "Stainless Diesel"},
         "Stainless Diesel costs 1600 points; the career holds 100 points"},
        {"a tractor it owns",
         {.kind = CAREER_BUY, .category = "Hot Farm", .item = "Big Yeller"},
         "Big Yeller is owned already"},
        {"a tractor of another class",
         {.kind = CAREER_BUY, .category = "Super Stock", .item = "Red Eye"},
         "no tractor Red Eye in the Super Stock class"},
        {"a part it cannot afford",
         {.kind = CAREER_BUY, .category = "Triple", .item = "Triple Billet Turbos"},
         "Triple Billet Turbos costs 585 points"},
        {"a part it owns",
         {.kind = CAREER_BUY, .category = "Cam", .item = "Race Cam"},
         "owns Race Cam already"},
        {"a part no shop sells",
         {.kind = CAREER_BUY, .category = "Nitrous", .item = "Nitrous Kit"},
         "the shop sells nothing"},
        {"a part in the wrong category",
         {.kind = CAREER_BUY, .category = "Cam", .item = "Race Head"},
         "the shop sells no Race Head in Cam"},
        {"installing a part not bought",
         {.kind = CAREER_INSTALL, .category = "Heads", .item = "Race Head"},
         "Big Yeller does not own Race Head"},
        {"selecting a tractor not bought",
         {.kind = CAREER_SELECT, .item = "Stainless Diesel"},
         "Stainless Diesel is not owned"},
        {"gears without the adjustable transmission",
         {.kind = CAREER_GEARS, .gears = ratios(6)},
         "no adjustable transmission"},
        {"a fill it cannot afford",
         {.kind = CAREER_FILL, .category = "Gas", .item = "Race Diesel"},
         "Race Diesel costs 150 points"},
        {"nitrous, which no screen fills",
         {.kind = CAREER_FILL, .category = "Nitrous", .item = "Nitrous Kit"},
         "sells no Nitrous Kit"},
        {"an event of another class",
         {.kind = CAREER_ENTER, .category = "Super Stock", .number = 1},
         "Wrong truck type"},
        {"an event that is not there",
         {.kind = CAREER_ENTER, .category = "Hot Farm", .number = 10},
         "no event 10 of Hot Farm"},
        {"the gift before the hour is over",
         {.kind = CAREER_GIFT},
         "the next gift comes in 59 minutes"},
        {"a promotion that is not there",
         {.kind = CAREER_PROMOTION, .item = "free money"},
         "no promotion"},
    };
    for (const Case& c : cases) {
        PlayerRecord record = owner();
        // The whole record is compared afterwards, so a step that changes something and then
        // refuses is caught even when the money is right.
        const Value before = record.root;
        const Refusal refused = take(record, c.action);
        ASSERT_TRUE(refused) << c.what;
        EXPECT_NE(refused->find(c.reason), std::string::npos) << c.what << ": " << *refused;
        EXPECT_EQ(record.root, before) << c.what;
    }
    // With nothing selected nothing can be bought for, filled or entered.
    for (const CareerAction& a :
         {CareerAction{.kind = CAREER_BUY, .category = "Cam", .item = "Race Cam"},
          CareerAction{.kind = CAREER_FILL, .category = "Gas", .item = "Diesel"},
          CareerAction{.kind = CAREER_ENTER, .category = "Hot Farm", .number = 1}}) {
        PlayerRecord fresh;
        EXPECT_TRUE(take(fresh, a)) << describeCareerAction(a);
        EXPECT_EQ(fresh.root, PlayerRecord::defaultRecord());
    }
    // Facebook pays once.
    PlayerRecord liked = owner();
    // Pays 100 on top of the owner's 100; the second claim is refused, so the balance stays at 200
    // and not 300.
    EXPECT_FALSE(take(liked, {.kind = CAREER_PROMOTION, .item = FACEBOOK_PROMOTION}));
    EXPECT_TRUE(take(liked, {.kind = CAREER_PROMOTION, .item = FACEBOOK_PROMOTION}));
    EXPECT_EQ(liked.money(), 200);
}

TEST(Career, AnEventWithAnEmptyTankIsNotEntered) {
    PlayerRecord record;
    ASSERT_FALSE(buyItem(record, "Hot Farm", "Big Yeller"));
    // The fuel entry stays, at level 0, so this covers an empty tank and not a missing one.
    record.getActiveCarServiceItems()->operator[]("Gas").set("Diesel", 0);
    // Taken after the tank is emptied, so the comparison shows only what enterEvent did, such as
    // charging the entry fee before checking the fuel.
    const Value before = record.root;
    const Refusal refused = enterEvent(record, "Hot Farm", 1);
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("no fuel"), std::string::npos) << *refused;
    EXPECT_EQ(record.root, before);
}

TEST(CareerAction, EveryKindReadsBackAndMalformedOnesAreRefused) {
    // The values include spaces at the ends, quotes and a double just above 2, which a careless
    // writer would trim, break or round. The bare pull start checks that fields left at their
    // defaults read back too.
    const CareerAction all[] = {
        {.kind = CAREER_BUY, .category = " Transmission ", .item = "Race \"Transmission\""},
        {.kind = CAREER_INSTALL, .category = "Cam", .item = "Race Cam"},
        {.kind = CAREER_SELECT, .item = "Jane Deere"},
        {.kind = CAREER_GEARS, .gears = {3.1, 2.0000000000000004, 1.5, 1.0, 0.7, 0.45}},
        {.kind = CAREER_FILL, .category = "Gear Oil", .item = "Synthetic Gear Oil"},
        {.kind = CAREER_ENTER, .category = "Super Farm", .number = 9},
        {.kind = CAREER_GIFT},
        {.kind = CAREER_PROMOTION, .item = ZANDERPOP_PROMOTION},
        {.kind = CAREER_PULL_START, .ticket = "abc.1.2.f00", .event = true},
        {.kind = CAREER_PULL_START},
    };
    for (const CareerAction& a : all) {
        const std::string text = encodeCareerAction(a);
        // An action has to stay on one line of text.
        EXPECT_EQ(text.find('\n'), std::string::npos);
        CareerAction back;
        std::string error;
        ASSERT_TRUE(decodeCareerAction(text, back, error)) << text << ": " << error;
        // Encoding the decoded action again must give the same text, which compares every field
        // the text holds; the gears are also compared as exact doubles.
        EXPECT_EQ(encodeCareerAction(back), text);
        EXPECT_EQ(back.gears, a.gears);
    }
    // Besides a missing or unknown kind, these carry a fractional event number, seven ratios, a
    // text ratio, a number where event must be true or false, and JSON cut short.
    for (const char* bad :
         {"", "[]", "{}", "{\"kind\":\"steal\"}", "{\"kind\":7}",
          "{\"kind\":\"enter\",\"number\":1.5}", "{\"kind\":\"gears\",\"gears\":[1,2,3,4,5,6,7]}",
          "{\"kind\":\"gears\",\"gears\":[\"x\"]}", "{\"kind\":\"pullStart\",\"event\":1}",
          "{\"kind\":\"buy\""}) {
        CareerAction out;
        std::string error;
        EXPECT_FALSE(decodeCareerAction(bad, out, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

// A Jane Deere saved with six ratios, before she became a five-speed.
TEST(CareerRecord, ASixRatioJaneDeereLoadsWithFiveAndSavesThem) {
    const ScratchDirectory dir;
    HeadlessPlatform platform(dir.path());
    PlayerRecord record;
    ASSERT_FALSE(buyItem(record, "Hot Farm", "Jane Deere"));
    Value six = Value::table();
    for (double r : ratios(6)) six.append(r);
    // Written straight into the record, since setGearRatio refuses a sixth gear on this tractor.
    record.getActiveCarUpgrades()->set(CUSTOM_GEARS_KEY, six);
    ASSERT_TRUE(record.save(platform));

    PlayerRecord loaded;
    loaded.load(platform);
    const Value& gears = loaded.getActiveCarUpgrades()->get(CUSTOM_GEARS_KEY);
    EXPECT_EQ(gears.length(), 5u);
    // Index 4 of the vector is the fifth ratio, so the saved fifth stays in its place and the list
    // is cut at its end.
    EXPECT_EQ(gears.get(5).asNumber(), ratios(6)[4]);
    ASSERT_TRUE(loaded.save(platform));
    // Read as text and parsed directly: loading through PlayerRecord would cut the list again and
    // hide a save that still held six.
    std::ifstream in(dir.path() + "/" + SAVE_FILE_NAME);
    const std::optional<ParsedSave> saved =
        parseSaveText(std::string((std::istreambuf_iterator<char>(in)), {}));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->record.get("Cars").get("Jane Deere").get(CUSTOM_GEARS_KEY).size(), 5u);
}

TEST(CareerRecord, AnotherRecordTakesThePlaceKeepingTheOneOnShowAndTheDevicesSettings) {
    const ScratchDirectory dir;
    HeadlessPlatform platform(dir.path());
    PlayerRecord record;
    // Not saved before the replacement, so the 1234 found in the kept copy must come from the
    // record in memory.
    record.setMoney(1234);
    record.setFlag("soundEnabled", false);
    record.setFlag("flippedGauges", true);
    Value server = PlayerRecord::defaultRecord();
    server.set("Money", 600);
    // The opposite of the device's setting, so the check below shows which of the two wins.
    server.set("soundEnabled", true);

    std::string keptAs;
    // The money comes from the new record while the sound and gauge settings stay the device's;
    // the old record is written to the file named in keptAs.
    ASSERT_TRUE(record.replaceWith(platform, server, &keptAs));
    EXPECT_EQ(keptAs, dir.path() + "/savegame.data.replaced");
    EXPECT_EQ(record.money(), 600);
    EXPECT_FALSE(record.flag("soundEnabled", true));
    EXPECT_TRUE(record.flag("flippedGauges"));

    PlayerRecord kept;
    std::ifstream in(keptAs);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const std::optional<ParsedSave> parsed = parseSaveText(text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->record.get("Money").asNumber(), 1234);
    // A second replacement keeps its own copy beside the first.
    ASSERT_TRUE(record.replaceWith(platform, server, &keptAs));
    EXPECT_EQ(keptAs, dir.path() + "/savegame.data.replaced.1");
}

}  // namespace
}  // namespace tg
