/*
 * Makes the screens, each holding a reference to the game that owns it, then links up the listener
 * for pull results.
 */
#include "shell/screen_factory.h"

#include "pull/race.h"
#include "screens/garage.h"
#include "screens/main_menu.h"
#include "screens/race_selection.h"
#include "screens/service.h"
#include "screens/shop.h"
#include "shell/game.h"

namespace tg {

void createScreens(Game& game) {
    game.mainMenuModule = std::make_unique<MainMenu>(game);
    game.garageModule = std::make_unique<Garage>(game);
    game.raceModule = std::make_unique<Race>(game);
    game.raceSelectionModule = std::make_unique<RaceSelection>(game);
    game.shopModule = std::make_unique<Shop>(game);
    game.serviceModule = std::make_unique<Service>(game);
    // A non-owning pointer into the screen made above; it must be set again if that screen is
    // replaced.
    game.raceResults = dynamic_cast<RaceResultListener*>(game.raceSelectionModule.get());
}

}  // namespace tg
