/*
 * Carries out parsed script lines as calls on a ScriptTarget and paces the host's loop by the
 * frame times it returns. load fills lines_, runSetUp may use up the leading set-up lines, and the
 * host then calls nextFrame for each frame; the last two share next_, so a line runs once. Lines
 * that take time (frames, tap, await) only leave pending state in run, and nextFrame works that
 * off before it runs another line. A place that cannot be found sets runError_, which ends the
 * script.
 */
#include "common/script_player.h"

#include "base/number_text.h"

namespace tg {

std::optional<Point> findPlace(const std::string& name, const ScreenControlSet& controls,
                               const std::vector<DrawnControl>& drawn,
                               const std::optional<PullControlPlaces>& pull) {
    if (pull) {
        const std::pair<const char*, Point> places[] = {{"throttleTop", pull->throttleTop},
                                                        {"throttleBottom", pull->throttleBottom},
                                                        {"clutchTop", pull->clutchTop},
                                                        {"clutchBottom", pull->clutchBottom},
                                                        {"nitrous", pull->nitrous}};
        for (const auto& [placeName, at] : places)
            if (name == placeName) return at;
    }
    const auto& list = controls.controls();
    // Backwards, since the topmost control stands last in the list. One that is not interactive is
    // passed over, so the name may still match a control beneath it or a game-drawn one.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (it->name == name && it->interactive)
            return Point{(it->touchLeft + it->touchRight) / 2,
                         (it->touchTop + it->touchBottom) / 2};
    }
    for (const DrawnControl& d : drawn) {
        if (d.name == name)
            return Point{(d.hitLeft + d.hitRight) / 2, (d.hitTop + d.hitBottom) / 2};
    }
    return std::nullopt;
}

std::string pullLine(const PullSnapshot& pull) {
    return "pull " + std::string(pullStateName(pull.state)) + " maxDistance " +
           formatNumber(pull.maxDistance) + " throttle " + formatNumber(pull.throttle) +
           " clutch " + formatNumber(pull.clutch) + " distance " + formatNumber(pull.distance);
}

std::string ghostLine(const std::optional<PullSnapshot>& pull) {
    if (!pull || !pull->ghost) return "ghost none";
    return "ghost " + pull->ghostName + " maxDistance " + formatNumber(pull->ghostMaxDistance) +
           " ended " + (pull->ghostEnded ? "1" : "0") + " practice " + (pull->practice ? "1" : "0");
}

bool ScriptPlayer::load(std::istream& in, std::string* error) {
    std::string text;
    int count = 0;
    while (std::getline(in, text)) {
        // Blank and comment lines count too, so the number in an error is the line's number in the
        // script itself.
        ++count;
        std::string why;
        std::optional<ScriptLine> line = parseScriptLine(text, &why);
        if (!line) {
            if (!text.empty() && text.back() == '\r') text.pop_back();
            if (error != nullptr)
                *error = "script line " + std::to_string(count) + ": " + why + ": " + text;
            return false;
        }
        if (line->kind != ScriptLine::Kind::Nothing) lines_.push_back(std::move(*line));
    }
    return true;
}

void ScriptPlayer::runSetUp(ScriptTarget& target) {
    while (next_ < lines_.size() && setsUpHostOnly(lines_[next_])) run(lines_[next_++], target);
}

// On none the error is already recorded and the caller has only to skip its action; nextFrame ends
// the script on its next pass.
std::optional<Point> ScriptPlayer::where(const ScriptLine& line, ScriptTarget& target) {
    if (line.place.empty()) return Point{line.x, line.y};
    std::optional<Point> at = target.scriptPlace(line.place);
    if (!at) {
        runError_ = "no place named " + line.place + " on the screen";
        finished_ = true;
    }
    return at;
}

void ScriptPlayer::run(const ScriptLine& line, ScriptTarget& target) {
    using Kind = ScriptLine::Kind;
    switch (line.kind) {
        case Kind::Nothing:
            break;
        case Kind::Frames:
            // Nothing is handed out here: with `frames 3`, the next three frames nextFrame returns
            // come from this count. A count of 0 lets the following line run within the same call.
            framesLeft_ = line.count;
            frameDelta_ = line.dt;
            break;
        case Kind::Down:
        case Kind::Move:
        case Kind::Up: {
            const std::optional<Point> at = where(line, target);
            if (!at) break;
            const char* verb = line.kind == Kind::Down   ? "down"
                               : line.kind == Kind::Move ? "move"
                                                         : "up";
            target.scriptPointer(verb, line.pointer, at->x, at->y);
            break;
        }
        case Kind::Tap: {
            const std::optional<Point> at = where(line, target);
            if (!at) break;
            target.scriptPointer("down", 0, at->x, at->y);
            // The spot is kept, so that the release lands where the press did even if the place
            // moves or goes away during the frame.
            tapUp_ = std::make_pair(at->x, at->y);
            break;
        }
        case Kind::KeyBack:
            target.scriptSpecialKey(SPECIAL_KEY_BACK);
            break;
        case Kind::Key:
            target.scriptKey(line.text, line.code != 0);
            if (line.code == 2) keyUp_ = line.text;
            break;
        case Kind::Pad:
            target.scriptPad(line.verb, line.text, line.raw);
            break;
        case Kind::Char:
            target.scriptCharacter(line.code);
            break;
        case Kind::Tilt:
            target.scriptTilt(Vec3{line.x, line.y, line.z});
            break;
        case Kind::Host:
            target.scriptHostMessage(line.text);
            break;
        case Kind::Reply:
            target.scriptReply(line.command, line.text);
            break;
        case Kind::Clock:
            target.scriptClock(line.seconds);
            break;
        case Kind::Viewport:
            target.scriptViewport(line.width, line.height, line.density);
            break;
        case Kind::Print:
            target.scriptPrint(line.text);
            break;
        case Kind::Await:
            awaitPlace_ = line.place;
            awaitLeft_ = line.count;
            break;
    }
}

std::optional<double> ScriptPlayer::frameOf(double dt) {
    // The release is armed only when a frame goes out, so the game has the key down for that
    // frame. `key w` then `frames 2`: down, first frame, and the following nextFrame sends up
    // before the second frame.
    if (keyUp_) keyUpArmed_ = true;
    return dt;
}

std::optional<double> ScriptPlayer::nextFrame(ScriptTarget& target) {
    // Comes before the stop check, so a key pressed for one frame is let go even when this call
    // ends the script. keyUp_ is certain to hold a name here, as frameOf arms only then.
    if (keyUpArmed_) {
        target.scriptKey(*keyUp_, false);
        keyUp_.reset();
        keyUpArmed_ = false;
    }
    for (;;) {
        if (target.scriptStopped() || !runError_.empty()) {
            finished_ = true;
            return std::nullopt;
        }
        if (tapUp_) {
            // A tap is down, a frame, up, a frame.
            if (!tapSecondFrame_) {
                tapSecondFrame_ = true;
                return frameOf(SCRIPT_FRAME_SECONDS);
            }
            target.scriptPointer("up", 0, tapUp_->first, tapUp_->second);
            tapUp_.reset();
            tapSecondFrame_ = false;
            return frameOf(SCRIPT_FRAME_SECONDS);
        }
        if (framesLeft_ > 0) {
            --framesLeft_;
            return frameOf(frameDelta_);
        }
        if (awaitPlace_) {
            // Something on its way from elsewhere (a server's answer): a
            // frame at a time until it shows, within the bound.
            if (target.scriptPlace(*awaitPlace_)) {
                // No frame is spent on success: the next line runs in this same call, while the
                // place is there.
                awaitPlace_.reset();
            } else if (awaitLeft_-- > 0) {
                // Counted after the look: a bound of 2 gives three looks with two frames between
                // them, and a bound of 0 a single look.
                return frameOf(SCRIPT_FRAME_SECONDS);
            } else {
                runError_ = "no place named " + *awaitPlace_ + " came on the screen";
                awaitPlace_.reset();
                continue;
            }
        }
        if (next_ >= lines_.size()) {
            finished_ = true;
            return std::nullopt;
        }
        run(lines_[next_++], target);
    }
}

}  // namespace tg
