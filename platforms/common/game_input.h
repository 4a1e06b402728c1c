#pragma once

// Keyboard and game pad, in every host's own terms turned into the game's:
// the menus' focus (moves, presses that tap the focused button, the back
// button) and the pull's held controls (pedals, keys, nitrous), plus the
// stick's tilt. Hosts map their key codes and pad events to the names here;
// scripts use the same names.

#include <optional>
#include <string>
#include <vector>

#include "base/point.h"
#include "base/screen.h"
#include "common/focus.h"
#include "common/screen_control_set.h"
#include "platform/input.h"

namespace tg {

enum class InputKey {
    Up,
    Down,
    Left,
    Right,
    ShiftLeft,  // a knob's fine step
    ShiftRight,
    Tab,
    ShiftTab,
    Enter,
    Space,
    W,
    S,
    N
};

enum class PadButton { A, B, X, Y, Up, Down, Left, Right, Start };
enum class PadAxis { LeftX, LeftY, LeftTrigger, RightTrigger };

// The stick fully over tilts the tractor as far as a device turned this far.
inline constexpr double STICK_TILT_DEGREES = 30;

// Script names: "up", "down", "left", "right", "shift-left", "shift-right",
// "tab", "shift-tab", "enter", "space", "w", "s", "n"; pad buttons "a", "b", "x", "y", "dpup",
// "dpdown", "dpleft", "dpright", "start"; axes "leftx", "lefty",
// "lefttrigger", "righttrigger".
std::optional<InputKey> inputKeyNamed(const std::string& name);
std::optional<PadButton> padButtonNamed(const std::string& name);
std::optional<PadAxis> padAxisNamed(const std::string& name);

// A browser's key code (KeyboardEvent.keyCode, letters in lower case as the
// desktop reports them) with Shift held or not; none for a key the game
// does not play with.
std::optional<InputKey> inputKeyForBrowser(int keyCode, bool shift);

// An axis's value from SDL's game controller reading: sticks -32768 to
// 32767, triggers 0 to 32767.
double padAxisValue(PadAxis axis, int raw);
// What SDL's game controller reads from a raw joystick axis (-32768 to
// 32767) of a pad: a trigger's whole travel becomes 0 to 32767. Scripts give
// raw values, as SDL's virtual pad takes them, and mean the same everywhere.
int controllerAxisFromRaw(PadAxis axis, int raw);

// The buttons of the screen on show that the focus may visit: the platform's
// interactive controls and the game-drawn ones, one per name, as drawn, with
// their middle on the viewport of width x height pixels (menus slid away
// wait off screen). A game-drawn control named as a platform one tells more
// of it: its focus name, whether it holds the focus, is a knob, or is never
// visited.
std::vector<FocusTarget> focusTargets(const ScreenControlSet& controls,
                                      const std::vector<DrawnControl>& drawn, double width,
                                      double height);
// Whether the focus has buttons to visit: the menus, the pull's replay and
// result board, not the pull itself (there the keys drive). pullState is
// the pull snapshot's state, none outside a pull.
bool focusWanted(const std::optional<std::string>& pullState);

class GameInput {
public:
    // `repeat`: the keyboard's own repeat of a held key, which moves the
    // focus again but holds nothing new.
    void key(InputKey key, bool down, bool repeat = false);
    void padButton(PadButton button, bool down);
    // Sticks -1 to 1 (right and down positive), triggers 0 to 1.
    void padAxis(PadAxis axis, double value);
    // The pad went away: everything it held is let go.
    void padRemoved();
    // The window lost the keyboard: every key is let go.
    void keysReleased();
    // A mouse or a finger was used: the focus ring hides.
    void pointerUsed() {
        focus_.hide();
        lastUsed_ = PlayedWith::Pointer;
    }
    PlayedWith lastUsed() const { return lastUsed_; }

    HeldControls held() const;
    // The stick's x (-1 left to 1 right) when pushed off its middle.
    std::optional<double> stickTilt() const;
    // What an accelerometer would read for the stick's tilt: fully over,
    // as far as a device turned by STICK_TILT_DEGREES. None at the middle.
    std::optional<Vec3> stickTiltReading() const;

    // What to do before the next update of the game.
    struct Adjustment {
        std::string name;  // the focused knob
        int steps = 0;     // negative: to the left
        bool fine = false;
    };
    struct Step {
        std::optional<Point> release;  // pointer 0 up here: the end of the last press
        std::optional<Point> press;    // pointer 0 down here: the focused button
        bool back = false;             // the back key
        std::optional<Adjustment> adjust;
    };
    // Takes the screen's buttons as they are now and spends one waiting move
    // or press; one press at a time, each held for one update, as a tap is.
    // `screen` tells one screen from another (the game's mode): on another,
    // the focus starts afresh.
    Step beforeUpdate(std::vector<FocusTarget> targets, bool wanted, int screen = 0);

    const FocusNavigator& focus() const { return focus_; }

private:
    enum class Nav { Up, Down, Left, Right, Next, Previous, Press, Back, FineLeft, FineRight };
    void wait(Nav n, PlayedWith from) {
        waiting_.push_back(n);
        lastUsed_ = from;
    }
    void stickToward(double value, int& pushed, Nav negative, Nav positive);

    FocusNavigator focus_;
    std::vector<Nav> waiting_;
    std::optional<Point> pressed_;
    bool throttleKeys_[2] = {false, false};  // Up, W
    bool clutchKeys_[2] = {false, false};    // Down, S
    bool nitrousKey_ = false;
    bool nitrousButton_ = false;
    double leftX_ = 0, leftY_ = 0;   // -1 to 1
    int pushedX_ = 0, pushedY_ = 0;  // -1, 0 or 1: a push that has counted
    double leftTrigger_ = 0, rightTrigger_ = 0;
    PlayedWith lastUsed_ = PlayedWith::Pointer;
    std::optional<int> screen_;
};

}  // namespace tg
