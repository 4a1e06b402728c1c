#pragma once

namespace tg {

class Game;

// The one place where the six screen modules are made, in the controller's
// order: main menu, garage, pull, pull selection, shop, service. Also points
// `game.raceResults` at the pull selection screen when it listens.
void createScreens(Game& game);

}  // namespace tg
