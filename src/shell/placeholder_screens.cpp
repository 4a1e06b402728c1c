/*
 * Stands in for real screens by counting the calls it gets and drawing a caption. On the back key
 * update() clears the controls and switches to the main menu, whose own version saves and asks the
 * host to quit instead. The counters are public, so the code driving the screens can check which
 * calls arrived.
 */
#include "shell/placeholder_screens.h"

#include "shell/game.h"

namespace tg {

PlaceholderScreen::PlaceholderScreen(Game& game, int mode, std::string caption)
    : game_(game), mode_(mode), caption_(std::move(caption)) {}

void PlaceholderScreen::show() {
    ++shows;
}

void PlaceholderScreen::update(double /*delta*/) {
    ++updates;
    if (game_.platform.lastSpecialKey() == SPECIAL_KEY_BACK) {
        // Clean up before the switch: setMode() runs the next screen's show() at once, and a later
        // cleanUp() would take away any controls it had put up.
        cleanUp();
        game_.setMode(MODE_MAINMENU);
    }
}

void PlaceholderScreen::render() {
    ++renders;
    Platform& platform = game_.platform;
    platform.drawText("ui", caption_, platform.viewportWidth() / 2.0,
                      platform.viewportHeight() / 2.0, true);
    if (mode_ != MODE_RACE) game_.drawFooter();
}

void PlaceholderScreen::cleanUp() {
    ++cleanUps;
    game_.platform.removeAllScreenControls();
}

PlaceholderMainMenu::PlaceholderMainMenu(Game& game)
    : PlaceholderScreen(game, MODE_MAINMENU, "Main Menu") {}

void PlaceholderMainMenu::show() {
    PlaceholderScreen::show();
    if (game_.pointGiftAvailable) {
        // Cleared before the grant, so coming back to the menu in the same run gives nothing more.
        game_.pointGiftAvailable = false;
        game_.record.addMoney(5);
        // Restarts the hour, and the one save below stores it together with the points.
        game_.record.root.set("lastGiftTime", game_.nowSeconds());
        game_.platform.messageBox("Gift",
                                  "5 points have been added to your account.  Thanks for playing!");
        game_.saveGame();
    }
}

void PlaceholderMainMenu::update(double /*delta*/) {
    // Counts for itself, since the base update() would answer the back key by reopening this menu.
    ++updates;
    if (game_.platform.lastSpecialKey() == SPECIAL_KEY_BACK) {
        cleanUp();
        game_.saveGame();
        game_.platform.requestQuit();
    }
}

std::unique_ptr<Screen> makePlaceholderScreen(Game& game, int mode) {
    switch (mode) {
        case MODE_MAINMENU:
            return std::make_unique<PlaceholderMainMenu>(game);
        case MODE_GARAGE:
            return std::make_unique<PlaceholderScreen>(game, mode, "Garage");
        case MODE_RACE:
            return std::make_unique<PlaceholderScreen>(game, mode, "Pull");
        case MODE_RACESELECTION:
            return std::make_unique<PlaceholderScreen>(game, mode, "Pull Selection");
        case MODE_SHOP:
            return std::make_unique<PlaceholderScreen>(game, mode, "Shop");
        case MODE_SERVICE:
            return std::make_unique<PlaceholderScreen>(game, mode, "Service");
        // An unknown mode gives null, so callers must check.
        default:
            return nullptr;
    }
}

}  // namespace tg
