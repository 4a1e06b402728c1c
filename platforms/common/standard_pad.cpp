/*
 * Turns whole pad readings into events by comparing each with the one before, kept in last_: read
 * sends GameInput the button, trigger and stick changes and notes the fresh presses for
 * justPressed until the next read.
 */
#include "common/standard_pad.h"

#include <cmath>
#include <utility>

namespace tg {

void StandardPad::read(const StandardPadReading& now, GameInput& input, bool buttons) {
    justPressed_.fill(false);
    if (!now.connected) {
        // Told once, on the reading where the pad goes away; later readings without a pad send
        // nothing.
        if (last_.connected) input.padRemoved();
        last_ = now;
        return;
    }
    static const std::pair<int, PadButton> BUTTONS[] = {
        {PAD_A, PadButton::A},       {PAD_B, PadButton::B},         {PAD_X, PadButton::X},
        {PAD_Y, PadButton::Y},       {PAD_START, PadButton::Start}, {PAD_UP, PadButton::Up},
        {PAD_DOWN, PadButton::Down}, {PAD_LEFT, PadButton::Left},   {PAD_RIGHT, PadButton::Right},
    };
    for (const auto& [n, button] : BUTTONS) {
        const std::size_t i = static_cast<std::size_t>(n);
        const bool was = last_.connected && last_.buttons[i] > PAD_PRESSED;
        const bool is = now.buttons[i] > PAD_PRESSED;
        // Let go always goes through, so nothing stays held past a box.
        if (is != was && (buttons || !is)) input.padButton(button, is);
        // Set whatever `buttons` says, so a message box can ask justPressed for a press that was
        // kept from the game.
        justPressed_[i] = is && !was;
    }
    // The triggers are pedals: their whole travel, as it changes.
    const std::pair<int, PadAxis> TRIGGERS[] = {{PAD_LEFT_TRIGGER, PadAxis::LeftTrigger},
                                                {PAD_RIGHT_TRIGGER, PadAxis::RightTrigger}};
    for (const auto& [n, axis] : TRIGGERS) {
        const std::size_t i = static_cast<std::size_t>(n);
        // On the first reading after a connection both values go out even at rest, because last_
        // says nothing about this pad.
        if (!last_.connected || now.buttons[i] != last_.buttons[i])
            input.padAxis(axis, now.buttons[i]);
    }
    const std::pair<int, PadAxis> STICK[] = {{0, PadAxis::LeftX}, {1, PadAxis::LeftY}};
    for (const auto& [n, axis] : STICK) {
        const std::size_t i = static_cast<std::size_t>(n);
        if (!last_.connected || now.axes[i] != last_.axes[i]) input.padAxis(axis, now.axes[i]);
    }
    last_ = now;
}

}  // namespace tg
