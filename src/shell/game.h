#pragma once

// The game controller: the one object through which the host drives the game.
// It owns every mutable thing of a run (screens, player record, random
// generator, hand-over values); there are no mutable globals, so a test can
// run many games in one process.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "data/asset_registry.h"
#include "data/player_record.h"
#include "platform/platform.h"
#include "shell/random.h"
#include "shell/screen.h"

namespace tg {

class UIButton;

enum Mode : int {
    MODE_GARAGE = 0,
    MODE_RACESELECTION = 1,
    MODE_RACE = 2,
    MODE_MAINMENU = 3,
    MODE_SERVICE = 4,
    MODE_SHOP = 5,
};

// Settings the host's promotions open.
struct PromotionSettings {
    std::string promotedPageAddress = "https://www.facebook.com/BrenwickGames";
    std::string promotedAppId = "com.brenwick.zanderpop";
};

class Game : public ScreenControlListener {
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
    void screenControlPointerDown(const std::string& name, double x, double y) override;
    void screenControlPointerMove(const std::string& name, double x, double y) override;
    void screenControlPointerUp(const std::string& name, double x, double y) override;
    void callback(const std::string& callbackData);

    // --- operations for the screens ------------------------------------------
    void setMode(int mode);
    void startMusic();
    void stopMusic();
    void musicEnabled(bool enabled);
    void soundEnabled(bool enabled);
    void drawFooter();
    std::unique_ptr<UIButton> setUpServiceButton(int slot, Screen& screen);
    std::unique_ptr<UIButton> setUpShopButton(int slot, Screen& screen);
    std::unique_ptr<UIButton> setUpGarageButton(int slot, Screen& screen);
    std::unique_ptr<UIButton> setUpBackButton(int slot, Screen& screen);
    void saveGame() { record.save(platform); }
    bool tractorSelected() const { return !record.selectedCar().empty(); }
    // The wall clock in whole seconds, as the gift and the seed use it.
    double nowSeconds() const;

    // Told of every switch of mode, after the music rule and before the new
    // screen's show() (the scripted runner prints "mode N" from it).
    std::function<void(int mode)> modeObserver;

    Platform& platform;
    PromotionSettings promotions;
    AssetRegistry textures;  // `textures`: declared sizes of this run
    PlayerRecord record;     // `carinventory`, alias `SavedGame`
    Random random;

    int mode = MODE_MAINMENU;
    Screen* currentModule = nullptr;
    std::unique_ptr<Screen> mainMenuModule, garageModule, raceModule, raceSelectionModule,
        shopModule, serviceModule;
    RaceResultListener* raceResults = nullptr;  // the pull selection screen

    bool flippedGauges = false;
    bool pointGiftAvailable = false;
    bool modalUp = false;
    bool resetFlag = false;

    // Hand-over from the pull selection to the pull.
    bool raceQuick = true;
    std::optional<double> raceFixedPayout;
    std::optional<double> raceGoalDistance;

    int MUSIC = 0;
    bool musicSettingEnabled = true;

private:
    Screen* moduleForMode(int mode) const;
};

}  // namespace tg
