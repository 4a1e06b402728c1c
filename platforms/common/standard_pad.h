#pragma once

// A pad as a browser's Gamepad API reports it in its "standard" mapping,
// read once a frame and handed to GameInput as the desktop's pad events
// are: buttons pressed and let go, the triggers as pedals, the left stick.

#include <array>

#include "common/game_input.h"

namespace tg {

// The standard mapping's button numbers.
inline constexpr int PAD_A = 0, PAD_B = 1, PAD_X = 2, PAD_Y = 3;
inline constexpr int PAD_LEFT_TRIGGER = 6, PAD_RIGHT_TRIGGER = 7, PAD_START = 9;
inline constexpr int PAD_UP = 12, PAD_DOWN = 13, PAD_LEFT = 14, PAD_RIGHT = 15;
inline constexpr int PAD_BUTTONS = 17;
// A button counts as pressed past this share of its travel.
inline constexpr double PAD_PRESSED = 0.5;

struct StandardPadReading {
    bool connected = false;
    std::array<double, PAD_BUTTONS> buttons{};  // 0 released to 1 pressed
    std::array<double, 4> axes{};               // sticks, -1 to 1, right and down positive
};

class StandardPad {
public:
    // Hands what changed since the last reading to `input` (the buttons only
    // when `buttons`: a message box on screen takes them itself). A pad that
    // went away lets go of all it held.
    void read(const StandardPadReading& now, GameInput& input, bool buttons = true);
    // Whether `button` went down with the last reading.
    bool justPressed(int button) const { return justPressed_[static_cast<std::size_t>(button)]; }

private:
    StandardPadReading last_;
    std::array<bool, PAD_BUTTONS> justPressed_{};
};

}  // namespace tg
