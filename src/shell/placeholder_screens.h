#pragma once

// Minimal screens for the modes whose real screens are not in the game yet:
// each one shows a caption, goes back to the main menu on the back key, and
// the main menu one grants the hourly gift and quits on the back key, so the
// controller and the runner can be driven end to end.

#include <memory>
#include <string>

#include "shell/screen.h"

namespace tg {

class Game;

class PlaceholderScreen : public Screen {
public:
    PlaceholderScreen(Game& game, int mode, std::string caption);
    void show() override;
    void update(double delta) override;
    void render() override;
    void cleanUp() override;

    int shows = 0, updates = 0, renders = 0, cleanUps = 0;

protected:
    Game& game_;
    int mode_;
    std::string caption_;
};

class PlaceholderMainMenu : public PlaceholderScreen {
public:
    explicit PlaceholderMainMenu(Game& game);
    void show() override;
    void update(double delta) override;
};

std::unique_ptr<Screen> makePlaceholderScreen(Game& game, int mode);

}  // namespace tg
