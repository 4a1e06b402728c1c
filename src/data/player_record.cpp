#include "data/player_record.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "base/number_text.h"
#include "data/catalogue.h"
#include "data/kept_file.h"
#include "platform/platform.h"

namespace tg {

const std::string_view SAVE_TRAILER =
    "\nfunction addCarPartsBin(carname)\n"
    "\tif not carinventory.Parts[carname] then\n"
    "\t\tcarinventory.Parts[carname] = {}\n"
    "\tend\n"
    "end\n"
    "\n"
    "addCarPartsBin(carinventory.SelectedCar)";

// --- writer -------------------------------------------------------------------------

namespace {

void appendRecordNumber(std::string& out, double n) {
    // Whole numbers below 1e14 print the same with %.14g and as integers;
    // the integer path is much cheaper (-0 keeps its sign through printf).
    if (n == std::floor(n) && std::fabs(n) < 1e14 && !(n == 0 && std::signbit(n))) {
        out += std::to_string(static_cast<long long>(n));
        return;
    }
    appendNumber(out, "%.14g", n);
}

// Appends straight into one string; the path of an entry is only spelled
// out when something has to be reported about it.
class Writer {
public:
    explicit Writer(SerializedRecord& out) : out_(out), text_(out.text) {}

    // The value with its trailing comma, after its name has been written;
    // false (and the name taken back) when nothing can be written.
    bool value(const Value& v, std::size_t nameStart) {
        switch (v.type()) {
            case Value::Type::Nil:
                text_.resize(nameStart);
                return false;
            case Value::Type::Number: {
                double n = v.asNumber();
                if (!std::isfinite(n)) {
                    // inf or nan would make the file unreadable next time.
                    problem("is not a finite number (" + formatNumber(n) + "); writing 0");
                    n = 0;
                }
                text_ += '=';
                appendRecordNumber(text_, n);
                text_ += ',';
                return true;
            }
            case Value::Type::Bool:
                text_ += v.asBool() ? "=true," : "=false,";
                return true;
            case Value::Type::String:
                if (v.asString().find('"') != std::string::npos) {
                    problem("holds a double quote and cannot be written; left out");
                    text_.resize(nameStart);
                    return false;
                }
                text_ += "=\"";
                text_ += v.asString();
                text_ += "\",";
                return true;
            case Value::Type::Table: {
                // The reader refuses deeper tables: never write one.
                if (path_.size() >= static_cast<std::size_t>(MAX_SAVE_DEPTH)) {
                    problem("is nested too deeply to be read back; left out");
                    text_.resize(nameStart);
                    return false;
                }
                text_ += "={";
                const std::size_t open = text_.size();
                // Number keys keep 14 digits: two that differ only beyond
                // them would be one key when read back.
                std::unordered_set<std::string> numberKeys;
                for (const TableEntry& e : v.entries()) {
                    path_.push_back(&e.key);
                    const std::size_t entryStart = text_.size();
                    if (e.key.isNumber) {
                        std::string keyText;
                        if (!std::isfinite(e.key.number)) {
                            problem("has a key that is not a finite number; left out");
                        } else if (appendRecordNumber(keyText, e.key.number);
                                   !numberKeys.insert(keyText).second) {
                            problem("has a key that reads back as an earlier one; left out");
                        } else {
                            text_ += '[';
                            text_ += keyText;
                            text_ += ']';
                            value(e.value, entryStart);
                        }
                    } else if (e.key.text.find("']") == std::string::npos) {
                        text_ += "['";
                        text_ += e.key.text;
                        text_ += "']";
                        value(e.value, entryStart);
                    } else {
                        problem("has a key that cannot be written; left out");
                    }
                    path_.pop_back();
                }
                if (text_.size() > open) text_.pop_back();  // the last entry's comma
                text_ += "},";
                return true;
            }
        }
        return false;
    }

private:
    void problem(const std::string& what) {
        std::string where = "carinventory";
        for (const Key* k : path_)
            where += "[" + (k->isNumber ? formatNumber(k->number) : "'" + k->text + "'") + "]";
        out_.problems.push_back("Save: " + where + " " + what);
    }

    SerializedRecord& out_;
    std::string& text_;
    std::vector<const Key*> path_;
};

}  // namespace

SerializedRecord serializeRecord(const Value& record) {
    SerializedRecord out;
    out.text.reserve(64 * 1024);
    out.text.append("carinventory");
    if (record.isTable())
        Writer(out).value(record, 0);
    else
        Writer(out).value(Value::table(), 0);
    out.text.pop_back();  // the record's own comma
    return out;
}

// --- reader -------------------------------------------------------------------------

namespace {

class Reader {
public:
    explicit Reader(std::string_view text) : s_(text) {}

    std::optional<ParsedSave> parse() {
        // An editor on another system may have put a byte order mark in front.
        take("\xEF\xBB\xBF");
        skipBlanks();
        if (!take("carinventory")) return std::nullopt;
        skipBlanks();
        if (!take("=")) return std::nullopt;
        skipBlanks();
        ParsedSave result;
        if (!table(result.record, 1)) return std::nullopt;
        skipBlanks();
        if (pos_ == s_.size()) return result;
        // The trailer's leading line break has been skipped as a blank.
        if (!takeLines(SAVE_TRAILER.substr(1))) return std::nullopt;
        skipBlanks();
        if (pos_ != s_.size()) return std::nullopt;
        result.trailer = true;
        return result;
    }

private:
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    void skipBlanks() {
        while (pos_ < s_.size() && isBlank(s_[pos_])) ++pos_;
    }
    bool take(std::string_view word) {
        if (s_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }
    // `lines` exactly, except that each line break may also be CR LF, as a
    // file copied through another system comes back.
    bool takeLines(std::string_view lines) {
        std::size_t p = pos_;
        for (char c : lines) {
            if (c == '\n' && p < s_.size() && s_[p] == '\r') ++p;
            if (p >= s_.size() || s_[p] != c) return false;
            ++p;
        }
        pos_ = p;
        return true;
    }
    bool peek(char c) const { return pos_ < s_.size() && s_[pos_] == c; }

    bool table(Value& out, int depth) {
        if (depth > MAX_SAVE_DEPTH) return false;
        if (!take("{")) return false;
        out = Value::table();
        std::vector<TableEntry>& entries = out.entries();
        // Repeated keys are looked up through an index once a table is big,
        // so a long table costs linear time, not quadratic.
        std::unordered_map<std::string, std::size_t> index;
        skipBlanks();
        if (take("}")) return true;
        for (;;) {
            Key key;
            if (!readKey(key)) return false;
            skipBlanks();
            if (!take("=")) return false;
            skipBlanks();
            Value v;
            if (!value(v, depth)) return false;
            Value* repeated = nullptr;
            if (entries.size() < INDEX_FROM) {
                repeated = out.find(key);
            } else {
                if (index.empty())
                    for (std::size_t i = 0; i < entries.size(); ++i)
                        index.emplace(keyId(entries[i].key), i);
                auto [it, added] = index.emplace(keyId(key), entries.size());
                if (!added) repeated = &entries[it->second].value;
            }
            if (repeated) {
                *repeated = std::move(v);  // a repeated key: the last one wins
            } else {
                entries.push_back(TableEntry{std::move(key), std::move(v)});
            }
            skipBlanks();
            if (take("}")) return true;
            if (!take(",")) return false;
            skipBlanks();
        }
    }

    static constexpr std::size_t INDEX_FROM = 16;

    // One text per distinct key: number keys by value (0 and -0 are one key).
    static std::string keyId(const Key& key) {
        if (!key.isNumber) return "s" + key.text;
        double n = key.number == 0 ? 0.0 : key.number;
        char bytes[sizeof n];
        std::memcpy(bytes, &n, sizeof n);
        return "n" + std::string(bytes, sizeof n);
    }

    bool readKey(Key& key) {
        if (take("['")) {
            std::size_t end = s_.find("']", pos_);
            if (end == std::string_view::npos) return false;
            key = Key(std::string(s_.substr(pos_, end - pos_)));
            pos_ = end + 2;
            return true;
        }
        if (!take("[")) return false;
        skipBlanks();
        double n = 0;
        if (!number(n)) return false;
        skipBlanks();
        if (!take("]")) return false;
        key = Key(n);
        return true;
    }

    bool value(Value& out, int depth) {
        if (peek('{')) return table(out, depth + 1);
        if (peek('"')) {
            std::size_t end = s_.find('"', pos_ + 1);
            if (end == std::string_view::npos) return false;
            out = Value(std::string(s_.substr(pos_ + 1, end - pos_ - 1)));
            pos_ = end + 1;
            return true;
        }
        if (take("true")) {
            out = Value(true);
            return true;
        }
        if (take("false")) {
            out = Value(false);
            return true;
        }
        double n = 0;
        if (!number(n)) return false;
        out = Value(n);
        return true;
    }

    // Optional minus, digits, optional fraction, optional exponent; finite only.
    bool number(double& out) {
        const std::size_t start = pos_;
        std::size_t p = pos_;
        if (p < s_.size() && s_[p] == '-') ++p;
        const std::size_t digitsStart = p;
        while (p < s_.size() && isDigit(s_[p])) ++p;
        if (p == digitsStart) return false;
        if (p < s_.size() && s_[p] == '.') {
            ++p;
            while (p < s_.size() && isDigit(s_[p])) ++p;
        }
        if (p < s_.size() && (s_[p] == 'e' || s_[p] == 'E')) {
            std::size_t q = p + 1;
            if (q < s_.size() && (s_[q] == '+' || s_[q] == '-')) ++q;
            const std::size_t expStart = q;
            while (q < s_.size() && isDigit(s_[q])) ++q;
            if (q == expStart) return false;
            p = q;
        }
        const std::string token(s_.substr(start, p - start));
        char* end = nullptr;
        const double n = std::strtod(token.c_str(), &end);
        if (end != token.c_str() + token.size() || !std::isfinite(n)) return false;
        out = n;
        pos_ = p;
        return true;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
};

}  // namespace

std::optional<ParsedSave> parseSaveText(std::string_view text) {
    if (text.empty() || text.size() > MAX_SAVE_BYTES) return std::nullopt;
    // The writer never writes a NUL; a file holding one is damaged.
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    return Reader(text).parse();
}

// --- the record -------------------------------------------------------------------------

PlayerRecord::PlayerRecord() {
    resetToDefaults();
}

Value PlayerRecord::defaultRecord() {
    PlayerRecord fresh;  // resetToDefaults builds it
    return fresh.root;
}

void PlayerRecord::resetToDefaults() {
    root = Value::table();
    root.set("SelectedCar", "");
    root.set("Cars", Value::table());
    root.set("Parts", Value::table());
    root.set("Money", 600);

    Value classes = Value::table();
    for (const char* name : {"raceA", "raceB", "raceC", "racePro"}) {
        Value progress = Value::table();
        progress.set("status", "unlocked");
        progress.set("raceNum", 1);
        progress.set("curRaceNum", 1);
        progress.set("raceType1", Value::table());
        progress.set("raceType2", Value::table());
        progress.set("raceType3", Value::table());
        classes.set(name, std::move(progress));
    }
    root.set("RaceClasses", std::move(classes));

    Value completed = Value::table();
    for (const auto& [raceClass, hp] : CAR_ACTUAL_HP) {
        Value results = Value::table();
        for (int n = 1; n <= 9; ++n) results.append(Value::table());
        completed.set(std::string(raceClass), std::move(results));
    }
    root.set("RaceCompleted", std::move(completed));

    fullBins = true;
    addCarPartsBin(selectedCar());
}

void PlayerRecord::fillMissingDefaults() {
    const Value defaults = defaultRecord();
    for (const TableEntry& e : defaults.entries())
        if (!root.has(e.key)) root.set(e.key, e.value);
}

std::string PlayerRecord::savePath(const Platform& platform) const {
    return platform.storageDirectory() + platform.pathSeparator() + SAVE_FILE_NAME;
}

std::string PlayerRecord::oldSavePath(const Platform& platform) const {
    return platform.oldStorageDirectory() + platform.pathSeparator() + SAVE_FILE_NAME;
}

std::string PlayerRecord::previousSavePath(const Platform& platform) const {
    return savePath(platform) + PREVIOUS_SAVE_SUFFIX;
}

void PlayerRecord::trimCustomGears() {
    Value* cars = root.find("Cars");
    if (cars == nullptr || !cars->isTable()) return;
    for (TableEntry& e : cars->entries()) {
        if (e.key.isNumber || !e.value.isTable()) continue;
        const TractorItem* tractor = catalogue().tractor(e.key.text);
        Value* gears = e.value.find("CustomGears");
        if (tractor == nullptr || gears == nullptr || !gears->isTable()) continue;
        // A list saved before the tractor lost a gear: the pull only ever
        // used one ratio a gear, and the next save keeps just those.
        for (std::size_t n = gears->length(); n > static_cast<std::size_t>(tractor->gears); --n)
            gears->erase(static_cast<double>(n));
    }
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
        platform.log("The " + file.what() + " " + file.path() +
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
        if (!platform.oldStorageDirectory().empty()) {
            atSavePath = false;
            file = platform.readStoredFile(oldPath, MAX_SAVE_BYTES);
        }
    }
    if (file.state == StoredFile::State::Missing) {
        resetToDefaults();
        return;
    }
    const std::string& from = atSavePath ? path : oldPath;
    platform.log(atSavePath ? "loading from: " + path
                            : "loading from old savegame dir: " + oldPath);

    std::optional<ParsedSave> parsed;
    if (file.state == StoredFile::State::Read) parsed = parseSaveText(file.contents);
    if (parsed) {
        adopt(std::move(*parsed));
        return;
    }

    platform.log("Something went wrong loading the savegame.  resetting");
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
            platform.log("The save file " + from + " was not read: " + file.why);
            if (atSavePath && !save.keepAside(platform))
                savesRefused_ = "the save file could not be moved out of the way";
            break;
        case StoredFile::State::Failed:
        case StoredFile::State::Missing:
            // It may hold the player's progress behind a passing fault (a
            // disk, a network home, an owner or mode to put right): saving
            // over it would destroy what could not be read.
            platform.log("The save file " + from + " could not be read (" + file.why +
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
        platform.log("The save file " + path + " is missing; restored the game from the " +
                     "previous save " + file.path());
        loadNotice_ = "The save file was missing, so the game before the last save was restored.";
        return;
    }
    resetToDefaults();
    const std::string why =
        previous.state == StoredFile::State::Read ? std::string("it is damaged") : previous.why;
    platform.log("The save file " + path + " is missing, and the previous save " + file.path() +
                 " cannot be used either (" + why + ")");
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
        platform.log("The previous save " + file.path() + " is left untouched, and nothing is " +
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
        platform.log("The previous save " + file.path() + " cannot be used either" +
                     (previous.why.empty() ? std::string() : " (" + previous.why + ")") +
                     "; starting from a new game");
        refuseOrKeepAside(platform, previous);
        return false;
    }
    adopt(std::move(*parsed));
    platform.log("Restored the game from the previous save " + file.path());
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
    if (!platform.writeFileAtomically(*free, saveText(), &error)) {
        platform.log("Could not keep the record on show as " + *free + ": " + error +
                     "; it is not replaced");
        return false;
    }
    platform.log("Kept the record on show as " + *free);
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
        platform.log("Not saving: " + savesRefused_ + ", and " + path + " is left as it is");
        return false;
    }
    // Another copy that took the storage directory over keeps the save now.
    const std::string takenOver = platform.storageTakenOver();
    if (!takenOver.empty()) {
        savesRefused_ = takenOver;
        platform.log("Not saving: " + savesRefused_ + ", and " + path + " is left as it is");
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
            save.understood() ? save.changedOnDisk(platform) : platform.fileExists(path);
        if (changed) {
            savesRefused_ = "the save file was changed by another copy of Tillgrove";
            platform.log("Not saving: " + path +
                         " is not the file this game read or wrote last; another copy of the "
                         "game has saved meanwhile, and its save is left as it is");
            platform.messageBox("Notice", SAVE_CHANGED_TEXT);
            return false;
        }
    }
    if (save.holdsUnusable() && !save.keepAside(platform)) {
        platform.log("Not saving: the unreadable save file could not be kept aside first");
        saveFailure_ = "the unreadable save file could not be kept aside";
        return false;
    }
    SerializedRecord serialized = serializeRecord(root);
    for (const std::string& problem : serialized.problems) platform.log(problem);
    serialized.text += SAVE_TRAILER;
    if (serialized.text.size() > MAX_SAVE_BYTES) {
        platform.log("Not saving: the record has grown to " +
                     std::to_string(serialized.text.size()) +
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
            platform.log("Could not keep the previous save as " + previous.path() + ": " + error);
    }
    error.clear();
    if (!save.write(platform, serialized.text, &error)) {
        if (error.empty()) error = "unknown error";
        platform.log("Could not save the game to " + path + ": " + error);
        // The player needs the reason, not the scratch file's name.
        const std::size_t colon = error.rfind(": ");
        saveFailure_ = colon == std::string::npos ? error : error.substr(colon + 2);
        return false;
    }
    saveFailure_.clear();
    return true;
}

// --- typed accessors -------------------------------------------------------------------------

double PlayerRecord::money() const {
    return root.get("Money").asNumber(0);
}
void PlayerRecord::setMoney(double points) {
    root.set("Money", points);
}
bool PlayerRecord::addMoney(double points) {
    const double after = money() + points;
    if (!std::isfinite(after) || (points > 0 && after > MAX_MONEY)) return false;
    setMoney(after);
    return true;
}
bool PlayerRecord::spend(double points) {
    if (!(points >= 0) || points > money()) return false;
    setMoney(money() - points);
    return true;
}

std::string PlayerRecord::selectedCar() const {
    return root.get("SelectedCar").asString();
}
void PlayerRecord::setSelectedCar(const std::string& name) {
    root.set("SelectedCar", name);
}

bool PlayerRecord::ownsCar(const std::string& name) const {
    const Value* car = root.get("Cars").find(name);
    return car != nullptr && !car->isNil();
}

Value& PlayerRecord::cars() {
    Value& c = root["Cars"];
    if (!c.isTable()) c = Value::table();
    return c;
}

Value* PlayerRecord::carRecord(const std::string& name) {
    Value* car = cars().find(name);
    return car && car->isTable() ? car : nullptr;
}

const Value* PlayerRecord::carRecord(const std::string& name) const {
    const Value* car = root.get("Cars").find(name);
    return car && car->isTable() ? car : nullptr;
}

Value* PlayerRecord::partsBin(const std::string& name) {
    Value* parts = root.find("Parts");
    Value* bin = parts ? parts->find(name) : nullptr;
    return bin && bin->isTable() ? bin : nullptr;
}

const Value* PlayerRecord::partsBin(const std::string& name) const {
    const Value* bin = root.get("Parts").find(name);
    return bin && bin->isTable() ? bin : nullptr;
}

Value* PlayerRecord::getActiveCarUpgrades() {
    const std::string name = selectedCar();
    return name.empty() ? nullptr : carRecord(name);
}

const Value* PlayerRecord::getActiveCarUpgrades() const {
    const std::string name = selectedCar();
    return name.empty() ? nullptr : carRecord(name);
}

Value* PlayerRecord::getActiveCarServiceItems() {
    Value* car = getActiveCarUpgrades();
    Value* service = car ? car->find("serviceItems") : nullptr;
    return service && service->isTable() ? service : nullptr;
}

const Value* PlayerRecord::getActiveCarServiceItems() const {
    const Value* car = getActiveCarUpgrades();
    const Value* service = car ? car->find("serviceItems") : nullptr;
    return service && service->isTable() ? service : nullptr;
}

const TractorItem* PlayerRecord::getActiveCar() const {
    const std::string name = selectedCar();
    return name.empty() ? nullptr : catalogue().tractor(name);
}

Value* PlayerRecord::resultRecord(const std::string& raceClass, int number) {
    if (number < 1 || number > 9) return nullptr;
    Value& results = root["RaceCompleted"][raceClass];
    Value& result = results[Key(number)];
    if (!result.isTable()) result = Value::table();
    return &result;
}

const Value* PlayerRecord::resultRecord(const std::string& raceClass, int number) const {
    if (number < 1 || number > 9) return nullptr;
    const Value* result = root.get("RaceCompleted").get(raceClass).find(Key(number));
    return result && result->isTable() ? result : nullptr;
}

std::string PlayerRecord::installedPart(const std::string& car, const std::string& category) const {
    const Value* record = carRecord(car);
    return record ? record->get(category).asString() : std::string();
}

bool PlayerRecord::inBin(const std::string& car, const std::string& category,
                         const std::string& part) const {
    const Value* bin = partsBin(car);
    return bin && bin->get(category).find(part) != nullptr;
}

bool PlayerRecord::flag(const std::string& key, bool fallback) const {
    const Value& v = root.get(key);
    return v.isBool() ? v.asBool() : fallback;
}

void PlayerRecord::setFlag(const std::string& key, bool value) {
    root.set(key, value);
}

// --- bins and builtins -------------------------------------------------------------------------

void PlayerRecord::addCarPartsBin(const std::string& name) {
    Value& parts = root["Parts"];
    if (parts.find(name)) return;
    Value bin = Value::table();
    if (fullBins)
        for (const std::string& category : catalogue().categoryNames())
            bin.set(category, Value::table());
    parts.set(name, std::move(bin));
}

void PlayerRecord::addBuiltins() {
    const std::string name = selectedCar();
    if (name.empty()) return;
    const TractorItem* tractor = catalogue().tractor(name);
    Value* car = carRecord(name);
    if (!tractor || !car || tractor->builtins.empty()) return;
    Value& bin = root["Parts"][name];
    if (!bin.isTable()) bin = Value::table();
    for (const auto& [category, builtin] : tractor->builtins) {
        Value& set = bin[category];
        if (!set.isTable()) set = Value::table();
        const Value* installed = car->find(category);
        if (installed && installed->isString() && installed->asString() == builtin) {
            if (!set.has(builtin)) set.set(builtin, builtin);
        } else if (installed && !installed->isNil()) {
            set.set(builtin, builtin);
        } else {
            car->set(category, builtin);
            set.erase(builtin);
        }
    }
}

std::optional<std::pair<std::string, double>> fetchServiceItemKeysAndVals(const Value& map) {
    for (const TableEntry& e : map.entries())
        if (!e.key.isNumber && !e.value.isNil())
            return std::make_pair(e.key.text, e.value.asNumber());
    return std::nullopt;
}

}  // namespace tg
