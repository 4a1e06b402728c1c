#pragma once

// The desktop program's command line.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/online_client.h"
#include "common/online_transport.h"
#include "platform/native_host.h"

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
    std::string server;  // the pull server's address; empty: the setting file's, if any
    // A challenge to race once the game has loaded: its link or the pull's id.
    std::string challenge;
    // The game's page that challenge links point at; empty: the pull
    // server's own address (the page hosted beside its API).
    std::string site;
};

// Where a challenge link points: the --site option, else the server's origin.
std::string challengeSite(const std::string& siteOption, const ServerAddress& server);

// False (after saying why on stderr) on a bad command line.
bool parseDesktopOptions(int argc, char** argv, DesktopOptions& options);
void printDesktopUsage();

// Where the asset pack is when --assets does not say: "assets" beside the
// program (the build tree), then `fromProgram` taken from the program's
// folder (an installed tree, wherever it was put), then `installed` (where
// `make install` put it). The first that exists; the build tree's when none.
// programDir ends with a slash, as SDL_GetBasePath gives it.
std::string findAssetPack(const std::string& programDir, const std::string& fromProgram,
                          const std::string& installed,
                          const std::function<bool(const std::string&)>& exists);

}  // namespace tg
