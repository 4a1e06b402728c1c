/*
 * Answers a script's questions about the running game, read from a const Game at the moment of the
 * call; finding places and wording the pull and ghost lines are left to shared helpers.
 */
#include "common/script_game.h"

#include "base/number_text.h"
#include "common/script_player.h"
#include "shell/game.h"

namespace tg {

std::optional<Point> gamePlace(const Game& game, const ScreenControlSet& controls,
                               const std::string& name) {
    std::optional<PullControlPlaces> pull;
    // With no pull on, `pull` stays empty and findPlace is given no pull controls.
    if (std::optional<PullSnapshot> s = game.pullSnapshot()) pull = s->places;
    return findPlace(name, controls, game.drawnControls(), pull);
}

std::string printedLine(const Game& game, const FocusNavigator& focus, const std::string& what) {
    if (what == "money") return "money " + formatNumber(game.record().money());
    if (what == "selected") return "selected " + game.record().selectedCar();
    if (what == "mode") return "mode " + formatNumber(modeNumber(game.mode()));
    if (what == "record") return game.record().saveText();
    if (what == "focus") {
        const FocusTarget* f = focus.focused();
        return "focus " + (f != nullptr && focus.visible() ? f->name : std::string("none"));
    }
    if (what == "pull") {
        std::optional<PullSnapshot> s = game.pullSnapshot();
        return s ? pullLine(*s) : std::string("pull none");
    }
    if (what == "ghost") return ghostLine(game.pullSnapshot());
    // The parser lets through just the seven words tested above, so a new one must be added in
    // both places.
    return "";
}

}  // namespace tg
