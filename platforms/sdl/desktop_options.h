#pragma once

// The desktop program's command line.

#include <optional>
#include <string>
#include <vector>

#include "shell/game.h"

namespace tg {

struct Screenshot {
    std::string file;  // PNG
    int frame = 0;     // counted from 1: the first drawn frame is frame 1
};

struct DesktopOptions {
    std::string assets;      // empty: the pack beside the program (build/assets)
    std::string storage;     // empty: the user's data directory
    std::string oldStorage;  // empty: the older directory
    std::string script;      // empty: no script
    std::vector<Screenshot> screenshots;
    std::optional<int> benchFrames;
    std::optional<unsigned long long> seed;
    int width = 1280, height = 768;  // window, pixels
    // Drawing pixels per point, as a phone's screen has them (touch areas
    // are sized in points); none: the window's own.
    std::optional<double> density;
    bool fullScreen = false;
    bool keepOpen = false;  // stay open for play when the script is over
    PromotionSettings promotions;
};

// False (after saying why on stderr) on a bad command line.
bool parseDesktopOptions(int argc, char** argv, DesktopOptions& options);
void printDesktopUsage();

}  // namespace tg
