// A real process that saves the player record in a loop, the way the game
// does after options toggles and purchases. Version k of the record has
// Money 600 + k, its sound setting on for even k, and k parts in one bin,
// so a reader can tell exactly which version a file holds.
//
//   tillgrove-save-loop STORAGE_DIR [COUNT [SIGNAL_FD]]
//
// With SIGNAL_FD, a byte is written to that descriptor as each write of the
// step back (the previous save, or a copy of it kept aside) begins, so that
// a test can kill the process inside that step.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "data/player_record.h"
#include "headless/headless_platform.h"

namespace {

class SignallingPlatform : public tg::HeadlessPlatform {
public:
    SignallingPlatform(std::string directory, int signalFd)
        : HeadlessPlatform(std::move(directory)), signal_(signalFd) {}
    bool writeFileAtomically(const std::string& path, const std::string& contents,
                             std::string* error) override {
        if (signal_ >= 0 && path.find(".previous") != std::string::npos) {
            const char step = 'p';
            (void)!::write(signal_, &step, 1);  // never waits: the pipe does not block
        }
        return HeadlessPlatform::writeFileAtomically(path, contents, error);
    }

private:
    int signal_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tillgrove-save-loop STORAGE_DIR [COUNT [SIGNAL_FD]]\n");
        return 2;
    }
    long count = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 1000000;
    const int signalFd = argc > 3 ? static_cast<int>(std::strtol(argv[3], nullptr, 10)) : -1;
    if (signalFd >= 0) ::fcntl(signalFd, F_SETFL, ::fcntl(signalFd, F_GETFL) | O_NONBLOCK);
    SignallingPlatform platform(argv[1], signalFd);
    tg::PlayerRecord record;
    record.load(platform);
    long start = static_cast<long>(record.money()) - 600;
    if (start < 0) start = 0;
    for (long k = start + 1; k <= start + count; ++k) {
        record.setMoney(600 + static_cast<double>(k));
        record.setFlag("soundEnabled", k % 2 == 0);
        tg::Value& bin = record.root["Parts"][""]["Rods"];
        std::string part = "Part" + std::to_string(k);
        bin[part] = part;
        if (!record.save(platform)) return 1;
    }
    return 0;
}
