#pragma once

// Plays script lines into a host: pointer, key, tilt and host lines act at
// once, `frames` and `tap` hand out frames to the host's loop one at a time.
// The headless runner and the desktop window both drive their frames from
// it, so a script means the same on either.

#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "base/screen.h"
#include "common/screen_control_set.h"
#include "common/script_line.h"
#include "platform/platform.h"
#include "pull/pull_layout.h"
#include "pull/pull_snapshot.h"

namespace tg {

// What a script line can do to the running game.
class ScriptTarget {
public:
    virtual ~ScriptTarget() = default;
    virtual void scriptPointer(const std::string& verb, int pointer, double x, double y) = 0;
    virtual void scriptSpecialKey(int key) = 0;
    virtual void scriptCharacter(int code) = 0;
    virtual void scriptTilt(Vec3 reading) = 0;
    virtual void scriptHostMessage(const std::string& text) = 0;
    virtual void scriptReply(const std::string& command, const std::string& text) = 0;
    virtual void scriptClock(double seconds) = 0;
    // The viewport becomes width x height pixels at `density` pixels per point.
    virtual void scriptViewport(int width, int height, double density) = 0;
    virtual void scriptPrint(const std::string& what) = 0;  // money, selected, mode, record, ...
    // A key of the keyboard by its script name ("up", "tab", "w", ...).
    virtual void scriptKey(const std::string& /*name*/, bool /*down*/) {}
    // A game pad: "attach", "detach", a button "down" or "up", or an axis
    // at a raw SDL value.
    virtual void scriptPad(const std::string& /*verb*/, const std::string& /*name*/, int /*raw*/) {}
    // True once the game has ended the run (it asked to quit): no further
    // line runs and no further frame is handed out.
    virtual bool scriptStopped() const { return false; }
    // Where a named place is now, pixels; none when nothing has that name.
    virtual std::optional<Point> scriptPlace(const std::string& /*name*/) { return std::nullopt; }
};

// A named place of a host: a place of the pull's controls ("throttleTop",
// "throttleBottom", "clutchTop", "clutchBottom", "nitrous") during a pull,
// else the centre of the hit area of a platform control (the topmost first)
// or of a game-drawn one, by name.
std::optional<Point> findPlace(const std::string& name, const ScreenControlSet& controls,
                               const std::vector<DrawnControl>& drawn,
                               const std::optional<PullControlPlaces>& pull);

// The line `print pull` prints: "pull STATE maxDistance FEET throttle V
// clutch V distance FEET".
std::string pullLine(const PullSnapshot& pull);
// "ghost NAME maxDistance FEET ended 0|1 practice 0|1", or "ghost none".
std::string ghostLine(const std::optional<PullSnapshot>& pull);

class ScriptPlayer {
public:
    // Reads the whole script; false (with *error) on a line it cannot read,
    // before anything has run. The lines before the bad one stay loaded, for
    // a host that plays up to the fault.
    bool load(std::istream& in, std::string* error);

    // Runs the lines at the top that only set up the host (replies, clock,
    // viewport, tilt), as the headless runner does before the game boots.
    void runSetUp(ScriptTarget& target);

    // Runs lines until the next frame is due and returns its delta in
    // seconds; none once the script is over.
    std::optional<double> nextFrame(ScriptTarget& target);
    bool finished() const { return finished_; }
    // Why the script stopped short, when a line could not run (a place that
    // is not on the screen); empty otherwise.
    const std::string& runError() const { return runError_; }
    // Whether lines remain to run (after runSetUp: whether the game is needed).
    bool linesLeft() const { return next_ < lines_.size(); }

private:
    void run(const ScriptLine& line, ScriptTarget& target);
    // The pointer position of a line: its X Y, or where its place is now.
    std::optional<Point> where(const ScriptLine& line, ScriptTarget& target);
    std::optional<double> frameOf(double dt);

    std::vector<ScriptLine> lines_;
    std::size_t next_ = 0;
    int framesLeft_ = 0;
    double frameDelta_ = SCRIPT_FRAME_SECONDS;
    // A tap releases its pointer after its first frame.
    std::optional<std::pair<double, double>> tapUp_;
    // `key NAME` lets its key go after the next frame.
    std::optional<std::string> keyUp_;
    bool keyUpArmed_ = false;
    bool tapSecondFrame_ = false;
    bool finished_ = false;
    std::string runError_;
    // An `await` under way: its place, and the frames it may still wait.
    std::optional<std::string> awaitPlace_;
    int awaitLeft_ = 0;
};

}  // namespace tg
