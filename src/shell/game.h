#pragma once

// The game controller: the one object through which the host drives the game.
// It owns every mutable thing of a run (the six screens, the player record,
// the random generator, the settings and the hand-over from the pull
// selection to the pull) and hands the screens a GameContext; there are no
// mutable globals, so a test can run many games in one process.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/game_context.h"
#include "base/screen.h"
#include "data/asset_registry.h"
#include "data/player_record.h"
#include "platform/platform.h"
#include "pull/pull_snapshot.h"
#include "pull/pull_start.h"
#include "pull/pull_state.h"

namespace tg {

class Garage;
class MainMenu;
class Race;
class RaceSelection;
class Service;
class Shop;

class Game : public ScreenControlListener, public Controller {
public:
    explicit Game(Platform& platform, PromotionSettings promotions = {});
    ~Game() override;
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // --- host entry points --------------------------------------------------
    void init();
    void reset(bool invalidate = false);
    void update(double tickDelta);
    void render();
    // The viewport may have changed size or density (the game also looks
    // before every update and every render): if it has, the screen on show
    // lays itself out again, keeping its state. Hosts call it as soon as
    // they know, so that no touch meets a control at its old place.
    void checkViewport();
    void screenControlPointerDown(const std::string& name, double x, double y) override;
    void screenControlPointerMove(const std::string& name, double x, double y) override;
    void screenControlPointerUp(const std::string& name, double x, double y) override;
    void callback(const std::string& callbackData);

    // --- what the screens may ask (Controller) ---------------------------------
    void setMode(Mode mode) override;
    void startPull(const PullEntry& entry) override;
    // The same with what a tool fixes beyond the entry (the track factor, a
    // recorded pull's inputs).
    void startPull(const PullStart& start);
    const PullEntry& pullEntry() const override { return pullEntry_; }
    void musicEnabled(bool enabled) override;
    void soundEnabled(bool enabled) override;
    // Acknowledges the awards that were waiting for a save.
    void recordSaved() override;
    std::shared_ptr<const GhostPull> pendingGhost() const override { return pendingGhost_; }
    void dropPendingGhost() override { pendingGhost_.reset(); }
    // Tells the host of the step ("careerAction JSON"), for a career it keeps.
    void careerStep(const CareerAction& action) override;

    // --- a career kept by the host (the online career) ------------------------
    // Takes `record` as the player's record in place of the one on show,
    // which is kept beside the save; the device's settings stay, the game
    // returns to the main menu and says `notice` in a box ("Career"). False,
    // and nothing changes, during a pull or when the record on show cannot
    // be kept: the host asks again later.
    bool adoptCareer(const Value& record, const std::string& notice);
    // Points from the offer wall reach a career on a server through the
    // server: the host's award message is then not added here.
    void setAwardsFromServer(bool fromServer) { awardsFromServer_ = fromServer; }

    void startMusic();
    void stopMusic();
    void saveGame() { tg::saveGame(context_); }
    Mode mode() const { return mode_; }
    // The pull as hosts and tools may see it; none unless a pull is on show.
    std::optional<PullSnapshot> pullSnapshot() const;
    // The pull's state (as in its snapshot), none outside a pull.
    std::optional<PullState> pullState() const;
    // The game-drawn controls of the screen on show that take a touch now,
    // topmost first (the platform's own controls are the platform's).
    std::vector<DrawnControl> drawnControls() const;
    // The keyboard or pad turns the knob `name` of the screen on show.
    void adjust(const std::string& name, int steps, bool fine);
    GameContext& context() { return context_; }

    // Told of every switch of mode, after the music rule and before the new
    // screen's show() (the scripted runner prints "mode N" from it).
    void setModeObserver(std::function<void(Mode mode)> observer) {
        modeObserver_ = std::move(observer);
    }

    // The run's state, owned here and shared with the screens through context().
    PlayerRecord& record() { return record_; }
    const PlayerRecord& record() const { return record_; }
    Settings& settings() { return settings_; }
    const Settings& settings() const { return settings_; }
    Random& random() { return random_; }
    AssetRegistry& textures() { return textures_; }
    // A reset the game asks of the host at the next update, as the reset key does.
    void requestReset() { resetFlag_ = true; }
    bool resetRequested() const { return resetFlag_; }
    bool musicPlaying() const { return music_ == 1; }
    bool musicSettingEnabled() const { return musicSettingEnabled_; }

    // The screens, for tests that look inside one (null before init, and
    // for a screen replaced by useScreen).
    Screen* currentModule() const { return currentModule_; }
    MainMenu* mainMenuModule() const { return mainMenu_; }
    Garage* garageModule() const { return garage_; }
    Race* raceModule() const { return race_; }
    RaceSelection* raceSelectionModule() const { return raceSelection_; }
    Shop* shopModule() const { return shop_; }
    Service* serviceModule() const { return service_; }
    // Puts `screen` in the place of the mode's own screen (tests of the
    // controller use stand-ins).
    void useScreen(Mode mode, std::unique_ptr<Screen> screen);

private:
    // Before context_, which refers to them.
    Platform& platform_;
    AssetRegistry textures_;  // `textures`: declared sizes of this run
    PlayerRecord record_;     // `carinventory`, alias `SavedGame`
    Random random_;
    Settings settings_;
    bool resetFlag_ = false;  // a reset asked for by the game itself
    int music_ = 0;           // `MUSIC`: 1 while the menu music plays
    bool musicSettingEnabled_ = true;
    bool awardsFromServer_ = false;
    std::function<void(Mode mode)> modeObserver_;

    void createScreens();
    // Drawn over every screen while progress is not being kept.
    void drawStorageNotice();
    Screen* moduleForMode(Mode mode) const;

    // The viewport the screen on show was laid out for.
    struct ViewportShape {
        int width = 0, height = 0;  // pixels
        double pixelsPerPoint = 1;
        bool operator==(const ViewportShape&) const = default;
    };
    ViewportShape currentShape() const;

    GameContext context_;
    ViewportShape laidOutFor_;
    Mode mode_ = MODE_MAINMENU;
    Screen* currentModule_ = nullptr;
    std::array<std::unique_ptr<Screen>, MODE_COUNT> screens_;  // by mode
    MainMenu* mainMenu_ = nullptr;
    Garage* garage_ = nullptr;
    Race* race_ = nullptr;
    RaceSelection* raceSelection_ = nullptr;
    Shop* shop_ = nullptr;
    Service* service_ = nullptr;
    PullEntry pullEntry_;  // handed from the pull selection to the pull
    // Amount texts of awards added to the balance and not yet on disk.
    std::vector<std::string> awardsToAcknowledge_;
    // The host's "ghostPull JSON": a board pull to race.
    void ghostPullArrived(const std::string& json);
    std::shared_ptr<const GhostPull> pendingGhost_;
};

}  // namespace tg
