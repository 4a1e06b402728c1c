#pragma once

// The player record (`carinventory`, alias `SavedGame`): all player state in
// one value tree, loaded once at start and written whole by save().
// Typed accessors give the rest of the game a safe view; `root` stays public
// so screens can change the record in place as the game's rules say.

#include <optional>
#include <string>
#include <utility>

#include "data/value.h"

namespace tg {

class Platform;

class PlayerRecord {
public:
    PlayerRecord();  // the default record

    // Loads from the save file (or the old location), falling back to the
    // default record. An unreadable file is moved aside first, never lost.
    void load(Platform& platform);
    // `saveGame`: replaces the save file atomically. A failed write is logged
    // and leaves the record in memory unchanged.
    void save(Platform& platform) const;
    void resetToDefaults();
    std::string savePath(const Platform& platform) const;

    Value root;

    // --- typed accessors ----------------------------------------------------
    double money() const;
    void setMoney(double points);
    void addMoney(double points);
    std::string selectedCar() const;
    void setSelectedCar(const std::string& name);
    bool ownsCar(const std::string& name) const;

    Value& cars();                                 // `Cars`
    Value* carRecord(const std::string& name);     // `Cars[name]` or nullptr
    Value* partsBin(const std::string& name);      // `Parts[name]` or nullptr
    Value* getActiveCarUpgrades();                 // selected tractor's record
    Value* getActiveCarServiceItems();             // its `serviceItems`
    Value* resultRecord(const std::string& raceClass, int number);  // 1..9

    // Settings; absent keys read as the given fallback.
    bool flag(const std::string& key, bool fallback = false) const;
    void setFlag(const std::string& key, bool value);

    // Parts bins and built-in parts.
    void addCarPartsBin(const std::string& name);
    void addBuiltins();

    // True when the last load came from a file with the save trailer (or the
    // record was built from defaults in this run): addCarPartsBin then fills
    // a new bin with one empty set per catalogue category.
    bool fullBins = true;
};

// The (item name, level) pair of a one-entry service category map.
std::optional<std::pair<std::string, double>> fetchServiceItemKeysAndVals(const Value& map);

}  // namespace tg
