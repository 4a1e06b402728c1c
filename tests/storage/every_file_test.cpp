// Every file the game reads, each replaced in turn by something hostile: a
// FIFO, a symlink to /dev/zero, an 8 GB sparse file, a directory, a file of
// mode 000 (read by an ordinary user) and a damaged file. The start, as the
// desktop host makes it, returns without hanging or growing, writes over
// nothing it could not read, and tells the player where the game must.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "common/file_store.h"
#include "common/native_side.h"
#include "common/online_client.h"
#include "common/scratch_directory.h"
#include "common/storage_lock.h"
#include "data/player_record.h"
#include "headless/headless_platform.h"
#include "headless/host_loop.h"
#include "shell/game.h"

namespace tg {
namespace {

namespace fs = std::filesystem;

inline constexpr double CLOCK = 1700000000;  // seconds
// The start must stay well below this, whatever it finds. A sanitizer's
// shadow memory comes on top of it there; a read without a bound would still
// be gigabytes.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TG_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(TG_ADDRESS_SANITIZER)
inline constexpr long MAX_START_KILOBYTES = 512 * 1024;
#else
inline constexpr long MAX_START_KILOBYTES = 64 * 1024;
#endif
const std::string SERVER = "http://127.0.0.1:9";

const std::string GOOD_SAVE =
    "carinventory={['Money']=285,['SelectedCar']=\"Big Yeller\",['Cars']={['Big Yeller']={}},"
    "['Parts']={['Big Yeller']={}},['lastGiftTime']=1699999000}" +
    std::string(SAVE_TRAILER);
const std::string GOOD_PREVIOUS =
    "carinventory={['Money']=250,['SelectedCar']=\"Big Yeller\",['Cars']={['Big Yeller']={}},"
    "['Parts']={['Big Yeller']={}},['lastGiftTime']=1699999000}" +
    std::string(SAVE_TRAILER);

// Answers as the pull server would for a new player; tickets and pulls get
// no answer, so the queue stays on disk.
class QuietServer : public HttpTransport {
public:
    void send(const HttpRequest& request, std::function<void(const HttpReply&)> done) override {
        HttpReply reply;
        if (request.path == "/v1/players")
            reply = HttpReply{201, "{\"player\":\"p2\",\"token\":\"t2\"}", ""};
        else
            reply.error = "no answer";
        waiting_.emplace_back(std::move(done), reply);
    }
    void poll() override {
        std::deque<std::pair<std::function<void(const HttpReply&)>, HttpReply>> now;
        now.swap(waiting_);
        for (auto& [done, reply] : now) done(reply);
    }

private:
    std::deque<std::pair<std::function<void(const HttpReply&)>, HttpReply>> waiting_;
};

struct QuietEffects : NativeEffects {
    explicit QuietEffects(Platform& p) : platform(p) {}
    void copyToClipboard(const std::string&, std::function<void(bool)> done) override {
        done(true);
    }
    void openUrl(const std::string&) override {}
    void toast(const std::string&) override {}
    void showPanel(const std::string&, const std::vector<std::string>&) override {}
    void log(const std::string& line) override { platform.host().log(line); }
    void askText(const std::string&, const std::string&, std::size_t,
                 std::function<void(std::optional<std::string>)> done) override {
        done(std::nullopt);
    }
    void askChoice(const std::string&, const std::string&, const std::vector<std::string>&,
                   std::function<void(std::optional<std::size_t>)> done) override {
        done(std::nullopt);
    }
    Platform& platform;
};

struct Dirs {
    std::string storage, old;
};

// The start as the desktop host makes it, without the window: the storage
// lock, the host's own leaderboards, the server setting, the online player
// and its queue, then the game; then a moment that writes each file once.
// Lines out: "event ...", "text ..." (the last frame's), "money N".
int startAndWriteEverything(const Dirs& dirs, std::string& out) {
    HeadlessPlatform platform(dirs.storage, dirs.old);
    platform.setClock(CLOCK);
    StorageLock lock([&platform](const std::string& line) { platform.log(line); });
    std::string why;
    const StorageClaim claim = lock.claim(dirs.storage, &why);
    if (claim == StorageClaim::HeldElsewhere) {
        out = "held elsewhere: " + why + "\n";
        return 3;
    }
    if (claim == StorageClaim::Unlockable) {
        platform.log("running without the storage lock: " + why);
        platform.messageBox(NO_LOCK_TITLE, NO_LOCK_TEXT);
    }
    platform.setStorageLock(&lock);

    QuietEffects effects(platform);
    NativeSide native(effects, platform, {}, dirs.storage + "/" + NATIVE_RECORD_FILE);
    native.load();
    std::string serverWhy;
    std::optional<ServerAddress> server =
        chooseServer("", readServerSetting(platform, dirs.storage), &serverWhy);
    if (!serverWhy.empty()) platform.log(serverWhy + "; the leaderboards stay on this device");
    QuietServer transport;
    std::unique_ptr<OnlineClient> online;
    if (server) {
        online = std::make_unique<OnlineClient>(
            *server, transport, OnlineStorage{dirs.storage, platform}, [] { return CLOCK; },
            [&platform](const std::string& line) { platform.log(line); });
        online->start();
        native.setOnline(online.get());
    }
    std::unique_ptr<Game> game = startGame(platform);
    runFrame(platform, *game, 1.0 / 60);

    game->callback("awardPoints 10");
    native.handle("submitDistance 0 200.25");
    native.handle("unlockAchievement 250feet");
    if (online) {
        online->submitPull("{\"pull\":2}");
        online->registerPlayer("Bob", [](const std::string&, bool) {});
        online->update();
    }
    runFrame(platform, *game, 1.0 / 60);

    std::ostringstream o;
    for (const std::string& e : platform.events()) o << "event " << e << "\n";
    for (const auto& t : platform.texts()) o << "text " << t.text << "\n";
    o << "money " << game->record.money() << "\n";
    out = o.str();
    return 0;
}

// --- the files and what is done to them ------------------------------------------

enum class Kind { Fifo, DevZeroLink, Sparse8Gb, Directory, Mode000, Damaged };

const char* kindName(Kind k) {
    switch (k) {
        case Kind::Fifo:
            return "fifo";
        case Kind::DevZeroLink:
            return "dev_zero_symlink";
        case Kind::Sparse8Gb:
            return "sparse_8_gb";
        case Kind::Directory:
            return "directory";
        case Kind::Mode000:
            return "mode_000";
        case Kind::Damaged:
            return "damaged";
    }
    return "";
}

// Where a file's trouble is told: in a box and on every screen (the save
// and what stands in for it), or in the log alone (the host's own files).
enum class Told { SaveNotice, Log, NoLockBox };

struct KeptFileCase {
    const char* name;
    bool old;  // in the old storage directory
    const char* file;
    std::string good;     // what it holds in a good world ("" for none)
    std::string damaged;  // its damaged form
    // What the log says whatever was done to it (a part of the line).
    const char* logged;
};

const std::vector<KeptFileCase>& files() {
    static const std::vector<KeptFileCase> list = {
        {"save", false, "savegame.data", GOOD_SAVE, "carinventory={['Money']=28", "savegame.data"},
        {"previous", false, "savegame.data.previous", GOOD_PREVIOUS, "carinventory={['Money']=2",
         "savegame.data.previous"},
        {"old_save", true, "savegame.data", "", "carinventory={['Money']=", "savegame.data"},
        {"leaderboards", false, NATIVE_RECORD_FILE, "best 0 150.5\nachievement 200feet\n",
         "best zero far\n", "leaderboards.data"},
        {"server_setting", false, SERVER_SETTING_FILE, SERVER + "\n", "ftp://nowhere\n",
         "server.txt"},
        {"online_player", false, ONLINE_PLAYER_FILE,
         "server " + SERVER + "\nplayer p1\ntoken t1\nname Ann\n",
         "server " + SERVER + "\nplayer p1\ntoken \n", "online-player.data"},
        {"queue", false, ONLINE_QUEUE_FILE, "{\"pull\":1}\n", "pull one\n", "online-queue.data"},
        {"lock", false, STORAGE_LOCK_FILE, "", "\x01\x02 not a lock", "tillgrove.lock"},
        {"owner", false, STORAGE_OWNER_FILE, "", "999999 12 elsewhere-but-cut", "tillgrove.pid"},
    };
    return list;
}

const Kind KINDS[] = {Kind::Fifo,      Kind::DevZeroLink, Kind::Sparse8Gb,
                      Kind::Directory, Kind::Mode000,     Kind::Damaged};

void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

void make(Kind kind, const std::string& path, const std::string& damaged) {
    switch (kind) {
        case Kind::Fifo:
            ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
            break;
        case Kind::DevZeroLink:
            ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
            break;
        case Kind::Sparse8Gb:
            write(path, damaged);
            fs::resize_file(path, 8ull << 30);
            break;
        case Kind::Directory:
            ASSERT_TRUE(fs::create_directory(path));
            write(path + "/inside", "kept");
            break;
        case Kind::Mode000:
            write(path, damaged);
            ASSERT_EQ(::chmod(path.c_str(), 0), 0);
            break;
        case Kind::Damaged:
            write(path, damaged);
            break;
    }
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The hostile thing itself, wherever the game put it: its own name or one
// of the names things are kept aside under.
struct Found {
    bool atPath = false;
    bool keptAside = false;
};
Found findKept(const std::string& path, const struct stat& before, Kind kind,
               const std::string& damaged) {
    Found found;
    std::vector<std::string> names = {path, path + ".unreadable"};
    for (int n = 1; n < 5; ++n) names.push_back(path + ".unreadable." + std::to_string(n));
    for (const std::string& name : names) {
        struct stat now {};
        if (::lstat(name.c_str(), &now) != 0) continue;
        // Moved whole (the same inode, untouched), or for a damaged text a
        // copy of it byte for byte.
        const bool same = now.st_ino == before.st_ino && now.st_mode == before.st_mode &&
                          now.st_size == before.st_size && now.st_mtime == before.st_mtime;
        const bool copy = kind == Kind::Damaged && S_ISREG(now.st_mode) &&
                          readWholeFile(name).value_or("") == damaged;
        if (!same && !copy) continue;
        (name == path ? found.atPath : found.keptAside) = true;
    }
    return found;
}

class EveryFile : public ::testing::TestWithParam<std::tuple<std::size_t, Kind>> {};

TEST_P(EveryFile, StartReturnsWritesOverNothingAndTellsWhereItMust) {
    const KeptFileCase& file = files()[std::get<0>(GetParam())];
    const Kind kind = std::get<1>(GetParam());
    const bool asRoot = ::getuid() == 0;
    if (asRoot && ::getpwuid(NOBODY) == nullptr)
        GTEST_SKIP() << "no user 'nobody' to run the game as";

    ScratchDirectory storage, old;
    // The good world around the hostile file.
    for (const KeptFileCase& other : files()) {
        const std::string dir = other.old ? old.path() : storage.path();
        if (!other.good.empty() && &other != &file) write(dir + "/" + other.file, other.good);
    }
    // The old location is read only when nothing stands at the new one.
    if (file.old) {
        fs::remove(storage.file("savegame.data"));
        fs::remove(storage.file("savegame.data.previous"));
    }
    const std::string path = (file.old ? old.path() : storage.path()) + "/" + file.file;
    make(kind, path, file.damaged);
    // Root reads a file of any mode: the game runs as an ordinary user.
    if (asRoot)
        for (const std::string& dir : {storage.path(), old.path()}) {
            ASSERT_EQ(::chown(dir.c_str(), NOBODY, NOBODY), 0);
            for (const auto& e : fs::directory_iterator(dir))
                ASSERT_EQ(::lchown(e.path().c_str(), NOBODY, NOBODY), 0);
        }
    struct stat before {};
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);

    const Dirs dirs{storage.path(), old.path()};
    ChildRun run = runInChild([&](std::string& out) {
        if (asRoot && !becomeUser(NOBODY)) return 90;
        return startAndWriteEverything(dirs, out);
    });
    ASSERT_TRUE(run.exited) << "the start hung or crashed: signal " << run.status;
    ASSERT_NE(run.status, 90) << "could not become the user nobody";
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_LT(run.peakKilobytes, MAX_START_KILOBYTES);
    const std::string& out = run.out;

    // Nothing it could not read is written over: it stands where it stood,
    // or it was kept aside whole. The owner file is the game's own note of
    // who runs: a damaged one is taken over.
    const bool ownNote = std::string(file.file) == STORAGE_OWNER_FILE && kind == Kind::Damaged;
    const Found found = findKept(path, before, kind, file.damaged);
    if (!ownNote) {
        EXPECT_TRUE(found.atPath || found.keptAside) << out;
    }

    // The player hears of it where the game must say so.
    const bool refused = kind != Kind::Damaged && kind != Kind::Sparse8Gb;
    const std::string name = file.name;
    if (name == "save" || name == "old_save") {
        if (refused) {
            EXPECT_TRUE(contains(out, "event box Notice|Tillgrove cannot use its save file"))
                << out;
            EXPECT_TRUE(contains(out, "text Progress is not being kept")) << out;
            EXPECT_FALSE(contains(out, "event save\n")) << out;
            EXPECT_TRUE(found.atPath) << out;
        } else {
            EXPECT_TRUE(contains(out, "event box Notice|The save file")) << out;
            EXPECT_TRUE(contains(out, "event save\n")) << out;
            EXPECT_FALSE(contains(out, "text Progress is not being kept")) << out;
        }
        // The game before the last save stands in for a save it cannot use.
        if (name == "save") {
            EXPECT_TRUE(contains(out, "money 260")) << out;
        }
    } else {
        // The save itself goes on as ever.
        EXPECT_TRUE(contains(out, "event save\n")) << out;
        EXPECT_TRUE(contains(out, "money 295")) << out;
        EXPECT_FALSE(contains(out, "text Progress is not being kept")) << out;
        EXPECT_FALSE(contains(out, "Tillgrove cannot use its save file")) << out;
    }
    if (name == "lock") {
        // A lock that cannot be taken is said; the owner file still keeps
        // a second copy out.
        EXPECT_EQ(contains(out, std::string("event box ") + NO_LOCK_TITLE + "|" + NO_LOCK_TEXT),
                  refused)
            << out;
        EXPECT_TRUE(found.atPath) << out;
    } else {
        EXPECT_FALSE(contains(out, NO_LOCK_TEXT)) << out;
    }
    if (name == "server_setting" || (name == "owner" && !ownNote)) {
        EXPECT_TRUE(found.atPath) << out;
    }
    // Every refusal is logged with the file's name (a big lock file is
    // still a lock file: it is never read).
    if (refused || (kind == Kind::Sparse8Gb && name != "lock")) {
        EXPECT_TRUE(contains(out, file.logged)) << out;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, EveryFile,
                         ::testing::Combine(::testing::Range<std::size_t>(0, files().size()),
                                            ::testing::ValuesIn(KINDS)),
                         [](const ::testing::TestParamInfo<std::tuple<std::size_t, Kind>>& info) {
                             return std::string(files()[std::get<0>(info.param)].name) + "_" +
                                    kindName(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace tg
