/*
 * Checks which events a player's record may enter, what message a refusal carries, and the fixed
 * figures of classes and events. The entry tests build a PlayerRecord, pass it to checkRaceEntry
 * with a class name and an event number, and compare both the passed flag and the message. The
 * last test also holds the event table against the catalogue, so a tractor or part renamed in one
 * place alone shows up here.
 */
#include "data/race_info.h"

#include <gtest/gtest.h>

#include "data/catalogue.h"
#include "data/player_record.h"

namespace tg {
namespace {

// A record owning and selecting `tractor` with the given installed parts.
PlayerRecord withTractor(const std::string& tractor,
                         std::vector<std::pair<std::string, std::string>> parts = {}) {
    PlayerRecord record;
    // The default save must go in before the parts: it is assigned over the whole tractor entry,
    // so in the other order it would wipe them.
    record.cars()[tractor] = defaultVehicleSave();
    for (const auto& [category, part] : parts) record.cars()[tractor][category] = part;
    record.setSelectedCar(tractor);
    return record;
}

// Having no usable tractor outranks every other reason for refusal, so all events must give the
// same text, whatever they ask for.
TEST(RaceInfo, NoTractorSelectedRefusesEveryEventFirst) {
    PlayerRecord none;
    PlayerRecord unowned;
    unowned.setSelectedCar("Red Eye");  // selected but no tractor record
    for (const RaceClassRecord& c : raceInfo().classes()) {
        for (int n = 1; n <= 9; ++n) {
            for (const PlayerRecord* r : {&none, &unowned}) {
                RaceEntryCheck check = checkRaceEntry(c.raceClass, n, *r);
                EXPECT_FALSE(check.passed);
                EXPECT_EQ(check.message, "No cars selected") << c.raceClass << " " << n;
            }
        }
    }
}

// A filled category is not always enough: Hot Farm 9 accepts BatMoWheel under Single but refuses
// Single Cast Turbo in the same category.
TEST(RaceInfo, EntryChecks) {
    const struct {
        const char* raceClass;
        int number;
        const char* tractor;
        std::vector<std::pair<std::string, std::string>> parts;
        // Held apart from the message because an empty message does not mean entry is allowed:
        // Super Farm 4 with a Lockup Converter is refused without any text.
        bool passes;
        const char* message;
    } cases[] = {
        {"Hot Farm", 1, "Big Yeller", {}, true, ""},
        {"Hot Farm", 1, "Buck Wild", {}, false, "Wrong truck type"},
        {"Super Stock", 6, "Buck Wild", {}, true, ""},
        {"Super Farm", 7, "Red Eye", {}, false, "Wrong truck type"},
        // Part and tractor events ignore the class.
        {"Hot Farm", 4, "Buck Wild", {{"Intercooler", "Air-to-Air Intercooler"}}, true, ""},
        {"Hot Farm", 4, "Red Eye", {}, false, "Please install Intercooler"},
        {"Hot Farm", 5, "Red Eye", {{"Pump", "Single Pump"}}, true, ""},
        {"Hot Farm", 5, "Red Eye", {}, false, "Please install a Fuel Pump"},
        {"Hot Farm", 8, "Bad Oomen", {}, true, ""},
        {"Hot Farm", 8, "Red Eye", {}, false, "Please use Bad Oomen"},
        {"Hot Farm", 9, "Red Eye", {{"Single", "BatMoWheel"}}, true, ""},
        {"Hot Farm",
         9,
         "Red Eye",
         {{"Single", "Single Cast Turbo"}},
         false,
         "Please install Batmowheel Turbo"},
        {"Super Farm", 4, "Big Yeller", {{"Converter", "High Swirl"}}, true, ""},
        {"Super Farm", 4, "Fancy Pants", {{"Converter", "Lockup Converter"}}, false, ""},
        {"Super Farm", 5, "Fancy Pants", {}, false, ""},
        {"Super Farm", 6, "Big Yeller", {{"Rods", "Forged Rods"}}, true, ""},
        {"Super Farm", 6, "Fancy Pants", {}, false, "Please install Rods"},
        {"Super Farm", 9, "Bullseye Power", {}, true, ""},
        {"Super Farm", 9, "Sand Hill Binder", {}, false, "Wrong truck type"},
        {"Super Stock", 4, "New Generation Plus", {}, true, ""},
        {"Super Stock", 5, "Red Eye", {{"Triple", "Triple Cast Turbos"}}, true, ""},
        {"Super Stock", 5, "Buck Wild", {}, false, ""},
        {"Super Stock", 7, "Buck Wild", {{"Water", "Water Mist Kit"}}, false, ""},
        {"Super Stock", 7, "Buck Wild", {{"Water", "Water Injection"}}, true, ""},
        {"Super Stock", 9, "Stainless Diesel", {}, true, ""},
        {"Super Stock", 9, "Buck Wild", {}, false, "Wrong truck type"},
    };
    for (const auto& c : cases) {
        // All rows share the same two checks, so a failure needs the row's class, number and
        // tractor to be traceable.
        SCOPED_TRACE(std::string(c.raceClass) + " " + std::to_string(c.number) + " " + c.tractor);
        RaceEntryCheck check =
            checkRaceEntry(c.raceClass, c.number, withTractor(c.tractor, c.parts));
        EXPECT_EQ(check.passed, c.passes);
        EXPECT_EQ(check.message, c.message);
    }
}

TEST(RaceInfo, RefusedSandHillBinderShowsTitleNoteAndEmptyMessage) {
    const RaceLevel* level = raceInfo().level("Super Farm", 5);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->title, "Sand Hill Binder");
    EXPECT_EQ(level->notes, "Please use Sand Hill Binder");
    // The message stays empty although the event's notes hold a fitting text, so a caller cannot
    // take the message for a copy of the notes.
    EXPECT_EQ(checkRaceEntry("Super Farm", 5, withTractor("Red Eye")).message, "");
}

TEST(RaceInfo, ClassesAndEventFigures) {
    ASSERT_EQ(raceInfo().classes().size(), 3u);
    EXPECT_EQ(raceInfo().find("Quick"), nullptr);
    const RaceClassRecord* pro = raceInfo().find("Super Stock");
    ASSERT_NE(pro, nullptr);
    EXPECT_EQ(pro->recordName, "racePro");
    EXPECT_EQ(pro->textures.idle, "ui/RaceSelection/ProRacesIdle.png");
    EXPECT_EQ(pro->textures.disabled, pro->textures.pressed);
    // Events are numbered from 1 but stored from 0, so index 8 is event 9. level() takes the
    // number and gives null for 0 and 10.
    const RaceLevel& last = pro->raceLevels[8];
    EXPECT_EQ(last.Payout, 175);
    EXPECT_EQ(last.Cost, 100);
    EXPECT_EQ(last.goal, 400);
    EXPECT_EQ(raceInfo().level("Hot Farm", 0), nullptr);
    EXPECT_EQ(raceInfo().level("Hot Farm", 10), nullptr);

    // Every tractor and part an event names exists in the catalogue.
    for (const RaceClassRecord& c : raceInfo().classes()) {
        EXPECT_TRUE(isTractorClass(c.raceClass));
        for (const RaceLevel& level : c.raceLevels) {
            SCOPED_TRACE(level.title);
            // The requirement kind decides which fields are looked up: requiredName alone for a
            // tractor, requiredCategory alone for any part, and both for a specific part.
            if (level.requirement == RequirementKind::Tractor) {
                EXPECT_NE(catalogue().tractor(level.requiredName), nullptr);
            }
            if (level.requirement == RequirementKind::AnyPart) {
                EXPECT_FALSE(catalogue().itemNames(level.requiredCategory).empty());
            }
            if (level.requirement == RequirementKind::SpecificPart) {
                EXPECT_NE(catalogue().findPart(level.requiredCategory, level.requiredName),
                          nullptr);
            }
        }
    }
}

}  // namespace
}  // namespace tg
