#pragma once

// The main menu: the screen the game opens on and returns to. Six large
// buttons slide in from both sides, the maker's logo and the point balance
// sit above them, and one promotion control invites the player to the
// maker's page or its other ctx. It opens the options overlay, grants the
// hourly gift and quits the game on the back key.
//
// Positions are reference-layout units (1280 x 768).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/screen.h"
#include "ui/dialogs.h"
#include "ui/screen_control.h"

namespace tg {

struct GameContext;
class Options;
class UIButton;

inline constexpr double MAIN_MENU_SLIDE_SPEED = 2000;  // units per second
inline constexpr const char* FACEBOOK_PROMO = "Facebook";
inline constexpr const char* ZANDERPOP_PROMO = "Zanderpop";
inline constexpr double PROMO_X = 983;
inline constexpr double PROMO_Y = 647.92;

// A button of the menu with its own slide: where its centre is now and the
// centre x where the slide ends. `eventName` is what its click-up reports.
struct MenuButton {
    std::unique_ptr<UIButton> button;
    std::string eventName;
    double midX = 0;
    double midY = 0;
    double finalX = 0;
};

class MainMenu : public Screen, public DialogOwner {
public:
    explicit MainMenu(GameContext& ctx);
    ~MainMenu() override;

    void show() override;
    void update(double delta) override;
    void render() override;
    void cleanUp() override;
    // Shared by the game-drawn buttons and the promotion control.
    void screenControlPointerUp(const std::string& name, double x, double y) override;
    void viewportChanged() override;
    std::vector<DrawnControl> drawnControls() const override;
    void optionsMenuCallback(const std::string& info) override;

    // Chooses which promotion to show (if any) and makes its control.
    void makePromoButton();

    // --- what the screen shows (read by tests) --------------------------------
    const std::vector<MenuButton>& leftButtons() const { return leftButtons_; }
    const std::vector<MenuButton>& rightButtons() const { return rightButtons_; }
    const MenuButton* button(const std::string& eventName) const;
    bool optionsOpen() const { return optionsMenu_ != nullptr; }
    const Options* optionsMenu() const { return optionsMenu_.get(); }
    // The promotion control on show: "Facebook", "Zanderpop" or none.
    std::optional<std::string> promotion() const;

    double buttonsHiddenX = 0;          // centre x where the left buttons start
    double buttonsHiddenXRight = 1400;  // and the right ones

private:
    MenuButton makeMenuButton(const std::string& eventName, const std::string& normal,
                              const std::string& pressed, double finalX, double y, double startX);
    void makePromoControl(const std::string& name);
    void removePromoControls();
    void facebookReleased();
    void zanderpopReleased();
    void openOptions();
    void runPending();

    GameContext& ctx_;
    std::vector<MenuButton> leftButtons_;   // Race, Garage, Service, Options
    std::vector<MenuButton> rightButtons_;  // Leaderboard, Shop
    std::unique_ptr<Options> optionsMenu_;
    // An overlay dropped from inside its own callback lives until its call
    // has returned.
    std::unique_ptr<Options> retiredOptions_;
    std::optional<ScreenControl> promo_;
    // A click-up seen during the button loop runs once the loop is done, so a
    // handler that leaves the screen never pulls the buttons from under it.
    std::optional<std::string> pendingClick_;
};

}  // namespace tg
