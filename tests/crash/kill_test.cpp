// Kills a saving process with SIGKILL at random moments, many times over, and
// checks after every kill that the save file reads back as a whole record:
// the one before the interrupted save or the one after, never anything else,
// and never older than what was already on disk.
//
//   kill_test SAVE_LOOP_PROGRAM [KILLS]

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "common/file_store.h"
#include "data/player_record.h"

namespace fs = std::filesystem;

namespace {

// The version a save file holds, or -1 when it is not a consistent record.
long versionOf(const std::string& text) {
    std::optional<tg::ParsedSave> parsed = tg::parseSaveText(text);
    if (!parsed) return -1;
    const tg::Value& r = parsed->record;
    double money = r.get("Money").asNumber(-1);
    if (money < 600) return -1;
    long k = static_cast<long>(money) - 600;
    if (k == 0) return 0;
    bool sound = r.get("soundEnabled").asBool(false);
    std::size_t parts = r.get("Parts").get("").get("Rods").size();
    if (sound != (k % 2 == 0) || parts != static_cast<std::size_t>(k)) return -1;
    return k;
}

// Starts PROGRAM DIR in a child and returns once the program runs: the
// child's end of a close-on-exec pipe closes at a successful exec, or
// carries exec's errno when it fails. So the kill's random delay falls on the
// program itself and not on fork and exec, however loaded the machine is.
// Returns the child's pid, or -1 with `why` set.
pid_t startProgram(const std::string& program, const std::string& dir, std::string& why) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        why = std::string("pipe: ") + std::strerror(errno);
        return -1;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        why = std::string("fork: ") + std::strerror(errno);
        ::close(ready[0]);
        ::close(ready[1]);
        return -1;
    }
    if (child == 0) {
        ::close(ready[0]);
        ::execl(program.c_str(), program.c_str(), dir.c_str(), static_cast<char*>(nullptr));
        const int error = errno;
        (void)!::write(ready[1], &error, sizeof error);
        std::_Exit(127);
    }
    ::close(ready[1]);
    int error = 0;
    ssize_t got;
    do {
        got = ::read(ready[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(ready[0]);
    if (got == 0) return child;
    ::waitpid(child, nullptr, 0);
    why = std::string("exec: ") + std::strerror(got == sizeof error ? error : errno);
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kill_test SAVE_LOOP_PROGRAM [KILLS]\n");
        return 2;
    }
    const std::string program = argv[1];
    const int kills = argc > 2 ? std::atoi(argv[2]) : 1000;
    fs::path dir = fs::temp_directory_path() / ("tillgrove-kill-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path save = dir / "savegame.data";

    std::mt19937 random(12345);
    std::uniform_int_distribution<int> delayMicros(200, 20000);
    long lastVersion = 0;
    int bad = 0, lost = 0, strayFiles = 0;
    for (int i = 0; i < kills; ++i) {
        std::string why;
        const pid_t child = startProgram(program, dir.string(), why);
        if (child < 0) {
            std::fprintf(stderr, "kill_test: cannot run %s (%s)\n", program.c_str(), why.c_str());
            return 2;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        // Only the kill may end it: a save loop that stops on its own (a failed
        // save, a loader error after exec) is a fault, not a kill.
        if (::waitpid(child, &status, 0) != child || !WIFSIGNALED(status)) {
            std::fprintf(stderr, "kill_test: %s ended by itself before the kill (exit %d)\n",
                         program.c_str(), WIFEXITED(status) ? WEXITSTATUS(status) : -1);
            return 2;
        }
        if (!fs::exists(save)) continue;  // killed before its first save
        long version = versionOf(tg::readWholeFile(save.string()).value_or(""));
        if (version < 0) {
            ++bad;
            fs::copy_file(save, dir / ("bad-" + std::to_string(i)));
        } else if (version < lastVersion) {
            ++lost;
        } else {
            lastVersion = version;
        }
        // The only other files a save may leave are the previous generation
        // and its own scratch copies, which no start ever reads as a save.
        for (const auto& e : fs::directory_iterator(dir)) {
            std::string name = e.path().filename().string();
            if (name != "savegame.data" && name != "savegame.data.previous" &&
                name.rfind("savegame.data.tmp-", 0) != 0 &&
                name.rfind("savegame.data.previous.tmp-", 0) != 0 && name.rfind("bad-", 0) != 0)
                ++strayFiles;
        }
    }
    std::printf(
        "%d kills, %d unreadable or lost saves (%d unreadable, %d older than before, %d stray "
        "files); "
        "last version %ld\n",
        kills, bad + lost, bad, lost, strayFiles, lastVersion);
    if (bad + lost + strayFiles == 0) fs::remove_all(dir);
    return bad + lost + strayFiles == 0 && lastVersion > 0 ? 0 : 1;
}
