#include "common/script_player.h"

namespace tg {

bool ScriptPlayer::load(std::istream& in, std::string* error) {
    std::string text;
    int count = 0;
    while (std::getline(in, text)) {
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

void ScriptPlayer::run(const ScriptLine& line, ScriptTarget& target) {
    using Kind = ScriptLine::Kind;
    switch (line.kind) {
        case Kind::Nothing:
            break;
        case Kind::Frames:
            framesLeft_ = line.count;
            frameDelta_ = line.dt;
            break;
        case Kind::Down:
            target.scriptPointer("down", line.pointer, line.x, line.y);
            break;
        case Kind::Move:
            target.scriptPointer("move", line.pointer, line.x, line.y);
            break;
        case Kind::Up:
            target.scriptPointer("up", line.pointer, line.x, line.y);
            break;
        case Kind::Tap:
            target.scriptPointer("down", 0, line.x, line.y);
            tapUp_ = std::make_pair(line.x, line.y);
            break;
        case Kind::KeyBack:
            target.scriptSpecialKey(SPECIAL_KEY_BACK);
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
            target.scriptViewport(line.width, line.height);
            break;
        case Kind::Print:
            target.scriptPrint(line.text);
            break;
    }
}

std::optional<double> ScriptPlayer::nextFrame(ScriptTarget& target) {
    for (;;) {
        if (target.scriptStopped()) {
            finished_ = true;
            return std::nullopt;
        }
        if (tapUp_) {
            // A tap is down, a frame, up, a frame.
            if (!tapSecondFrame_) {
                tapSecondFrame_ = true;
                return SCRIPT_FRAME_SECONDS;
            }
            target.scriptPointer("up", 0, tapUp_->first, tapUp_->second);
            tapUp_.reset();
            tapSecondFrame_ = false;
            return SCRIPT_FRAME_SECONDS;
        }
        if (framesLeft_ > 0) {
            --framesLeft_;
            return frameDelta_;
        }
        if (next_ >= lines_.size()) {
            finished_ = true;
            return std::nullopt;
        }
        run(lines_[next_++], target);
    }
}

}  // namespace tg
