#pragma once

// The event catalogue (`RaceInfo`): nine pulling events per tractor class,
// each with its cost, payout, goal and entry check. Immutable: raceInfo().
// A copy of a RaceClassRecord is the deep copy the pull selection keeps.

#include <array>
#include <string>
#include <vector>

namespace tg {

class PlayerRecord;
class Catalogue;

// What an event's entry check asks of the selected tractor.
enum class RequirementKind {
    Class,         // its catalogue class is the event's class
    Tractor,       // it is the named tractor
    AnyPart,       // something is installed in the named category
    SpecificPart,  // the named part is installed in the named category
};

struct RaceLevel {
    int Payout = 0;  // points when the goal is reached
    int Cost = 0;    // points charged on confirming
    int goal = 0;    // feet
    std::string title;
    std::string notes;  // note line of the error dialog
    RequirementKind requirement = RequirementKind::Class;
    std::string requiredName;      // tractor or part name (Tractor, SpecificPart)
    std::string requiredCategory;  // part category (AnyPart, SpecificPart)
    std::string failureMessage;    // may be empty
};

struct RaceClassTextures {
    std::string idle;
    std::string pressed;
    std::string disabled;  // equals pressed; never shown
};

struct RaceClassRecord {
    std::string raceClass;   // `class`, also its key in RaceInfo
    std::string recordName;  // "raceA", "raceB" or "racePro"
    RaceClassTextures textures;
    std::array<RaceLevel, 9> raceLevels;  // events 1..9 are raceLevels[0..8]
};

class RaceInfo {
public:
    RaceInfo();
    // The class record, or nullptr for a name that is not a tractor class
    // (there is no record for quick pulls).
    const RaceClassRecord* find(const std::string& raceClass) const;
    // Event `number` (1..9) of a class, or nullptr.
    const RaceLevel* level(const std::string& raceClass, int number) const;
    // "Hot Farm", "Super Farm", "Super Stock", in that order.
    const std::vector<RaceClassRecord>& classes() const { return classes_; }

private:
    std::vector<RaceClassRecord> classes_;
};

const RaceInfo& raceInfo();

// Outcome of an entry check: either the event may be entered, or the message
// line of the error dialog (title and notes come from the event itself).
struct RaceEntryCheck {
    bool passed = false;
    std::string message;  // "No cars selected", the event's failure message, or ""
};

inline constexpr const char* NO_CARS_SELECTED = "No cars selected";

// The entry check of an event, against the selected tractor of `record`.
// With no tractor record for the selection it fails with "No cars selected"
// before the requirement is looked at.
RaceEntryCheck checkRaceEntry(const RaceLevel& level, const std::string& raceClass,
                              const PlayerRecord& record, const Catalogue& items);
// The same by class name and event number; an unknown event fails with "".
RaceEntryCheck checkRaceEntry(const std::string& raceClass, int number, const PlayerRecord& record);

}  // namespace tg
