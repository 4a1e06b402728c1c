/*
 * Builds the fixed table of pulling events and decides whether the selected tractor may enter one
 * of them. The constructor fills three classes of nine events through small helpers, each tied to
 * one kind of requirement and leaving empty the name or category that kind does not read. Lookup
 * goes by class name, then by event number, and the entry check sets the event found against the
 * player's record and the tractor catalogue. A check only reads: the cost is not charged here.
 */
#include "data/race_info.h"

#include "data/catalogue.h"
#include "data/player_record.h"

namespace tg {

namespace {

using R = RequirementKind;

// The values are positional and payout comes before cost, so classEvent("150 feet", 50, 25, 150,
// hot) pays 50, costs 25 and has a goal of 150 feet. The class itself is not stored in the event;
// the entry check receives it separately.
RaceLevel classEvent(const char* title, int payout, int cost, int goal, const char* notes) {
    return RaceLevel{payout, cost, goal, title, notes, R::Class, "", "", "Wrong truck type"};
}

RaceLevel tractorEvent(const char* title, int payout, int cost, int goal, const char* notes,
                       const char* tractor, const char* failure) {
    return RaceLevel{payout, cost, goal, title, notes, R::Tractor, tractor, "", failure};
}

RaceLevel anyPartEvent(const char* title, int payout, int cost, int goal, const char* notes,
                       const char* category, const char* failure) {
    return RaceLevel{payout, cost, goal, title, notes, R::AnyPart, "", category, failure};
}

RaceLevel partEvent(const char* title, int payout, int cost, int goal, const char* notes,
                    const char* category, const char* part, const char* failure) {
    // The record holds the required name before the category, the reverse of this helper's
    // parameters. All of them are strings, so a swap would compile and make the check look under
    // the wrong key.
    return RaceLevel{payout, cost, goal, title, notes, R::SpecificPart, part, category, failure};
}

RaceClassTextures buttonTextures(const std::string& stem) {
    const std::string dir = "ui/RaceSelection/";
    // The stem "ClubRaces" gives "ui/RaceSelection/ClubRacesIdle.png", and the pressed picture
    // serves twice.
    return {dir + stem + "Idle.png", dir + stem + "Pressed.png", dir + stem + "Pressed.png"};
}

}  // namespace

RaceInfo::RaceInfo() {
    const char* hot = "Please use a Hot Farm Tractor";
    // The position in the list is the event number: "Cool Air" stands fourth and is event 4.
    // Inserting or reordering events therefore renumbers them for every caller that asks by
    // number.
    classes_.push_back(RaceClassRecord{
        "Hot Farm",
        "raceA",
        buttonTextures("ClubRaces"),
        {
            classEvent("150 feet", 50, 25, 150, hot),
            classEvent("200 feet", 55, 25, 200, hot),
            classEvent("300 feet", 55, 25, 300, hot),
            anyPartEvent("Cool Air", 60, 25, 300, "Please install Intercooler", "Intercooler",
                         "Please install Intercooler"),
            anyPartEvent("Gulp Gulp", 60, 25, 300, "Please install a Fuel Pump", "Pump",
                         "Please install a Fuel Pump"),
            classEvent("350 feet", 65, 30, 350, hot),
            classEvent("Diesel Tech Sled", 70, 30, 350, hot),
            tractorEvent("Bad Oomen", 70, 30, 350, "Please use Bad Oomen", "Bad Oomen",
                         "Please use Bad Oomen"),
            partEvent("Batmowheel Pull", 70, 50, 350, "Please install Batmowheel Turbo", "Single",
                      "BatMoWheel", "Please install Batmowheel Turbo"),
        },
    });

    const char* farm = "Please use a Super Farm Tractor";
    classes_.push_back(RaceClassRecord{
        "Super Farm",
        "raceB",
        buttonTextures("RookieRaces"),
        {
            classEvent("150 feet", 70, 35, 150, farm),
            classEvent("200 feet", 75, 35, 200, farm),
            classEvent("300 feet", 80, 35, 300, farm),
            partEvent("High Swirl Action", 80, 35, 300, "Please install High Swirl Converter",
                      "Converter", "High Swirl", ""),
            tractorEvent("Sand Hill Binder", 85, 50, 300, "Please use Sand Hill Binder",
                         "Sand Hill Binder", ""),
            anyPartEvent("Internally Strong", 85, 50, 300, "Please install Rods", "Rods",
                         "Please install Rods"),
            classEvent("350 feet", 90, 55, 350, farm),
            classEvent("Diesel Tech Sled", 90, 55, 350, farm),
            tractorEvent("Bullseye Power", 95, 55, 350, "Please use Bullseye Power Tractor",
                         "Bullseye Power", "Wrong truck type"),
        },
    });

    const char* stock = "Please use a Super Stock Tractor";
    classes_.push_back(RaceClassRecord{
        "Super Stock",
        "racePro",
        buttonTextures("ProRaces"),
        {
            classEvent("150 feet", 100, 60, 150, stock),
            classEvent("200 feet", 105, 60, 200, stock),
            classEvent("300 feet", 110, 65, 300, stock),
            tractorEvent("New Generation", 125, 75, 300, "Please use New Generation Plus",
                         "New Generation Plus", "Wrong truck type"),
            anyPartEvent("Big Boost", 130, 75, 300, "Please install Triple Turbo", "Triple", ""),
            classEvent("400 feet", 145, 90, 400, stock),
            partEvent("Cool Mist", 150, 90, 400, "Please install Water Injection", "Water",
                      "Water Injection", ""),
            classEvent("Diesel Tech Sled", 175, 100, 400, stock),
            tractorEvent("Stainless Diesel", 175, 100, 400, "Please use Stainless Diesel",
                         "Stainless Diesel", "Wrong truck type"),
        },
    });
}

// Exact, case-sensitive match. The pointer leads into classes_, which nothing changes after
// construction, so it stays good as long as this RaceInfo lives.
const RaceClassRecord* RaceInfo::find(const std::string& raceClass) const {
    for (const RaceClassRecord& c : classes_)
        if (c.raceClass == raceClass) return &c;
    return nullptr;
}

const RaceLevel* RaceInfo::level(const std::string& raceClass, int number) const {
    const RaceClassRecord* c = find(raceClass);
    // The range is tested before the subtraction because number 0 would otherwise become a huge
    // unsigned index. Event 1 reads slot 0 and event 9 reads slot 8.
    if (!c || number < 1 || number > 9) return nullptr;
    return &c->raceLevels[static_cast<std::size_t>(number - 1)];
}

const RaceInfo& raceInfo() {
    // Built on the first call and shared from then on, so pointers taken from it hold for the rest
    // of the run.
    static const RaceInfo instance;
    return instance;
}

// raceClass must be the class the level was taken from, since the level does not carry it and only
// the Class case compares it.
RaceEntryCheck checkRaceEntry(const RaceLevel& level, const std::string& raceClass,
                              const PlayerRecord& record, const Catalogue& items) {
    const Value* car = record.getActiveCarUpgrades();
    if (!car) return {false, NO_CARS_SELECTED};

    bool passes = false;
    switch (level.requirement) {
        case RequirementKind::Class: {
            // The class comes from the catalogue, not from the player's record, so a selected name
            // the catalogue lacks fails here even when the record has an entry for it.
            const TractorItem* tractor = items.tractor(record.selectedCar());
            passes = tractor && tractor->carClass == raceClass;
            break;
        }
        case RequirementKind::Tractor:
            passes = record.selectedCar() == level.requiredName;
            break;
        case RequirementKind::AnyPart: {
            const Value* part = car->find(level.requiredCategory);
            // A missing category, nil and false all fail. Any other value passes, an empty string
            // included, because truthy() rejects nothing else.
            passes = part && part->truthy();
            break;
        }
        case RequirementKind::SpecificPart: {
            // get() yields a nil value for an absent category, so no null test is needed and
            // isString() turns that case into a failure. The name must match exactly: "Batmowheel
            // Pull" needs "BatMoWheel" under "Single".
            const Value& part = car->get(level.requiredCategory);
            passes = part.isString() && part.asString() == level.requiredName;
            break;
        }
    }
    if (passes) return {true, ""};
    // The message may be empty, as for "High Swirl Action", so callers must go by the passed flag
    // and not by the text.
    return {false, level.failureMessage};
}

RaceEntryCheck checkRaceEntry(const std::string& raceClass, int number,
                              const PlayerRecord& record) {
    const RaceLevel* level = raceInfo().level(raceClass, number);
    if (!level) return {false, ""};
    return checkRaceEntry(*level, raceClass, record, catalogue());
}

}  // namespace tg
