// The online career against real databases (a SQLite file and a throwaway
// PostgreSQL): steps verified one by one with the game's own code, refusals
// that carry the server's record, pulls that must have the career's set-up,
// two devices going apart, signing in on another device, tickets that ran
// out while a started pull waited, offer-wall awards and the name rules.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>

#include "base/number_text.h"
#include "crypto.h"
#include "data/catalogue.h"
#include "data/race_info.h"
#include "names.h"
#include "pull/scoring.h"
#include "server_fixture.h"

namespace tg::server {
namespace {

class CareerTest : public ServerTest {};

double money(const Value& record) {
    return record.get("Money").asNumber();
}

const Value& car(const Value& record, const std::string& name) {
    return record.get("Cars").get(name);
}

// A career of purchases, installs, fills, an event and pulls, every step
// checked on the server's record as it is taken, and the device's record
// (the headless game's) the same as the server's at the end.
TEST_P(CareerTest, ACareerIsVerifiedStepByStep) {
    const Credentials ann = registerPlayer("Ann", /*tractor=*/false);
    Career c = career(ann);
    EXPECT_EQ(c.version, 0);
    EXPECT_EQ(money(c.record), 600);  // every career starts here

    struct Step {
        CareerAction action;
        double money;
        std::function<void(const Value&)> check;
    };
    const double entry = raceInfo().level("Hot Farm", 2)->Cost;
    const Step steps[] = {
        {{.kind = CAREER_BUY, .category = "Hot Farm", .item = "Big Yeller"},
         350,
         [](const Value& r) { EXPECT_EQ(r.get("SelectedCar").asString(), "Big Yeller"); }},
        {{.kind = CAREER_BUY, .category = "Cam", .item = "Torque Cam"}, 305, nullptr},
        {{.kind = CAREER_INSTALL, .category = "Cam", .item = "Torque Cam"},
         305,
         [](const Value& r) {
             EXPECT_EQ(car(r, "Big Yeller").get("Cam").asString(), "Torque Cam");
         }},
        {{.kind = CAREER_FILL, .category = "Engine Oil", .item = "Synthetic Oil"},
         260,
         [](const Value& r) {
             EXPECT_EQ(car(r, "Big Yeller")
                           .get("serviceItems")
                           .get("Engine Oil")
                           .get("Synthetic Oil")
                           .asNumber(),
                       20);
         }},
        {{.kind = CAREER_ENTER, .category = "Hot Farm", .number = 2},
         260 - entry,
         [](const Value& r) { EXPECT_EQ(r.get("currentRaceLevel").asNumber(), 2); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(describeCareerAction(s.action));
        const Reply r = step(ann, s.action, c.version);
        ASSERT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(r.value().get("previous").asNumber(), static_cast<double>(c.version));
        c = career(ann);
        EXPECT_EQ(money(c.record), s.money);
        if (s.check) s.check(c.record);
    }

    // The event's pull on a ticket, played on the career's record.
    RankedPullPlay event{
        .varied = false, .record = c.record, .eventClass = "Hot Farm", .eventNumber = 2};
    const Ticket t = ticket(ann);
    event.ticket = t.text;
    event.seed = t.seed;
    const RankedPullOutcome played = playRankedPullOutcome(event);
    ASSERT_FALSE(played.submission.empty());
    for (const std::string& command : played.commands) {
        if (command.rfind("careerAction ", 0) != 0) continue;
        CareerAction start;
        std::string error;
        ASSERT_TRUE(decodeCareerAction(command.substr(13), start, error)) << error;
        EXPECT_TRUE(start.event);
        ASSERT_EQ(step(ann, start).status, 200);
    }
    const Reply pulled = submit(ann, played.submission);
    ASSERT_EQ(pulled.status, 201) << pulled.body;
    const Value answer = pulled.value();
    EXPECT_TRUE(answer.get("ranked").asBool());
    const double award = answer.get("award").asNumber();
    EXPECT_EQ(award, json(played.submission).get("award").asNumber());
    c = career(ann);
    EXPECT_EQ(money(c.record), 260 - entry + award);
    // What the device's own game made of the pull is what the server made of it.
    EXPECT_EQ(money(c.record), money(played.record));
    EXPECT_EQ(c.record.get("RaceCompleted"), played.record.get("RaceCompleted"));
    EXPECT_EQ(car(c.record, "Big Yeller").get("serviceItems"),
              car(played.record, "Big Yeller").get("serviceItems"));
    EXPECT_EQ(c.record.get("races"), played.record.get("races"));

    // A pull on the device's own ticket (offline, no server ticket left)
    // counts for the career and not on a board.
    const std::int64_t boardPulls = storedPulls();
    const std::string own = play(ann, Ticket{.text = "local-0123456789abcdef", .seed = 4242});
    const Reply counted = submit(ann, own);
    ASSERT_EQ(counted.status, 201) << counted.body;
    EXPECT_FALSE(counted.value().get("ranked").asBool());
    EXPECT_EQ(storedPulls(), boardPulls);
    EXPECT_EQ(money(career(ann).record), money(c.record) + counted.value().get("award").asNumber());
    // Sent again, it counts once.
    EXPECT_EQ(submit(ann, own).status, 200);
    EXPECT_EQ(money(career(ann).record), money(c.record) + counted.value().get("award").asNumber());
}

// The earlier cheats: set-ups the career does not hold, from a fresh
// account and from one with a tractor, all refused with the career's record
// and nothing stored or paid.
TEST_P(CareerTest, ASetUpTheCareerDoesNotHoldIsRefused) {
    const Credentials fresh = registerPlayer("Fresh", /*tractor=*/false);
    const Credentials owner = registerPlayer("Holder");
    const std::vector<std::pair<std::string, std::string>> best = {
        {"Manifold", "Stainless Manifold"},
        {"Piping Kit", "Triple Piping Kit"},
        {"Pistons", "Forged Pistons"},
        {"Rods", "Billet Rods"},
        {"Heads", "Race Head"},
        {"Cam", "Race Cam"},
        {"Triple", "Triple Billet Turbos"},
        {"Intercooler", "Water-to-Air Intercooler"},
        {"EGRDelete", "EGR Delete Kit"},
        {"Injectors", "200 Over Injectors"},
        {"Pump", "Twin Pumps"},
        {"Water", "Water Injection"},
        {"Axles", "Billet Axles"},
        {"Rear End", "Race Rear End"},
        {"Traction Bars", "Ladder Bars"},
        {"Weight Box", "Sliding Weight Box"},
        {"Solid Suspension", "Solid Suspension Kit"},
        {"Converter", "Lockup Converter"},
        {"Billet Shafts", "Billet Shaft Set"},
        {"Valve Body", "Race Valve Body"},
        {"Drop Box", "Gear Drop Box"},
        {" Transmission ", "Race Transmission"},
    };
    auto bestSetup = [&](const std::string& tractor) {
        PlayerRecord r;
        r.cars().set(tractor, defaultVehicleSave());
        r.addCarPartsBin(tractor);
        r.setSelectedCar(tractor);
        Value& c = *r.carRecord(tractor);
        for (const auto& [category, part] : best) c.set(category, part);
        Value& s = c["serviceItems"];
        s["Gas"] = Value::table();
        s["Gas"].set("Race Diesel", 10);
        s["Engine Oil"] = Value::table();
        s["Engine Oil"].set("Synthetic Oil", 20);
        s["Gear Oil"] = Value::table();
        s["Gear Oil"].set("Synthetic Gear Oil", 20);
        return r.root;
    };
    struct Cheat {
        const char* what;
        const Credentials* who;
        // What the cheating device plays on, made from the career's record.
        std::function<Value(Value)> record;
        bool started;  // it sends the pull's start first
        const char* reason;
    };
    auto bestOn = [&](const char* tractor) {
        return [&bestSetup, tractor](Value) { return bestSetup(tractor); };
    };
    const Cheat cheats[] = {
        {"every best part on Big Yeller, a fresh account", &fresh, bestOn("Big Yeller"), true,
         "the start of this pull is not in the career"},
        {"Stainless Diesel unbought, a fresh account", &fresh, bestOn("Stainless Diesel"), false,
         "the start of this pull is not in the career"},
        {"Stainless Diesel unbought, started", &owner, bestOn("Stainless Diesel"), true,
         "the tractor is Stainless Diesel, the career's Big Yeller"},
        {"every best part on an owned Big Yeller", &owner, bestOn("Big Yeller"), true,
         "is not installed in the career"},
        {"a cam not bought", &owner,
         [](Value r) {
             r["Cars"]["Big Yeller"].set("Cam", "Race Cam");
             return r;
         },
         true, "Race Cam in Cam is not installed"},
        {"oil not filled", &owner,
         [](Value r) {
             Value oil = Value::table();
             oil.set("Synthetic Oil", 20);
             r["Cars"]["Big Yeller"]["serviceItems"].set("Engine Oil", oil);
             return r;
         },
         true, "Engine Oil: Synthetic Oil at 20"},
        {"ratios without the transmission", &owner,
         [](Value r) {
             r["Cars"]["Big Yeller"].set(ADJUSTABLE_TRANSMISSION, ADJUSTABLE_TRANSMISSION);
             r["Cars"]["Big Yeller"].set(CUSTOM_GEARS_KEY, defaultGearsFor(6));
             return r;
         },
         true, "is not installed in the career"},
    };
    for (const Cheat& cheat : cheats) {
        SCOPED_TRACE(cheat.what);
        const Career before = career(*cheat.who);
        RankedPullPlay how{.varied = false, .record = cheat.record(before.record)};
        const Ticket t = ticket(*cheat.who);
        how.ticket = t.text;
        how.seed = t.seed;
        const RankedPullOutcome played = playRankedPullOutcome(how);
        ASSERT_FALSE(played.submission.empty());
        // Without a tractor the career refuses even the start.
        if (cheat.started) {
            EXPECT_EQ(step(*cheat.who, {.kind = CAREER_PULL_START, .ticket = t.text}).status,
                      cheat.who == &fresh ? 409 : 200);
        }
        const Career started = career(*cheat.who);
        const Reply r = submit(*cheat.who, played.submission, started.version);
        EXPECT_EQ(r.status, 409) << r.body;
        EXPECT_NE(r.error().find(cheat.reason), std::string::npos) << r.body;
        EXPECT_TRUE(r.value().get("refused").asBool());
        // The answer is the career as it stands, for the device to take.
        EXPECT_EQ(r.value().get("version").asNumber(), static_cast<double>(started.version));
        EXPECT_EQ(parseSaveText(r.value().get("record").asString())->record, started.record);
        EXPECT_EQ(money(career(*cheat.who).record), money(before.record));
    }
    EXPECT_EQ(storedPulls(), 0);
    EXPECT_TRUE(board(0, fresh.player).get("you").isNil());
    EXPECT_TRUE(board(2, fresh.player).get("top").length() == 0);
}

TEST_P(CareerTest, AStepTheCareerCannotAffordOrAllowIsRefusedWithItsRecord) {
    const Credentials bo = registerPlayer("Bo");
    const Career before = career(bo);
    const CareerAction refused[] = {
        {.kind = CAREER_BUY, .category = "Super Stock", .item = "Stainless Diesel"},
        {.kind = CAREER_INSTALL, .category = "Cam", .item = "Race Cam"},
        {.kind = CAREER_FILL, .category = "Gas", .item = "Race Diesel"},
        {.kind = CAREER_GIFT},                       // the career began less than an hour ago
        {.kind = CAREER_PULL_START, .event = true},  // no event was entered
    };
    // 350 - 165 - 80: 105 points left, too few for Race Diesel.
    ASSERT_EQ(
        step(bo, {.kind = CAREER_BUY, .category = "Twins", .item = "Twin Cast Turbos"}).status,
        200);
    ASSERT_EQ(step(bo, {.kind = CAREER_FILL, .category = "Gas", .item = "Hot Diesel"}).status, 200);
    const Career filled = career(bo);
    for (const CareerAction& a : refused) {
        SCOPED_TRACE(describeCareerAction(a));
        const Reply r = step(bo, a, filled.version);
        ASSERT_EQ(r.status, 409) << r.body;
        EXPECT_TRUE(r.value().get("refused").asBool());
        EXPECT_EQ(r.value().get("version").asNumber(), static_cast<double>(filled.version));
        EXPECT_EQ(career(bo).record, filled.record);
    }
    EXPECT_EQ(money(before.record) - 245, money(filled.record));
    // An hour later by the server's clock the gift comes.
    clock_ += 3601;
    ASSERT_EQ(step(bo, {.kind = CAREER_GIFT}).status, 200);
    EXPECT_EQ(money(career(bo).record), money(filled.record) + GIFT_POINTS);
    // A step sent twice with one id is taken once.
    const CareerAction oil{.kind = CAREER_FILL, .category = "Gear Oil", .item = "Regular Gear Oil"};
    EXPECT_EQ(step(bo, oil, std::nullopt, "same").status, 200);
    const Reply again = step(bo, oil, std::nullopt, "same");
    EXPECT_EQ(again.status, 200);
    EXPECT_TRUE(again.value().get("duplicate").asBool());
    EXPECT_EQ(money(career(bo).record), money(filled.record) + GIFT_POINTS - 15);
    // Malformed steps are the device's fault, not a refusal of the career.
    EXPECT_EQ(post("/v1/career/actions?id=x", "{\"kind\":\"steal\"}", bo.auth()).status, 400);
    EXPECT_EQ(post("/v1/career/actions", encodeCareerAction(oil), bo.auth()).status, 400);
}

// The same career on two devices, both offline: what one bought leaves the
// other short. The other's pull, verified, is kept; its purchase is refused
// with what the first device spent, and the record it must take.
TEST_P(CareerTest, TwoDevicesThatWentApartAreToldAndNothingVerifiedIsLost) {
    const Credentials phone = registerPlayer("Cy");
    const Reply code = post("/v1/signin-codes", "{}", phone.auth());
    ASSERT_EQ(code.status, 201) << code.body;
    const Reply signedIn =
        post("/v1/signin", "{\"code\":" + jsonString(code.value().get("code").asString()) + "}");
    ASSERT_EQ(signedIn.status, 201) << signedIn.body;
    const Credentials tablet{signedIn.value().get("player").asString(),
                             signedIn.value().get("token").asString(),
                             signedIn.value().get("device").asString()};
    const Career shared = career(tablet);  // both devices stand here

    // The phone buys a cam (350 - 140 = 210 left).
    ASSERT_EQ(
        step(phone, {.kind = CAREER_BUY, .category = "Cam", .item = "Race Cam"}, shared.version)
            .status,
        200);
    // The tablet, on its own record, pulls (verified, paid) ...
    const std::string pull =
        play(tablet, Ticket{.text = "local-aaaa", .seed = 99}, {.record = shared.record});
    const Reply paid = submit(tablet, pull, shared.version);
    ASSERT_EQ(paid.status, 201) << paid.body;
    const double award = paid.value().get("award").asNumber();
    ASSERT_GT(award, 0);
    // ... and buys turbos its own record could afford (350 + award).
    const Reply refused =
        step(tablet, {.kind = CAREER_BUY, .category = "Twins", .item = "Twin Billet Turbos"},
             shared.version);
    ASSERT_EQ(refused.status, 409) << refused.body;
    EXPECT_EQ(refused.error(),
              "Bought on another device: 140 points were spent there; Twin "
              "Billet Turbos costs 360 points; the career holds " +
                  formatNumber(210 + award) + " points");
    const Value kept = parseSaveText(refused.value().get("record").asString())->record;
    EXPECT_EQ(money(kept), 210 + award);  // the pull's points are there
    EXPECT_TRUE(kept.get("Parts").get("Big Yeller").get("Cam").has("Race Cam"));

    // The career tells the tablet what happened elsewhere since it last looked.
    const Reply since = get("/v1/career?since=" + std::to_string(shared.version), tablet.auth());
    ASSERT_EQ(since.status, 200);
    const Value changes = since.value().get("changes");
    ASSERT_EQ(changes.length(), 3u) << since.body;
    EXPECT_EQ(changes.get(1).get("from").asString(), "another device");
    EXPECT_EQ(changes.get(1).get("text").asString(), "bought Race Cam");
    EXPECT_EQ(changes.get(2).get("text").asString(), "started a pull");
    EXPECT_EQ(changes.get(3).get("from").asString(), "this device");
    EXPECT_EQ(changes.get(3).get("points").asNumber(), award);
    // Asked with the version it has, no record is sent again.
    const auto now = static_cast<std::int64_t>(since.value().get("version").asNumber());
    EXPECT_FALSE(
        get("/v1/career?since=" + std::to_string(now), tablet.auth()).value().has("record"));
}

TEST_P(CareerTest, ASignInCodeMovesTheCareerOnceAndDevicesAreRevokedOneByOne) {
    const Credentials first = registerPlayer("Dee");
    const Reply made = post("/v1/signin-codes", "{}", first.auth());
    ASSERT_EQ(made.status, 201);
    const std::string code = made.value().get("code").asString();
    ASSERT_EQ(code.size(), 9u);
    EXPECT_EQ(code[4], '-');
    EXPECT_EQ(made.value().get("expires").asNumber(), static_cast<double>(clock_.load() + 600));
    EXPECT_EQ(count("signin_codes WHERE code_hash = '" +
                    sha256Hex(code.substr(0, 4) + code.substr(5)) + "'"),
              1);  // kept as its hash only

    // Typed in lower case with blanks: the same code, once.
    std::string typed = code;
    for (char& ch : typed) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const Reply second = post("/v1/signin", "{\"code\":" + jsonString(" " + typed + " ") + "}");
    ASSERT_EQ(second.status, 201) << second.body;
    const Credentials other{second.value().get("player").asString(),
                            second.value().get("token").asString(),
                            second.value().get("device").asString()};
    EXPECT_EQ(other.player, first.player);
    EXPECT_EQ(second.value().get("name").asString(), "Dee");
    EXPECT_NE(other.token, first.token);
    EXPECT_EQ(career(other).record, career(first).record);
    EXPECT_EQ(post("/v1/signin", "{\"code\":" + jsonString(code) + "}").status, 400);

    // A code older than ten minutes does nothing.
    const std::string late =
        post("/v1/signin-codes", "{}", first.auth()).value().get("code").asString();
    clock_ += 601;
    const Reply tooLate = post("/v1/signin", "{\"code\":" + jsonString(late) + "}");
    EXPECT_EQ(tooLate.status, 400);
    EXPECT_NE(tooLate.error().find("older than 10 minutes"), std::string::npos);

    // Each device has its own token; one signed out leaves the other in.
    const Reply list = get("/v1/devices", other.auth());
    ASSERT_EQ(list.value().get("devices").length(), 2u) << list.body;
    ASSERT_EQ(reply(client_->Delete("/v1/devices/" + first.device, other.auth())).status, 200);
    const Reply out = get("/v1/career", first.auth());
    EXPECT_EQ(out.status, 401);
    EXPECT_NE(out.error().find("signed out"), std::string::npos) << out.body;
    EXPECT_EQ(get("/v1/career", other.auth()).status, 200);
    EXPECT_EQ(reply(client_->Delete("/v1/devices/" + first.device, other.auth())).status, 404);
}

// A ticket bounds when a pull may start: one started in time that arrives
// days later (offline, an outage) counts and ranks; after a week it does not.
TEST_P(CareerTest, APullStartedInTimeIsAcceptedDaysLater) {
    const Credentials eve = registerPlayer("Eve");
    const std::string early = play(eve, ticket(eve), {.varied = false});
    const std::string later = play(eve, ticket(eve), {.varied = false});
    clock_ += 3 * DAY;
    const Reply accepted = submit(eve, early);
    ASSERT_EQ(accepted.status, 201) << accepted.body;
    EXPECT_TRUE(accepted.value().get("ranked").asBool());
    clock_ += 5 * DAY;
    const Reply tooLate = submit(eve, later);
    EXPECT_EQ(tooLate.status, 409);
    EXPECT_NE(tooLate.error().find("more than 7 days"), std::string::npos);
}

// Saved before she became a five-speed, her gear list has six ratios: the
// pull uses five, as assembly does, and the server takes it.
TEST_P(CareerTest, ASixRatioJaneDeereIsAccepted) {
    const Credentials jo = registerPlayer("Jo", /*tractor=*/false);
    clock_ += 3601;  // and the hour's gift, for the points
    for (const CareerAction& a :
         {CareerAction{.kind = CAREER_BUY, .category = "Hot Farm", .item = "Jane Deere"},
          CareerAction{.kind = CAREER_BUY,
          .category = ADJUSTABLE_TRANSMISSION,
          .item = ADJUSTABLE_TRANSMISSION},
          CareerAction{.kind = CAREER_INSTALL,
          .category = ADJUSTABLE_TRANSMISSION,
          .item = ADJUSTABLE_TRANSMISSION},
          CareerAction{.kind = CAREER_GEARS, .gears = {3.3, 2.2, 1.5, 1.1, 0.8}}}) {
        const Reply r = step(jo, a);
        ASSERT_EQ(r.status, 200) << describeCareerAction(a) << ": " << r.body;
    }
    Value sixRatios = career(jo).record;
    sixRatios["Cars"]["Jane Deere"][CUSTOM_GEARS_KEY].append(0.5);
    ASSERT_EQ(sixRatios.get("Cars").get("Jane Deere").get(CUSTOM_GEARS_KEY).length(), 6u);
    const Ticket t = ticket(jo);
    const std::string body = play(jo, t, {.varied = false, .record = sixRatios});
    // The device that still holds six sends six; an older game sent them too.
    const std::string asSent =
        edited(body, [](PullSubmission& s) { s.setup.gears = {3.3, 2.2, 1.5, 1.1, 0.8, 0.5}; });
    const Reply r = submit(jo, asSent);
    ASSERT_EQ(r.status, 201) << r.body;
    EXPECT_TRUE(r.value().get("ranked").asBool());
}

TEST_P(CareerTest, ARunAgainNeedsNoTemporaryDirectory) {
    const Credentials fay = registerPlayer("Fay");
    const std::string body = play(fay, ticket(fay), {.varied = false});
    // The replay keeps its save in memory: a temporary directory that
    // cannot be made is no fault of the pull's, nor any at all.
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old != nullptr ? old : "";
    ::setenv("TMPDIR", (dir_.path() + "/missing").c_str(), 1);
    const Reply taken = submit(fay, body);
    if (saved.empty())
        ::unsetenv("TMPDIR");
    else
        ::setenv("TMPDIR", saved.c_str(), 1);
    EXPECT_EQ(taken.status, 201) << taken.body;
    EXPECT_EQ(storedPulls(), 1);
}

TEST_P(CareerTest, OfferWallAwardsCountOnlyWhenTheProviderSignedThem) {
    const Credentials gus = registerPlayer("Gus");
    const std::string body =
        "{\"award\":\"offer-1\",\"player\":" + jsonString(gus.player) + ",\"points\":250}";
    // Without a secret set up there is nothing to deliver to.
    EXPECT_EQ(post("/v1/awards", body).status, 404);

    stopServer();
    ServerConfig config;
    config.career.awardSecret = std::string(40, 's');
    start(config);
    auto signedBy = [](const std::string& secret, const std::string& text) {
        return httplib::Headers{{"X-Tillgrove-Signature", "sha256=" + hmacSha256Hex(secret, text)}};
    };
    const double before = money(career(gus).record);
    EXPECT_EQ(post("/v1/awards", body).status, 401);
    EXPECT_EQ(post("/v1/awards", body, signedBy(std::string(40, 'x'), body)).status, 401);
    const std::string more =
        "{\"award\":\"offer-1\",\"player\":" + jsonString(gus.player) + ",\"points\":25000000}";
    EXPECT_EQ(post("/v1/awards", more, signedBy(std::string(40, 's'), more)).status, 400);
    const std::string nobody = "{\"award\":\"offer-2\",\"player\":\"nobody\",\"points\":5}";
    EXPECT_EQ(post("/v1/awards", nobody, signedBy(std::string(40, 's'), nobody)).status, 404);
    EXPECT_EQ(money(career(gus).record), before);

    EXPECT_EQ(post("/v1/awards", body, signedBy(std::string(40, 's'), body)).status, 201);
    // The provider delivers again until it hears: the award counts once.
    EXPECT_EQ(post("/v1/awards", body, signedBy(std::string(40, 's'), body)).status, 200);
    EXPECT_EQ(money(career(gus).record), before + 250);
    const Value changes = get("/v1/career?since=0", gus.auth()).value().get("changes");
    EXPECT_EQ(changes.get(static_cast<double>(changes.length())).get("from").asString(),
              "the offer wall");
}

TEST_P(CareerTest, NamesAreUniqueAsTheyReadAndSomeAreKept) {
    registerPlayer("Ada Lovelace", false);
    struct Case {
        const char* name;
        int status;
        const char* reason;
    };
    const Case cases[] = {
        {"ada lovelace", 409, "taken"},
        {"  Ada Lovelace ", 409, "taken"},
        {"\xef\xbc\xa1\x64\x61 Lovelace", 409, "taken"},  // a fullwidth A: NFKC makes it A
        {"Admin", 400, "kept for the game's own use"},
        {"mod.erator 7", 400, "kept for the game's own use"},
        {"", 400, "1 to 20"},
        {"   ", 400, "1 to 20"},
        {"abcdefghijklmnopqrstu", 400, "1 to 20"},
        {"a<b", 400, "1 to 20"},
        {"caf\xc3\xa9", 400, "1 to 20"},
        {"x\ny", 400, "1 to 20"},
        {"\xff\xfe", 400, "1 to 20"},
    };
    for (const Case& c : cases) {
        const Reply r = post("/v1/players", "{\"name\":" + jsonString(c.name) + "}");
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
        EXPECT_NE(r.error().find(c.reason), std::string::npos) << c.name << ": " << r.body;
    }
    EXPECT_EQ(post("/v1/players", "name=x").status, 400);
    // Kept trimmed and normalised; a rename follows the same rules.
    const Reply fullwidth = post("/v1/players", "{\"name\":\" \xef\xbc\xa2o \"}");
    ASSERT_EQ(fullwidth.status, 201) << fullwidth.body;
    EXPECT_EQ(fullwidth.value().get("name").asString(), "Bo");
    const Credentials bo{fullwidth.value().get("player").asString(),
                         fullwidth.value().get("token").asString(), ""};
    EXPECT_EQ(reply(client_->Put("/v1/players/me", bo.auth(), "{\"name\":\"ADA lovelace\"}",
                                 "application/json"))
                  .status,
              409);
    const Reply renamed =
        reply(client_->Put("/v1/players/me", bo.auth(), "{\"name\":\"Cy\"}", "application/json"));
    EXPECT_EQ(renamed.status, 200);
    EXPECT_EQ(renamed.value().get("name").asString(), "Cy");
    EXPECT_EQ(reply(client_->Put("/v1/players/me", "{\"name\":\"Cy\"}", "application/json")).status,
              401);
    // Only tokens' hashes are kept.
    const SqlResult stored =
        checker_->run("SELECT token_hash FROM devices WHERE player = $1", {bo.player});
    ASSERT_EQ(stored.rows.size(), 1u);
    EXPECT_NE(*stored.rows[0][0], bo.token);
    EXPECT_EQ(stored.rows[0][0]->size(), 64u);
    EXPECT_EQ(get("/v1/boards/3").status, 404);
}

TEST_P(CareerTest, RegistrationsAreLimitedPerAddressAndPerBlock) {
    stopServer();
    ServerConfig config;
    config.registrationsPerHour = 2;
    config.blockRegistrationsPerHour = 3;
    config.behindProxy = true;  // the addresses come from X-Forwarded-For
    start(config);
    auto from = [&](const std::string& address, const std::string& name) {
        return post("/v1/players", "{\"name\":" + jsonString(name) + "}",
                    {{"X-Forwarded-For", address}})
            .status;
    };
    EXPECT_EQ(from("203.0.113.7", "p1"), 201);
    EXPECT_EQ(from("203.0.113.7", "p2"), 201);
    EXPECT_EQ(from("203.0.113.7", "p3"), 429);         // the address
    EXPECT_EQ(from("203.0.113.99", "p4"), 201);        // the same /24, a third
    EXPECT_EQ(from("203.0.113.200", "p5"), 429);       // the /24 is full
    EXPECT_EQ(from("::ffff:203.0.113.8", "p6"), 429);  // the same block, written as IPv6
    EXPECT_EQ(from("198.51.100.1", "p7"), 201);
    EXPECT_EQ(from("2001:db8:1:2::1", "p8"), 201);
    EXPECT_EQ(from("2001:db8:1:2::2", "p9"), 201);
    EXPECT_EQ(from("2001:db8:1:2:ffff::3", "p10"), 201);
    EXPECT_EQ(from("2001:db8:1:2::4", "p11"), 429);  // the /64 is full
    EXPECT_EQ(from("2001:db8:1:3::1", "p12"), 201);
}

INSTANTIATE_TEST_SUITE_P(Databases, CareerTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

TEST(ServerNames, BlocksOfAddresses) {
    EXPECT_EQ(addressBlock("192.0.2.77"), "192.0.2.0/24");
    EXPECT_EQ(addressBlock("::ffff:192.0.2.77"), "192.0.2.0/24");
    EXPECT_EQ(addressBlock("2001:db8:aa:bb:cc::1"), "2001:0db8:00aa:00bb::/64");
    EXPECT_EQ(addressBlock("not an address"), "not an address");
}

// A database of the first schema, with a player and a ranked pull in it,
// brought up to date: the player's token still works, and the career begins.
TEST(ServerSchema, PlayersFromBeforeCareersKeepTheirTokensAndPulls) {
    const ScratchDirectory dir("tg-schema-test-");
    const std::string where = dir.path() + "/old.db";
    {
        std::unique_ptr<Database> db = openDatabase(where);
        db->run("CREATE TABLE schema_version (version INTEGER PRIMARY KEY)");
        db->run("INSERT INTO schema_version (version) VALUES (1)");
        db->run(
            "CREATE TABLE players (id TEXT PRIMARY KEY, token_hash TEXT NOT NULL, name TEXT "
            "NOT NULL, created BIGINT NOT NULL)");
        db->run(
            "CREATE TABLE tickets (id TEXT PRIMARY KEY, player TEXT NOT NULL REFERENCES "
            "players(id), seed BIGINT NOT NULL, expires BIGINT NOT NULL, used INTEGER NOT "
            "NULL)");
        db->run("CREATE INDEX tickets_by_player ON tickets (player, expires)");
        db->run(
            "CREATE TABLE pulls (ticket TEXT PRIMARY KEY REFERENCES tickets(id), player TEXT "
            "NOT NULL REFERENCES players(id), board INTEGER NOT NULL, distance DOUBLE "
            "PRECISION NOT NULL, created BIGINT NOT NULL)");
        db->run("CREATE INDEX pulls_by_board ON pulls (board, player, distance)");
        for (const char* id : {"aa", "bb"}) {
            // Two players who took one name before names were unique.
            db->run(
                "INSERT INTO players (id, token_hash, name, created) VALUES ($1, $2, 'Old "
                "Timer', 1)",
                {id, sha256Hex(std::string("secret-") + id)});
        }
        db->run("INSERT INTO tickets VALUES ('t1', 'aa', 5, 100, 1)");
        db->run("INSERT INTO pulls VALUES ('t1', 'aa', 0, 150.25, 50)");
    }
    EXPECT_EQ(migrate(*openDatabase(where)), newestSchemaVersion());
    std::atomic<std::int64_t> clock{START_CLOCK};
    ServerConfig config;
    config.port = 0;
    config.clock = [&] { return clock.load(); };
    config.log = [](const std::string&) {};
    PullServer server(config, where, std::string(64, 'k'));
    ASSERT_TRUE(server.bind());
    std::thread serving([&] { server.run(); });
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(60, 0);
    for (const char* id : {"aa", "bb"}) {
        const httplib::Headers auth{
            {"Authorization", std::string("Bearer ") + id + ":secret-" + id}};
        const auto r = client.Get("/v1/career", auth);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200) << r->body;
        EXPECT_EQ(
            parseSaveText(json(r->body).get("record").asString())->record.get("Money").asNumber(),
            600);
    }
    const auto top = client.Get("/v1/boards/0");
    ASSERT_TRUE(top);
    EXPECT_EQ(json(top->body).get("top").get(1).get("distance").asNumber(), 150.25);
    server.stop();
    serving.join();
}

}  // namespace
}  // namespace tg::server
