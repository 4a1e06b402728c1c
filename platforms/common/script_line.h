#pragma once

// One line of a game script (the scripted runner's input format), parsed.
// Every host that replays scripts reads them through this, so a script means
// the same on the headless runner and in a real window.

#include <optional>
#include <string>

namespace tg {

inline constexpr double SCRIPT_FRAME_SECONDS = 1.0 / 60.0;

// How many frames `await` waits at most when the line does not say: ten
// seconds, for an answer from a server on this machine.
inline constexpr int AWAIT_FRAMES = 600;

struct ScriptLine {
    enum class Kind {
        Nothing,  // blank or comment
        Frames,   // frames N [DT]
        Down,     // down X Y [P], or down @PLACE [P]
        Move,
        Up,
        Tap,       // tap X Y, or tap @PLACE
        KeyBack,   // key back
        Key,       // key NAME [down|up]: code 1 down, 0 up, 2 down for one frame
        Pad,       // pad attach|detach, pad BUTTON down|up, pad AXIS RAW
        Char,      // char CODE
        Tilt,      // tilt AX AY AZ
        Host,      // host TEXT
        Reply,     // reply COMMAND TEXT
        Clock,     // clock T
        Viewport,  // viewport W H [DENSITY]
        Print,     // print money|selected|mode|record|focus|pull
        Await,     // await @PLACE [N]: frames until the place is on the screen, at most N
    };
    Kind kind = Kind::Nothing;
    int count = 0;                     // frames
    double dt = SCRIPT_FRAME_SECONDS;  // frames, seconds
    double x = 0, y = 0, z = 0;        // pointer pixels; tilt readings
    int pointer = 0;
    int code = 0;               // char
    int width = 0, height = 0;  // viewport pixels
    double density = 1;         // viewport pixels per point
    double seconds = 0;         // clock
    // A named place instead of X Y: a screen control, a game-drawn control or
    // a place of the pull's controls, found where it is when the line runs.
    std::string place;
    std::string command;  // reply
    std::string text;     // host message, reply text, print target, key or pad name
    std::string verb;     // pad: "attach", "detach", "down", "up" or "axis"
    int raw = 0;          // pad axis: -32768 to 32767, as SDL reports it
};

// Parses one line (a trailing carriage return is ignored). None when the
// line is malformed, with the reason in *error.
std::optional<ScriptLine> parseScriptLine(const std::string& line, std::string* error);

// The whole of `text` as a whole number within a billion either way; none
// otherwise. Script lines and the runner's options read numbers alike.
std::optional<int> parseScriptInt(const std::string& text);

// Lines that only set up the host: run before the game boots when they stand
// at the top of a script.
bool setsUpHostOnly(const ScriptLine& line);

}  // namespace tg
