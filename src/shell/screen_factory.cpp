#include "shell/screen_factory.h"

#include "shell/game.h"
#include "shell/placeholder_screens.h"

namespace tg {

void createScreens(Game& game) {
    game.mainMenuModule = makePlaceholderScreen(game, MODE_MAINMENU);
    game.garageModule = makePlaceholderScreen(game, MODE_GARAGE);
    game.raceModule = makePlaceholderScreen(game, MODE_RACE);
    game.raceSelectionModule = makePlaceholderScreen(game, MODE_RACESELECTION);
    game.shopModule = makePlaceholderScreen(game, MODE_SHOP);
    game.serviceModule = makePlaceholderScreen(game, MODE_SERVICE);
    game.raceResults = dynamic_cast<RaceResultListener*>(game.raceSelectionModule.get());
}

}  // namespace tg
