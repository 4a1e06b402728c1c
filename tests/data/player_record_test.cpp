/*
 * Tests how the player's record is loaded, changed in memory and saved. The fixture gives each
 * storage test a HeadlessPlatform over two temporary folders; a test typically writes raw text to
 * savegame.data, calls load, and then looks at record.root, the log and the files. The platform's
 * event list keeps growing, so it is cleared before steps that check only their own events. The
 * accessor, money and builtin tests need no platform and start from a default-constructed record.
 */
#include "data/player_record.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/catalogue.h"
#include "headless/headless_platform.h"

namespace tg {
namespace {

namespace fs = std::filesystem;

const std::string TRAILER(SAVE_TRAILER);

// A fresh storage and old-storage directory per test, removed afterwards.
class PlayerRecordTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so the static counter keeps tests of one process
    // apart, and the process id keeps parallel runs apart.
    PlayerRecordTest() {
        static std::atomic<int> counter{0};
        root_ = fs::temp_directory_path() /
                ("tg_record_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::create_directories(root_ / "new");
        fs::create_directories(root_ / "old");
        platform =
            std::make_unique<HeadlessPlatform>((root_ / "new").string(), (root_ / "old").string());
    }
    ~PlayerRecordTest() override {
        // The error_code overload reports a failure without throwing; an exception leaving a
        // destructor would end the whole test program.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    std::string newPath() const { return (root_ / "new" / "savegame.data").string(); }
    std::string oldPath() const { return (root_ / "old" / "savegame.data").string(); }
    // Replaces the file's content. Binary mode keeps CR and LF bytes as given, and the temporary
    // stream closes at the end of the statement, so the text is complete before the next load.
    static void write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // A missing file also reads as an empty string, so absence has to be checked with fs::exists.
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path root_;
    std::unique_ptr<HeadlessPlatform> platform;
};

TEST_F(PlayerRecordTest, NoFileGivesTheDefaultRecordSilently) {
    PlayerRecord record;
    record.root["Money"] = 1;  // the load must replace this
    record.load(*platform);
    EXPECT_TRUE(platform->logLines().empty());
    EXPECT_EQ(record.money(), 600);
    EXPECT_EQ(record.selectedCar(), "");
    EXPECT_EQ(record.root, PlayerRecord::defaultRecord());

    // Exactly the default keys, and a full bin under the empty name.
    std::vector<std::string> keys;
    for (const TableEntry& e : record.root.entries()) keys.push_back(e.key.text);
    EXPECT_EQ(keys, (std::vector<std::string>{"SelectedCar", "Cars", "Parts", "Money",
                                              "RaceClasses", "RaceCompleted"}));
    const Value* bin = record.partsBin("");
    ASSERT_NE(bin, nullptr);
    EXPECT_EQ(bin->size(), catalogue().categoryNames().size());
    EXPECT_TRUE(bin->get(" Transmission ").isTable());
    for (const char* cls : {"Hot Farm", "Super Farm", "Super Stock"}) {
        EXPECT_EQ(record.root.get("RaceCompleted").get(cls).length(), 9u);
        EXPECT_EQ(record.root.get("RaceCompleted").get(cls).size(), 9u);
    }
    const Value& progress = record.root.get("RaceClasses").get("racePro");
    EXPECT_EQ(progress.get("status").asString(), "unlocked");
    EXPECT_EQ(progress.get("curRaceNum").asNumber(), 1);
    EXPECT_TRUE(progress.get("raceType3").isTable());
    EXPECT_EQ(record.root.get("RaceClasses").size(), 4u);
}

TEST_F(PlayerRecordTest, SaveThenLoadGivesTheSameRecord) {
    PlayerRecord record;
    record.root["Cars"]["Red Eye"] = defaultVehicleSave();
    record.setSelectedCar("Red Eye");
    record.root["Cars"]["Red Eye"]["CustomGears"] = defaultGearsFor(6);
    // This number has more digits than a save keeps. It comes back with 14 significant digits, as
    // 2.8345678901235, so record is set to that value below before the two are compared.
    record.root["Cars"]["Red Eye"]["CustomGears"][Key(1)] = 2.8345678901234567;
    record.root["someKeyNoCodeUses"]["x"] = "kept";
    record.setFlag("soundEnabled", true);
    record.setMoney(575);
    ASSERT_TRUE(record.save(*platform));
    EXPECT_EQ(platform->events().back(), "save");
    EXPECT_EQ(read(newPath()), record.saveText());

    PlayerRecord loaded;
    loaded.load(*platform);
    EXPECT_EQ(platform->logLines(), std::vector<std::string>{"loading from: " + newPath()});
    record.root["Cars"]["Red Eye"]["CustomGears"][Key(1)] = 2.8345678901235;
    // The trailer gave the selected tractor an (empty) bin, which the saved record lacked.
    record.root["Parts"]["Red Eye"] = Value::table();
    EXPECT_EQ(loaded.root, record.root);
    EXPECT_FALSE(loaded.fullBins);
}

// The same line is loaded without and then with the trailer, so the differences come from the
// trailer alone. Without it the selected tractor gets no bin and new bins list each catalogue
// category; with it the selected tractor gets an empty bin and new bins start empty.
TEST_F(PlayerRecordTest, TrailerDecidesTheSelectedTractorsBin) {
    const std::string line = "carinventory={['SelectedCar']=\"Red Eye\",['Money']=10}";
    write(newPath(), line);
    PlayerRecord without;
    without.load(*platform);
    EXPECT_EQ(without.partsBin("Red Eye"), nullptr);
    EXPECT_TRUE(without.fullBins);
    // Missing default keys come from the defaults; present ones stay.
    EXPECT_EQ(without.money(), 10);
    EXPECT_TRUE(without.root.get("RaceCompleted").isTable());
    EXPECT_NE(without.partsBin(""), nullptr);
    without.addCarPartsBin("Jane Deere");
    EXPECT_EQ(without.partsBin("Jane Deere")->size(), catalogue().categoryNames().size());

    write(newPath(), line + TRAILER);
    PlayerRecord with;
    with.load(*platform);
    ASSERT_NE(with.partsBin("Red Eye"), nullptr);
    EXPECT_EQ(with.partsBin("Red Eye")->size(), 0u);
    // After a trailer load new bins start empty for the rest of the run.
    with.addCarPartsBin("Jane Deere");
    EXPECT_EQ(with.partsBin("Jane Deere")->size(), 0u);
    // An existing bin is never replaced.
    with.root["Parts"]["Jane Deere"]["Rods"]["Billet Rods"] = "Billet Rods";
    with.addCarPartsBin("Jane Deere");
    EXPECT_TRUE(with.inBin("Jane Deere", "Rods", "Billet Rods"));
}

// The texts are an empty file, a table that is never closed, a wrong leading name, text after the
// table and a boolean key. One fault is enough to reject the whole file: no value is taken from
// it, not even the Money that could be read.
TEST_F(PlayerRecordTest, UnreadableFilesAreKeptAsideAndDefaultsUsed) {
    const std::string kept = newPath() + ".unreadable";
    const std::string texts[] = {"", "carinventory={['Money']=5", "savedgame={}",
                                 "carinventory={['Money']=5} junk", "carinventory={[true]=1}"};
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        SCOPED_TRACE(texts[i]);
        write(newPath(), texts[i]);
        platform->clearEvents();
        PlayerRecord record;
        record.load(*platform);
        EXPECT_EQ(record.root, PlayerRecord::defaultRecord());
        // Earlier copies are not overwritten, so later names gain a number: the first text goes to
        // savegame.data.unreadable, the second to savegame.data.unreadable.1 and the fifth to
        // savegame.data.unreadable.4.
        const std::string target = i == 0 ? kept : kept + "." + std::to_string(i);
        EXPECT_EQ(
            platform->events(),
            (std::vector<std::string>{"log loading from: " + newPath(),
                                      "log Something went wrong loading the savegame.  resetting",
                                      "log Kept the unreadable save file as " + target}));
        EXPECT_EQ(read(target), texts[i]);
        // The load itself never writes the save file.
        EXPECT_EQ(read(newPath()), texts[i]);
    }
}

TEST_F(PlayerRecordTest, SaveFromAnotherSystemLoadsAndIsWrittenBackAsOurs) {
    // A save as an editor on another system leaves it: a byte order mark and CR LF.
    std::string crlf = "carinventory={['SelectedCar']=\"Red Eye\",['Money']=77}" + TRAILER + "\n";
    // After the insert the line feed sits at at + 1, so the search goes on from at + 2. Starting
    // from at + 1 would find the same line feed again and never end.
    for (std::size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2))
        crlf.insert(at, 1, '\r');
    write(newPath(), "\xEF\xBB\xBF" + crlf);
    PlayerRecord record;
    record.load(*platform);
    EXPECT_EQ(platform->logLines(), std::vector<std::string>{"loading from: " + newPath()});
    EXPECT_FALSE(fs::exists(newPath() + ".unreadable"));
    EXPECT_EQ(record.money(), 77);
    // The trailer was read as the trailer: the selected tractor got its empty bin.
    ASSERT_NE(record.partsBin("Red Eye"), nullptr);
    EXPECT_EQ(record.partsBin("Red Eye")->size(), 0u);

    ASSERT_TRUE(record.save(*platform));
    const std::string written = read(newPath());
    EXPECT_EQ(written, record.saveText());
    EXPECT_EQ(written.find('\r'), std::string::npos);
    EXPECT_EQ(written.rfind("carinventory=", 0), 0u);
}

// Saving over a damaged file requires a copy of it first. While writes fail, load cannot make the
// copy and save returns false, which leaves the only original in place. The same record makes the
// copy during a later save and then writes.
TEST_F(PlayerRecordTest, UnreadableFileIsNeverOverwrittenWithoutACopy) {
    write(newPath(), "garbage");
    platform->setWriteFailure(std::string("disk full"));
    PlayerRecord record;
    record.load(*platform);
    EXPECT_FALSE(record.save(*platform));
    EXPECT_EQ(read(newPath()), "garbage");
    EXPECT_FALSE(fs::exists(newPath() + ".unreadable"));

    // Once the copy can be made, the save goes ahead.
    platform->setWriteFailure(std::nullopt);
    EXPECT_TRUE(record.save(*platform));
    EXPECT_EQ(read(newPath() + ".unreadable"), "garbage");
    EXPECT_EQ(read(newPath()), record.saveText());
}

TEST_F(PlayerRecordTest, FailedSaveLogsAndKeepsFileAndRecord) {
    PlayerRecord record;
    ASSERT_TRUE(record.save(*platform));
    const std::string before = read(newPath());
    // Makes the record differ from the file, so the checks below can tell that the file kept the
    // old text and the record kept 1234.
    record.setMoney(1234);
    const Value inMemory = record.root;
    platform->setWriteFailure(std::string("read-only file system"));
    platform->clearEvents();
    EXPECT_FALSE(record.save(*platform));
    // The order shows the steps: save first tries to keep the old file as .previous, and a failure
    // there is logged but does not stop the attempt to write the new one.
    EXPECT_EQ(platform->events(),
              (std::vector<std::string>{
                  "log Could not keep the previous save as " + newPath() +
                      ".previous: read-only file system",
                  "log Could not save the game to " + newPath() + ": read-only file system"}));
    EXPECT_EQ(record.saveFailure(), "read-only file system");
    EXPECT_EQ(read(newPath()), before);
    EXPECT_EQ(record.root, inMemory);
}

TEST_F(PlayerRecordTest, RecordTooBigToReadBackIsNotSaved) {
    PlayerRecord record;
    ASSERT_TRUE(record.save(*platform));
    const std::string before = read(newPath());
    // The value alone fills the limit, so its key and the rest of the record push the text over
    // MAX_SAVE_BYTES.
    record.root["huge"] = std::string(MAX_SAVE_BYTES, 'x');
    platform->clearEvents();
    EXPECT_FALSE(record.save(*platform));
    EXPECT_EQ(read(newPath()), before);
    ASSERT_EQ(platform->logLines().size(), 1u);
    EXPECT_EQ(platform->logLines()[0].rfind("Not saving: the record has grown to ", 0), 0u);
}

// Three steps: only the old file, then both, then only the old one again, followed by a save. The
// new file wins outright and nothing is merged, so money is 7 and not 42. The old file still holds
// 42 after 43 is saved.
TEST_F(PlayerRecordTest, OldLocationIsReadOnlyWhenTheNewOneIsMissing) {
    write(oldPath(), "carinventory={['Money']=42}");
    PlayerRecord record;
    record.load(*platform);
    EXPECT_EQ(record.money(), 42);
    EXPECT_EQ(platform->logLines(),
              std::vector<std::string>{"loading from old savegame dir: " + oldPath()});

    write(newPath(), "carinventory={['Money']=7}");
    platform->clearEvents();
    PlayerRecord both;
    both.load(*platform);
    EXPECT_EQ(both.money(), 7);
    EXPECT_EQ(platform->logLines().back(), "loading from: " + newPath());

    // Saving after an old-location load writes the new location only.
    fs::remove(newPath());
    PlayerRecord fromOld;
    fromOld.load(*platform);
    fromOld.setMoney(43);
    ASSERT_TRUE(fromOld.save(*platform));
    EXPECT_EQ(read(oldPath()), "carinventory={['Money']=42}");
    EXPECT_NE(read(newPath()).find("['Money']=43"), std::string::npos);
}

TEST_F(PlayerRecordTest, EmptyCarsIsWrittenAsAnEmptyTable) {
    PlayerRecord record;
    EXPECT_NE(record.saveText().find("['Cars']={},"), std::string::npos);
}

TEST(PlayerRecordAccessors, ActiveCarAndServiceItems) {
    PlayerRecord record;
    // The default selection is the empty name, which matches no tractor, so all three lookups give
    // null.
    EXPECT_EQ(record.getActiveCar(), nullptr);
    EXPECT_EQ(record.getActiveCarUpgrades(), nullptr);
    EXPECT_EQ(record.getActiveCarServiceItems(), nullptr);

    record.cars()["Big Yeller"] = defaultVehicleSave();
    record.setSelectedCar("Big Yeller");
    ASSERT_NE(record.getActiveCar(), nullptr);
    EXPECT_EQ(record.getActiveCar()->name, "Big Yeller");
    ASSERT_NE(record.getActiveCarServiceItems(), nullptr);
    // A service category holds an item name with its amount, here Diesel with 10, and this turns
    // it into a pair. An empty table gives no pair, so the optional is checked before use.
    auto gas = fetchServiceItemKeysAndVals(record.getActiveCarServiceItems()->get("Gas"));
    ASSERT_TRUE(gas.has_value());
    EXPECT_EQ(gas->first, "Diesel");
    EXPECT_EQ(gas->second, 10);
    auto oil = fetchServiceItemKeysAndVals(record.getActiveCarServiceItems()->get("Engine Oil"));
    ASSERT_TRUE(oil.has_value());
    EXPECT_EQ(*oil, std::make_pair(std::string("Regular Oil"), 15.0));
    EXPECT_FALSE(fetchServiceItemKeysAndVals(Value::table()).has_value());

    // The pointer leads into the record's own tree, so a status set through it is read back
    // through root. Each class has nine results, so 10 is out of range and gives null.
    Value* result = record.resultRecord("Hot Farm", 3);
    ASSERT_NE(result, nullptr);
    (*result)["status"] = RACE_STATUS_COMPLELTE;
    EXPECT_EQ(record.root.get("RaceCompleted").get("Hot Farm").get(Key(3)).get("status").asString(),
              "complete");
    EXPECT_EQ(record.resultRecord("Hot Farm", 10), nullptr);
}

// A charge is taken whole or not at all: 30 less 25 leaves 5, but 24 less 25 is refused and stays
// 24. A charge of 0 succeeds even on an empty balance. NAN is refused because subtracting it would
// turn the balance itself into NaN.
TEST(PlayerRecordMoney, SpendTakesOnlyWhatTheBalanceHolds) {
    struct Case {
        double balance, points;
        bool taken;
        double after;
    };
    const Case cases[] = {
        {25, 25, true, 0},    {30, 25, true, 5},  {24, 25, false, 24}, {0, 0, true, 0},
        {0, 0.5, false, 0},   {-3, 1, false, -3}, {10, -5, false, 10},  // a charge never pays
        {10, NAN, false, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.balance) + " less " + std::to_string(c.points));
        PlayerRecord record;
        record.setMoney(c.balance);
        EXPECT_EQ(record.spend(c.points), c.taken);
        EXPECT_EQ(record.money(), c.after);
    }
}

// Builtins: Bad Oomen comes with a BatMoWheel in "Single".
struct BuiltinCase {
    const char* what;
    const char* installedBefore;  // "" for nothing installed
    // Whether the bin holds a BatMoWheel, whatever part is installed; inBinAfter asks the same
    // after the call.
    bool inBinBefore;
    const char* installedAfter;
    bool inBinAfter;
};

// An empty slot gets the builtin, and a copy lying in the bin is removed. A filled slot is left
// alone and the builtin goes to the bin, even if the installed part is that same builtin. So in
// the last row Single Cast Turbo stays and BatMoWheel is binned.
TEST(PlayerRecordBuiltins, RulesPerStartingState) {
    const BuiltinCase cases[] = {
        {"nothing installed", "", false, "BatMoWheel", false},
        {"nothing installed, in bin", "", true, "BatMoWheel", false},
        {"builtin installed", "BatMoWheel", false, "BatMoWheel", true},
        {"another part installed", "Single Cast Turbo", false, "Single Cast Turbo", true},
    };
    for (const BuiltinCase& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerRecord record;
        record.cars()["Bad Oomen"] = defaultVehicleSave();
        record.setSelectedCar("Bad Oomen");
        record.root["Parts"]["Bad Oomen"] = Value::table();
        if (*c.installedBefore) record.cars()["Bad Oomen"]["Single"] = c.installedBefore;
        if (c.inBinBefore) record.root["Parts"]["Bad Oomen"]["Single"]["BatMoWheel"] = "BatMoWheel";
        record.addBuiltins();
        EXPECT_EQ(record.installedPart("Bad Oomen", "Single"), c.installedAfter);
        EXPECT_EQ(record.inBin("Bad Oomen", "Single", "BatMoWheel"), c.inBinAfter);
        // The bin must have a Single table afterwards even if it is empty; in the rows without a
        // binned part it starts with none.
        EXPECT_TRUE(record.partsBin("Bad Oomen")->get("Single").isTable());
    }
}

// Two calls are not the same as one: the first fills the empty slot, and the second finds it
// filled and puts another BatMoWheel in the bin. A caller that wants no spare has to call
// addBuiltins once only.
TEST(PlayerRecordBuiltins, SecondApplicationAlsoBinsTheInstalledBuiltin) {
    PlayerRecord record;
    record.cars()["Bad Oomen"] = defaultVehicleSave();
    record.setSelectedCar("Bad Oomen");
    record.addCarPartsBin("Bad Oomen");
    record.addBuiltins();
    EXPECT_FALSE(record.inBin("Bad Oomen", "Single", "BatMoWheel"));
    record.addBuiltins();
    EXPECT_EQ(record.installedPart("Bad Oomen", "Single"), "BatMoWheel");
    EXPECT_TRUE(record.inBin("Bad Oomen", "Single", "BatMoWheel"));
}

TEST(PlayerRecordBuiltins, NothingHappensWithoutSelectionOrBuiltins) {
    PlayerRecord record;
    record.cars()["Bad Oomen"] = defaultVehicleSave();
    const Value before = record.root;
    record.addBuiltins();  // nothing selected
    EXPECT_EQ(record.root, before);

    record.cars()["Big Yeller"] = defaultVehicleSave();
    record.setSelectedCar("Big Yeller");
    // Taken after the selection, which itself changes root. Equality afterwards also rules out a
    // new bin or an empty category table for Big Yeller.
    const Value selected = record.root;
    record.addBuiltins();  // Big Yeller has none
    EXPECT_EQ(record.root, selected);
}

}  // namespace
}  // namespace tg
