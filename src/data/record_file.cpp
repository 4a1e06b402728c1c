// The player record's file: where the save stands, its load with the step
// back and the copies of what could not be read, and the save itself.

#include <string>

#include "data/kept_file.h"
#include "data/player_record.h"
#include "platform/platform.h"

namespace tg {

std::string PlayerRecord::savePath(const Platform& platform) const {
    return platform.storage().storageDirectory() + platform.storage().pathSeparator() +
           SAVE_FILE_NAME;
}

std::string PlayerRecord::oldSavePath(const Platform& platform) const {
    return platform.storage().oldStorageDirectory() + platform.storage().pathSeparator() +
           SAVE_FILE_NAME;
}

std::string PlayerRecord::previousSavePath(const Platform& platform) const {
    return savePath(platform) + PREVIOUS_SAVE_SUFFIX;
}

void PlayerRecord::adopt(ParsedSave parsed) {
    root = std::move(parsed.record);
    fillMissingDefaults();
    trimCustomGears();
    fullBins = !parsed.trailer;
    if (parsed.trailer) addCarPartsBin(selectedCar());
}

namespace {

// A file of the save's name that the reader does not take is damaged.
void lookAt(Platform& platform, KeptFile& file) {
    const StoredFile read = file.read(platform);
    if (read.state == StoredFile::State::Read && !parseSaveText(read.contents)) {
        platform.host().log(
            "The " + file.what() + " " + file.path() +
            " is not a save the game can read; it is kept aside before it is replaced");
        file.damaged();
    }
}

}  // namespace

KeptFile& PlayerRecord::saveFile(const Platform& platform) {
    if (!saveFile_) saveFile_.emplace(savePath(platform), MAX_SAVE_BYTES, "save file");
    return *saveFile_;
}

KeptFile& PlayerRecord::previousFile(const Platform& platform) {
    if (!previous_) previous_.emplace(previousSavePath(platform), MAX_SAVE_BYTES, "previous save");
    return *previous_;
}

void PlayerRecord::load(Platform& platform) {
    const std::string path = savePath(platform);
    const std::string oldPath = oldSavePath(platform);
    saveFile_.reset();
    previous_.reset();
    savesRefused_.clear();
    saveFailure_.clear();
    loadNotice_.clear();
    KeptFile& save = saveFile(platform);

    bool atSavePath = true;
    StoredFile file = save.read(platform, true);
    if (file.state == StoredFile::State::Missing) {
        // A save that went missing may have its step back beside it, which
        // is newer than anything at the old location.
        StoredFile previous = previousFile(platform).read(platform, true);
        if (previous.state != StoredFile::State::Missing) {
            loadInPlaceOfMissingSave(platform, std::move(previous));
            return;
        }
        if (!platform.storage().oldStorageDirectory().empty()) {
            atSavePath = false;
            file = platform.storage().readStoredFile(oldPath, MAX_SAVE_BYTES);
        }
    }
    if (file.state == StoredFile::State::Missing) {
        resetToDefaults();
        return;
    }
    const std::string& from = atSavePath ? path : oldPath;
    platform.host().log(atSavePath ? "loading from: " + path
                                   : "loading from old savegame dir: " + oldPath);

    std::optional<ParsedSave> parsed;
    if (file.state == StoredFile::State::Read) parsed = parseSaveText(file.contents);
    if (parsed) {
        adopt(std::move(*parsed));
        return;
    }

    platform.host().log("Something went wrong loading the savegame.  resetting");
    resetToDefaults();
    switch (file.state) {
        case StoredFile::State::Read:
            // The next save would replace it: the player's progress is kept
            // aside first (a copy; the load itself never changes the file).
            if (atSavePath) {
                save.damaged();
                save.keepAside(platform);
            }
            break;
        case StoredFile::State::TooBig:
            // Not a save the reader would take, and too big to copy: it is
            // moved aside whole instead, not a byte of it read.
            platform.host().log("The save file " + from + " was not read: " + file.why);
            if (atSavePath && !save.keepAside(platform))
                savesRefused_ = "the save file could not be moved out of the way";
            break;
        case StoredFile::State::Failed:
        case StoredFile::State::Missing:
            // It may hold the player's progress behind a passing fault (a
            // disk, a network home, an owner or mode to put right): saving
            // over it would destroy what could not be read.
            platform.host().log(
                "The save file " + from + " could not be read (" + file.why +
                "); it is left untouched, and nothing is saved until the game starts "
                "again and can read it");
            savesRefused_ = "the save file could not be read (" + file.why + ")";
            break;
    }
    const bool restored = atSavePath && restorePrevious(platform);
    if (!savesRefused_.empty()) {
        loadNotice_ = "Tillgrove cannot use its save file: " + savesRefused_ +
                      ". It is left as it is, and progress is not being kept until the game "
                      "starts again and can read it.";
        if (restored) loadNotice_ += " The game before the last save is shown meanwhile.";
    } else if (restored) {
        loadNotice_ =
            "The save file could not be used, so the game before the last save was restored. "
            "The damaged file is kept beside it.";
    } else if (atSavePath) {
        loadNotice_ =
            "The save file could not be used, so a new game was started. The damaged file is "
            "kept beside it.";
    } else {
        loadNotice_ =
            "The save file at the old location could not be used, so a new game was started. "
            "It is left where it is.";
    }
}

void PlayerRecord::loadInPlaceOfMissingSave(Platform& platform, StoredFile previous) {
    const std::string path = savePath(platform);
    KeptFile& file = previousFile(platform);
    std::optional<ParsedSave> parsed;
    if (previous.state == StoredFile::State::Read) parsed = parseSaveText(previous.contents);
    if (parsed) {
        adopt(std::move(*parsed));
        platform.host().log("The save file " + path + " is missing; restored the game from the " +
                            "previous save " + file.path());
        loadNotice_ = "The save file was missing, so the game before the last save was restored.";
        return;
    }
    resetToDefaults();
    const std::string why =
        previous.state == StoredFile::State::Read ? std::string("it is damaged") : previous.why;
    platform.host().log("The save file " + path + " is missing, and the previous save " +
                        file.path() + " cannot be used either (" + why + ")");
    refuseOrKeepAside(platform, previous);
    if (!savesRefused_.empty()) {
        loadNotice_ = "Tillgrove cannot use its save file: " + savesRefused_ +
                      ". It is left as it is, and progress is not being kept until the game "
                      "starts again and can read it.";
    } else {
        loadNotice_ =
            "The save file was missing and the one before it could not be used, so a new game "
            "was started. The damaged file is kept beside it.";
    }
}

void PlayerRecord::refuseOrKeepAside(Platform& platform, const StoredFile& previous) {
    KeptFile& file = previousFile(platform);
    if (previous.state == StoredFile::State::Failed) {
        // Maybe the only copy of the player's progress, behind a fault that
        // may pass: left as it is, and nothing is saved until it reads.
        platform.host().log("The previous save " + file.path() +
                            " is left untouched, and nothing is " +
                            "saved until the game starts again and can read it");
        savesRefused_ = "the save before the last one could not be read (" + previous.why + ")";
        return;
    }
    if (previous.state == StoredFile::State::Read) file.damaged();
    // Kept now, while nothing else is running, so that what the player is
    // told holds: nothing is written over it later.
    if (savesRefused_.empty() && !file.keepAside(platform))
        savesRefused_ = "the previous save could not be moved out of the way";
}

bool PlayerRecord::restorePrevious(Platform& platform) {
    KeptFile& file = previousFile(platform);
    StoredFile previous = file.read(platform, true);
    if (previous.state == StoredFile::State::Missing) return false;
    std::optional<ParsedSave> parsed;
    if (previous.state == StoredFile::State::Read) parsed = parseSaveText(previous.contents);
    if (!parsed) {
        platform.host().log("The previous save " + file.path() + " cannot be used either" +
                            (previous.why.empty() ? std::string() : " (" + previous.why + ")") +
                            "; starting from a new game");
        refuseOrKeepAside(platform, previous);
        return false;
    }
    adopt(std::move(*parsed));
    platform.host().log("Restored the game from the previous save " + file.path());
    return true;
}

std::string PlayerRecord::storageNotice() const {
    if (!savesRefused_.empty()) return "Progress is not being kept: " + savesRefused_ + ".";
    if (!saveFailure_.empty()) return "The game could not be saved: " + saveFailure_ + ".";
    return "";
}

namespace {

// The device's own choices, which stay when another record takes its place.
inline constexpr const char* DEVICE_SETTINGS[] = {"soundEnabled", "musicEnabled", "showFPS",
                                                  "flippedGauges"};

}  // namespace

bool PlayerRecord::replaceWith(Platform& platform, Value record, std::string* keptAs) {
    const std::optional<std::string> free =
        freeAsideName(platform, savePath(platform) + REPLACED_SAVE_SUFFIX);
    if (!free) return false;
    std::string error;
    if (!platform.storage().writeFileAtomically(*free, saveText(), &error)) {
        platform.host().log("Could not keep the record on show as " + *free + ": " + error +
                            "; it is not replaced");
        return false;
    }
    platform.host().log("Kept the record on show as " + *free);
    if (keptAs != nullptr) *keptAs = *free;
    if (!record.isTable()) record = defaultRecord();
    for (const char* key : DEVICE_SETTINGS) {
        if (const Value* mine = root.find(key)) record.set(key, *mine);
    }
    root = std::move(record);
    fillMissingDefaults();
    trimCustomGears();
    fullBins = false;
    addCarPartsBin(selectedCar());
    return true;
}

std::string PlayerRecord::saveText() const {
    return serializeRecord(root).text + std::string(SAVE_TRAILER);
}

bool PlayerRecord::save(Platform& platform) {
    const std::string path = savePath(platform);
    if (!savesRefused_.empty()) {
        platform.host().log("Not saving: " + savesRefused_ + ", and " + path + " is left as it is");
        return false;
    }
    // Another copy that took the storage directory over keeps the save now.
    const std::string takenOver = platform.storage().storageTakenOver();
    if (!takenOver.empty()) {
        savesRefused_ = takenOver;
        platform.host().log("Not saving: " + savesRefused_ + ", and " + path + " is left as it is");
        return false;
    }
    KeptFile& save = saveFile(platform);
    if (save.unknown()) {
        lookAt(platform, save);
    } else if (save.understood() || save.absent()) {
        // Only another copy of the game (one the lock did not keep out: a
        // second mount, a lock file deleted while both ran) changes the save
        // under this one. Its progress is not written over.
        const bool changed =
            save.understood() ? save.changedOnDisk(platform) : platform.storage().fileExists(path);
        if (changed) {
            savesRefused_ = "the save file was changed by another copy of Tillgrove";
            platform.host().log(
                "Not saving: " + path +
                " is not the file this game read or wrote last; another copy of the "
                "game has saved meanwhile, and its save is left as it is");
            platform.host().messageBox("Notice", SAVE_CHANGED_TEXT);
            return false;
        }
    }
    if (save.holdsUnusable() && !save.keepAside(platform)) {
        platform.host().log("Not saving: the unreadable save file could not be kept aside first");
        saveFailure_ = "the unreadable save file could not be kept aside";
        return false;
    }
    SerializedRecord serialized = serializeRecord(root);
    for (const std::string& problem : serialized.problems) platform.host().log(problem);
    serialized.text += SAVE_TRAILER;
    if (serialized.text.size() > MAX_SAVE_BYTES) {
        platform.host().log(
            "Not saving: the record has grown to " + std::to_string(serialized.text.size()) +
            " bytes, more than a save file may hold; " + path + " is left as it was");
        saveFailure_ = "the record has grown too big for a save file";
        return false;
    }
    std::string error;
    // One step back stays on disk: a save damaged later costs one step of
    // progress, not all of it. A save that changes nothing keeps the step.
    // What stands there now is replaced only once it is known to be a save
    // the game read (or wrote) itself; anything else is kept aside first.
    if (save.understood() && *save.understood() != serialized.text) {
        KeptFile& previous = previousFile(platform);
        if (previous.unknown()) lookAt(platform, previous);
        if (!previous.write(platform, *save.understood(), &error))
            platform.host().log("Could not keep the previous save as " + previous.path() + ": " +
                                error);
    }
    error.clear();
    if (!save.write(platform, serialized.text, &error)) {
        if (error.empty()) error = "unknown error";
        platform.host().log("Could not save the game to " + path + ": " + error);
        // The player needs the reason, not the scratch file's name.
        const std::size_t colon = error.rfind(": ");
        saveFailure_ = colon == std::string::npos ? error : error.substr(colon + 2);
        return false;
    }
    saveFailure_.clear();
    return true;
}

}  // namespace tg
