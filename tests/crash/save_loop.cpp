// A real process that saves the player record in a loop, the way the game
// does after options toggles and purchases. Version k of the record has
// Money 600 + k, its sound setting on for even k, and k parts in one bin,
// so a reader can tell exactly which version a file holds.
//
//   tillgrove-save-loop STORAGE_DIR [COUNT]

#include <cstdio>
#include <cstdlib>
#include <string>

#include "data/player_record.h"
#include "headless/headless_platform.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tillgrove-save-loop STORAGE_DIR [COUNT]\n");
        return 2;
    }
    long count = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 1000000;
    tg::HeadlessPlatform platform(argv[1]);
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
