#pragma once

// What the screens, the pull and their widgets share for one run of the
// game, handed down by reference from the controller that owns it all. The
// folders below the controller see the game only through this: the platform,
// the asset registry, the player record, the random generator, the settings
// the screens read and the few requests a screen may make of the controller.

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/random.h"
#include "platform/platform.h"

namespace tg {

class AssetRegistry;
class PlayerRecord;
struct CareerAction;

// The screen on show; the numbers are what the scripted runner prints.
enum class Mode : int {
    Garage = 0,
    RaceSelection = 1,
    Race = 2,
    MainMenu = 3,
    Service = 4,
    Shop = 5
};
inline constexpr Mode MODE_GARAGE = Mode::Garage;
inline constexpr Mode MODE_RACESELECTION = Mode::RaceSelection;
inline constexpr Mode MODE_RACE = Mode::Race;
inline constexpr Mode MODE_MAINMENU = Mode::MainMenu;
inline constexpr Mode MODE_SERVICE = Mode::Service;
inline constexpr Mode MODE_SHOP = Mode::Shop;
inline constexpr int MODE_COUNT = 6;
inline constexpr int modeNumber(Mode mode) {
    return static_cast<int>(mode);
}

// What the pull selection hands to the pull: a free quick pull, or an event
// with its goal and payout.
// A board pull raced as a ghost (pull/ghost_pull.h).
struct GhostPull;

struct PullEntry {
    bool quick = true;
    std::optional<double> goalDistance{};  // feet
    std::optional<double> fixedPayout{};   // points
    // The event: 1 to 9 of the selected tractor's class, 0 a quick pull.
    int event = 0;
    // Another player's pull, run beside this one on its track.
    std::shared_ptr<const GhostPull> ghost{};
};

// The controller's state the screens read and set.
struct Settings {
    bool flippedGauges = false;       // "Swap Controls": sliders and gauges mirrored
    bool modalUp = false;             // the options overlay is open
    bool pointGiftAvailable = false;  // the hourly gift waits for the main menu
    PromotionSettings promotions;
    // The day's track of each board (the seed of its ranked pulls today), as
    // the host last told it; none offline.
    std::map<int, std::uint32_t> todaysTracks;
};

// What a screen may ask of the controller above it.
class Controller {
public:
    virtual ~Controller() = default;
    // The current screen has cleaned up; show the screen of `mode`.
    virtual void setMode(Mode mode) = 0;
    // Hands `entry` to the pull and shows it.
    virtual void startPull(const PullEntry& entry) = 0;
    // The entry of the pull that was started last.
    virtual const PullEntry& pullEntry() const = 0;
    // The options overlay's sound and music switches, with the music rule.
    virtual void musicEnabled(bool enabled) = 0;
    virtual void soundEnabled(bool enabled) = 0;
    // The player record has just been written to disk whole.
    virtual void recordSaved() {}
    // A board pull the player chose to race (from the boards or a challenge
    // link), waiting for the pull selection; none when there is none.
    virtual std::shared_ptr<const GhostPull> pendingGhost() const { return nullptr; }
    virtual void dropPendingGhost() {}
    // A step of the career has just been taken on the record (the host may
    // keep a career elsewhere too).
    virtual void careerStep(const CareerAction& /*action*/) {}
};

// What a widget draws with: the platform and the declared texture sizes.
struct UiContext {
    Platform& platform;
    AssetRegistry& textures;
};

struct GameContext : UiContext {
    PlayerRecord& record;  // `carinventory`
    Random& random;
    Settings& settings;
    Controller& controller;

    // The wall clock in whole seconds, as the gift and the seed use it.
    double nowSeconds() const { return std::floor(platform.host().wallClockSeconds()); }
};

}  // namespace tg
