#pragma once

// The player record (`carinventory`, alias `SavedGame`): all player state in
// one value tree, loaded once at start and written whole by save().
// Typed accessors give the rest of the game a safe view; `root` stays public
// so screens can change the record in place as the game's rules say.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/game_context.h"
#include "data/kept_file.h"
#include "data/save_text.h"
#include "data/value.h"

namespace tg {

class Platform;
struct TractorItem;

inline constexpr const char* SAVE_FILE_NAME = "savegame.data";
// Beside the save: the file as it stood before the last save that changed it.
inline constexpr const char* PREVIOUS_SAVE_SUFFIX = ".previous";
// Beside the save: a record another one took the place of (".1", ".2", ...).
inline constexpr const char* REPLACED_SAVE_SUFFIX = ".replaced";
inline constexpr const char* RACE_STATUS_COMPLELTE = "complete";
inline constexpr const char* RACE_STATUS_INCOMPLELTE = "incomplete";

// The save writes numbers with 14 significant digits: every whole balance up
// to this one reads back exactly, and a balance is never raised past it.
inline constexpr double MAX_MONEY = 99999999999999;

// Said once when the save on disk is no longer the one this game last read
// or wrote: another copy of the game has saved meanwhile.
inline constexpr const char* SAVE_CHANGED_TEXT =
    "The save file was changed by another copy of Tillgrove while this one was running. This "
    "copy no longer saves, so that it cannot write over that progress.";

class PlayerRecord {
public:
    PlayerRecord();  // the default record

    // Loads from the save file (or the old location), falling back to the
    // previous generation and then to the default record. A file that reads
    // but cannot be parsed is copied aside first, never lost; one that cannot
    // be read at all is left untouched and every save of the run is refused.
    void load(Platform& platform);
    // `saveGame`: keeps the file on disk as the previous generation, then
    // replaces the save file atomically. A failed write is logged and leaves
    // the record in memory unchanged. True when the file was written.
    bool save(Platform& platform);
    // Why the last save failed; empty once one works.
    const std::string& saveFailure() const { return saveFailure_; }
    // What the player is told once at start about the load; empty when all went well.
    const std::string& loadNotice() const { return loadNotice_; }
    // The line the game shows for as long as progress is not being kept.
    std::string storageNotice() const;
    std::string previousSavePath(const Platform& platform) const;
    // The whole file text a save would write now (record line and trailer).
    std::string saveText() const;
    void resetToDefaults();
    // Takes `record` (a career kept elsewhere) in place of this one, which
    // is first written beside the save (REPLACED_SAVE_SUFFIX, `keptAs` says
    // where); the device's own settings stay. False, with nothing changed,
    // when that copy cannot be written. The caller saves.
    bool replaceWith(Platform& platform, Value record, std::string* keptAs = nullptr);
    std::string savePath(const Platform& platform) const;
    std::string oldSavePath(const Platform& platform) const;

    // The default record, exactly: SelectedCar, Cars, Parts (a full bin under
    // ""), Money 600, RaceClasses, RaceCompleted.
    static Value defaultRecord();

    Value root;

    // --- typed accessors ----------------------------------------------------
    double money() const;
    void setMoney(double points);
    // Adds `points` unless the balance would pass MAX_MONEY (or stop being a
    // number), which changes nothing and says false.
    bool addMoney(double points);
    // Takes `points` from the balance when it holds them, and otherwise
    // changes nothing and says false. Every charge goes through here at the
    // moment it is taken, so nothing on show, however stale, can charge the
    // balance below zero.
    bool spend(double points);
    std::string selectedCar() const;
    void setSelectedCar(const std::string& name);
    bool ownsCar(const std::string& name) const;
    bool tractorSelected() const { return !selectedCar().empty(); }

    Value& cars();                              // `Cars`
    Value* carRecord(const std::string& name);  // `Cars[name]` or nullptr
    const Value* carRecord(const std::string& name) const;
    Value* partsBin(const std::string& name);  // `Parts[name]` or nullptr
    const Value* partsBin(const std::string& name) const;
    Value* getActiveCarUpgrades();  // selected tractor's record
    const Value* getActiveCarUpgrades() const;
    Value* getActiveCarServiceItems();  // its `serviceItems`
    const Value* getActiveCarServiceItems() const;
    // Catalogue record of the selected tractor; nullptr while none is selected.
    const TractorItem* getActiveCar() const;
    // `RaceCompleted[raceClass][number]`, number 1..9; created when missing.
    Value* resultRecord(const std::string& raceClass, int number);
    const Value* resultRecord(const std::string& raceClass, int number) const;

    // Name of the part installed in `category` on tractor `car` ("" when none).
    std::string installedPart(const std::string& car, const std::string& category) const;
    // Whether `part` stands in the bin of `car` under `category`.
    bool inBin(const std::string& car, const std::string& category, const std::string& part) const;

    // Settings; absent keys read as the given fallback.
    bool flag(const std::string& key, bool fallback = false) const;
    void setFlag(const std::string& key, bool value);

    // Parts bins and built-in parts.
    void addCarPartsBin(const std::string& name);
    void addBuiltins();

    // True when the record was built from defaults in this run or loaded from
    // a file without the save trailer: addCarPartsBin then fills a new bin
    // with one empty set per catalogue category. After a load from a file
    // with the trailer a new bin starts empty, as that trailer defines it.
    bool fullBins = true;

private:
    void fillMissingDefaults();
    // Gear ratios beyond the tractor's gears are dropped.
    void trimCustomGears();
    void adopt(ParsedSave parsed);
    KeptFile& saveFile(const Platform& platform);
    KeptFile& previousFile(const Platform& platform);
    bool restorePrevious(Platform& platform);
    void loadInPlaceOfMissingSave(Platform& platform, StoredFile previous);
    // A previous save that cannot be used: left alone with saves refused
    // when it could not be read at all, kept aside otherwise.
    void refuseOrKeepAside(Platform& platform, const StoredFile& previous);

    // The save and its step back as this run knows them: what each holds
    // on disk, and whether it may be replaced.
    std::optional<KeptFile> saveFile_;
    std::optional<KeptFile> previous_;
    std::string savesRefused_;
    std::string saveFailure_;
    std::string loadNotice_;
};

// `saveGame`: the run's record written to its platform's storage. True when
// the file was written; the controller hears of every write that worked.
inline bool saveGame(const GameContext& ctx) {
    if (!ctx.record.save(ctx.platform)) return false;
    ctx.controller.recordSaved();
    return true;
}

// The (item name, level) pair of a one-entry service category map.
std::optional<std::pair<std::string, double>> fetchServiceItemKeysAndVals(const Value& map);

}  // namespace tg
