// Kills a saving process with SIGKILL many times over and checks after every
// kill that the save file reads back as a whole record: the one before the
// interrupted save or the one after, never anything else, and never older
// than what was already on disk. Every other kill lands inside the step back
// (the previous save written, or a damaged one kept aside first), and the
// step back is checked the same way: a whole record no newer than the save,
// never older than before. Now and then the step back is damaged on purpose
// before a run: what it held must survive, moved aside, never written over.
//
//   kill_test SAVE_LOOP_PROGRAM [KILLS]

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/file_store.h"
#include "data/player_record.h"

namespace fs = std::filesystem;

namespace {

// How long a run may take to reach its step back: a hang guard, never met
// by a run that works.
inline constexpr int STEP_WATCHDOG_MS = 30000;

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

std::string read(const fs::path& path) {
    return tg::readWholeFile(path.string()).value_or("");
}

// Starts PROGRAM ARGS... in a child (closing `parentEnd` there) and returns
// once the program runs: the child's end of a close-on-exec pipe closes at a
// successful exec, or carries exec's errno when it fails. So the kill's
// random delay falls on the program itself and not on fork and exec, however
// loaded the machine is. Returns the child's pid, or -1 with `why` set.
pid_t startProgram(const std::string& program, const std::vector<std::string>& args, int parentEnd,
                   std::string& why) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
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
        ::close(parentEnd);
        ::execv(program.c_str(), argv.data());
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
    const fs::path previous = dir / "savegame.data.previous";

    std::mt19937 random(12345);
    std::uniform_int_distribution<int> delayMicros(200, 20000);
    // Within the step back: its writes flush to disk, a few milliseconds.
    std::uniform_int_distribution<int> stepMicros(0, 3000);
    long lastVersion = 0, lastPrevious = 0;
    int bad = 0, lost = 0, strayFiles = 0, inStep = 0, planted = 0, destroyed = 0;
    std::vector<std::string> plantedTexts;
    for (int i = 0; i < kills; ++i) {
        const bool duringStep = i % 2 == 1;
        // Damaged on purpose: the next run must keep it aside before it
        // writes the step back.
        // Never over the last one planted while it is still there: on a loaded
        // machine every run may be killed before it kept that one aside, and
        // writing over it would be this test destroying it.
        if (i % 10 == 5 && fs::exists(save) &&
            (plantedTexts.empty() || read(previous) != plantedTexts.back())) {
            const std::string text = "carinventory={['Money']=" + std::to_string(i);
            std::ofstream(previous, std::ios::binary | std::ios::trunc) << text;
            plantedTexts.push_back(text);
            ++planted;
        }
        int steps[2];
        if (::pipe(steps) != 0) return 2;
        std::string why;
        const pid_t child = startProgram(
            program, {dir.string(), "1000000", std::to_string(steps[1])}, steps[0], why);
        ::close(steps[1]);
        if (child < 0) {
            std::fprintf(stderr, "kill_test: cannot run %s (%s)\n", program.c_str(), why.c_str());
            return 2;
        }
        if (duringStep) {
            // The event is the run entering its step back; then a moment into it.
            struct pollfd wait {
                steps[0], POLLIN, 0
            };
            char step;
            if (::poll(&wait, 1, STEP_WATCHDOG_MS) == 1 && ::read(steps[0], &step, 1) == 1) {
                ++inStep;
                std::this_thread::sleep_for(std::chrono::microseconds(stepMicros(random)));
            }
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        }
        ::kill(child, SIGKILL);
        int status = 0;
        const pid_t ended = ::waitpid(child, &status, 0);
        ::close(steps[0]);
        // Only the kill may end it: a save loop that stops on its own (a failed
        // save, a loader error after exec) is a fault, not a kill.
        if (ended != child || !WIFSIGNALED(status)) {
            std::fprintf(stderr, "kill_test: %s ended by itself before the kill (exit %d)\n",
                         program.c_str(), WIFEXITED(status) ? WEXITSTATUS(status) : -1);
            return 2;
        }
        if (!fs::exists(save)) continue;  // killed before its first save
        long version = versionOf(read(save));
        if (version < 0) {
            ++bad;
            fs::copy_file(save, dir / ("bad-" + std::to_string(i)));
        } else if (version < lastVersion) {
            ++lost;
        } else {
            lastVersion = version;
        }
        // The step back: a whole record no newer than the save and never
        // older than before, or a planted text not yet kept aside.
        if (fs::exists(previous)) {
            const std::string text = read(previous);
            const long back = versionOf(text);
            const bool plantedThere = !plantedTexts.empty() && text == plantedTexts.back();
            if (back < 0 && !plantedThere) {
                ++bad;
                fs::copy_file(previous, dir / ("bad-previous-" + std::to_string(i)));
            } else if (back >= 0 && (back > version || back < lastPrevious)) {
                ++lost;
            } else if (back >= 0) {
                lastPrevious = back;
            }
        }
        // The only other files a save may leave are its own scratch copies,
        // which no start ever reads as a save, and the kept-aside step backs.
        for (const auto& e : fs::directory_iterator(dir)) {
            std::string name = e.path().filename().string();
            if (name != "savegame.data" && name != "savegame.data.previous" &&
                name.rfind("savegame.data.tmp-", 0) != 0 &&
                name.rfind("savegame.data.previous.tmp-", 0) != 0 &&
                name.rfind("savegame.data.previous.unreadable", 0) != 0 &&
                name.rfind("bad-", 0) != 0)
                ++strayFiles;
        }
    }
    // Every damaged step back planted is still there: in its place, or kept aside.
    for (const std::string& text : plantedTexts) {
        bool found = read(previous) == text;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind("savegame.data.previous.unreadable", 0) == 0)
                found = found || read(e.path()) == text;
        if (!found) ++destroyed;
    }
    std::printf(
        "%d kills (%d inside the step back), %d unreadable or lost saves (%d unreadable, %d "
        "older than before, %d stray files); %d damaged step backs planted, %d destroyed; last "
        "version %ld\n",
        kills, inStep, bad + lost, bad, lost, strayFiles, planted, destroyed, lastVersion);
    const bool ok = bad + lost + strayFiles + destroyed == 0 && lastVersion > 0 &&
                    inStep >= kills / 2 - kills / 20;
    if (ok) fs::remove_all(dir);
    return ok ? 0 : 1;
}
