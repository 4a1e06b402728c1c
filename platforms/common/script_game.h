#pragma once

// What a script's `print` lines and named places ask of the running game,
// the same in the headless runner and in the desktop window.

#include <optional>
#include <string>

#include "base/point.h"
#include "common/focus.h"
#include "common/screen_control_set.h"

namespace tg {

class Game;

// Where the named place is now (findPlace of script_player.h, over the
// host's controls and the game's own).
std::optional<Point> gamePlace(const Game& game, const ScreenControlSet& controls,
                               const std::string& name);

// The line `print WHAT` prints: "money N", "selected NAME", "mode N", the
// record's save text, "focus NAME" ("none" while the ring is hidden) or the
// pull's line.
std::string printedLine(const Game& game, const FocusNavigator& focus, const std::string& what);

}  // namespace tg
