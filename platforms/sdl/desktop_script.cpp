/*
 * Reads a test script and plays it against a ScriptTarget, one frame at a time. load() checks
 * every line it keeps through problem() and stores its words, so nextFrame() can convert them
 * without checking again. nextFrame() carries out lines until one calls for a frame, then returns
 * that frame's length for the host to run; frames still owed are kept in the player between calls.
 * An empty result means the script has ended.
 */
#include "sdl/desktop_script.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace tg {

namespace {

inline constexpr double DEFAULT_FRAME_SECONDS = 1.0 / 60.0;

std::optional<double> number(const std::string& text) {
    // The whole word has to be a finite number: "1e3" passes, while "12px", "inf" and "nan" do
    // not.
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<int> whole(const std::string& text) {
    std::optional<double> v = number(text);
    // The bound of 1e9 keeps the cast within a 32 bit int. "2.0" is accepted as 2, "2.5" is
    // refused.
    if (!v || *v != std::floor(*v) || std::fabs(*v) > 1e9) return std::nullopt;
    return static_cast<int>(*v);
}

std::string restAfter(const std::string& line, int count) {
    // Skips count words and the blanks before the next one, keeping the spacing of what follows:
    // "reply ask a  b" with count 2 gives "a  b". A line with too few words gives an empty string.
    std::size_t pos = 0;
    for (int i = 0; i < count; ++i) {
        pos = line.find_first_not_of(" \t", pos);
        if (pos == std::string::npos) return "";
        pos = line.find_first_of(" \t", pos);
        if (pos == std::string::npos) return "";
    }
    pos = line.find_first_not_of(" \t", pos);
    return pos == std::string::npos ? "" : line.substr(pos);
}

// Checks a line's shape; the reason when it is wrong.
std::optional<std::string> problem(const std::vector<std::string>& w) {
    // w must hold at least one word; load() skips blank lines before calling.
    const std::string& verb = w[0];
    const std::size_t n = w.size();
    // Both helpers test the index first, so they can be asked about a word that is not there. nat
    // also refuses negative numbers.
    auto num = [&](std::size_t i) { return i < n && number(w[i]).has_value(); };
    auto nat = [&](std::size_t i) { return i < n && whole(w[i]).has_value() && *whole(w[i]) >= 0; };
    if (verb == "frames") {
        if (!nat(1) || n > 3 || (n == 3 && (!num(2) || *number(w[2]) < 0)))
            return "frames wants N [DT]";
    } else if (verb == "down" || verb == "move" || verb == "up") {
        if (!num(1) || !num(2) || n > 4 || (n == 4 && !nat(3))) return "wants X Y [P]";
    } else if (verb == "tap") {
        if (!num(1) || !num(2) || n != 3) return "tap wants X Y";
    } else if (verb == "key") {
        if (n != 2 || w[1] != "back") return "key wants back";
    } else if (verb == "char") {
        if (n != 2 || !nat(1)) return "char wants a character code";
    } else if (verb == "tilt") {
        if (n != 4 || !num(1) || !num(2) || !num(3)) return "tilt wants AX AY AZ";
    } else if (verb == "host") {
    } else if (verb == "reply") {
        if (n < 2) return "reply wants COMMAND TEXT";
    } else if (verb == "clock") {
        if (n != 2 || !num(1)) return "clock wants seconds";
    } else if (verb == "viewport") {
        if (n != 3 || !nat(1) || !nat(2) || *whole(w[1]) == 0 || *whole(w[2]) == 0)
            return "viewport wants W H";
    } else if (verb == "print") {
        if (n != 2 || (w[1] != "money" && w[1] != "selected" && w[1] != "mode" &&
                       w[1] != "record"))
            return "unknown script line";
    } else {
        return "unknown script line";
    }
    return std::nullopt;
}

}  // namespace

bool ScriptPlayer::load(std::istream& in, std::string* error) {
    std::string text;
    int count = 0;
    while (std::getline(in, text)) {
        // Blank lines and comments count too, so the number in an error matches the line in the
        // file.
        ++count;
        // Lines ended with CR LF leave a CR behind, which would otherwise end up in the text of
        // host and reply.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        Line line;
        std::istringstream words(text);
        std::string word;
        while (words >> word) line.words.push_back(word);
        if (line.words.empty() || line.words[0][0] == '#') continue;
        if (std::optional<std::string> why = problem(line.words)) {
            if (error != nullptr)
                *error = "script line " + std::to_string(count) + ": " + *why + ": " + text;
            return false;
        }
        // Cut from the raw line, because joining the words again would lose the spacing.
        line.rest1 = restAfter(text, 1);
        line.rest2 = restAfter(text, 2);
        line.number = count;
        lines_.push_back(std::move(line));
    }
    return true;
}

std::optional<double> ScriptPlayer::nextFrame(ScriptTarget& target) {
    for (;;) {
        // A tap spans two frames. The first call returns a frame with the pointer down; the second
        // lifts it and returns another, so the game sees both states before the next line runs.
        if (tapUp_) {
            if (!tapSecondFrame_) {
                tapSecondFrame_ = true;
                return DEFAULT_FRAME_SECONDS;
            }
            target.scriptPointer("up", 0, tapUp_->first, tapUp_->second);
            tapUp_.reset();
            tapSecondFrame_ = false;
            return DEFAULT_FRAME_SECONDS;
        }
        // "frames 3 0.5" returns 0.5 on three calls before the next line is read; "frames 0"
        // returns none.
        if (framesLeft_ > 0) {
            --framesLeft_;
            return frameDelta_;
        }
        if (next_ >= lines_.size()) {
            // Set only on a call that finds no lines and no frames left, so the last line's frames
            // have all been run by then.
            finished_ = true;
            return std::nullopt;
        }
        const Line& line = lines_[next_++];
        const auto& w = line.words;
        const std::string& verb = w[0];
        if (verb == "frames") {
            // Read without a test because problem() refused lines whose words do not convert. A
            // new verb needs its check there as well.
            framesLeft_ = *whole(w[1]);
            frameDelta_ = w.size() > 2 ? *number(w[2]) : DEFAULT_FRAME_SECONDS;
        } else if (verb == "down" || verb == "move" || verb == "up") {
            target.scriptPointer(verb, w.size() > 3 ? *whole(w[3]) : 0, *number(w[1]),
                                 *number(w[2]));
        } else if (verb == "tap") {
            target.scriptPointer("down", 0, *number(w[1]), *number(w[2]));
            tapUp_ = std::make_pair(*number(w[1]), *number(w[2]));
        } else if (verb == "key") {
            target.scriptSpecialKey(SPECIAL_KEY_BACK);
        } else if (verb == "char") {
            target.scriptCharacter(*whole(w[1]));
        } else if (verb == "tilt") {
            target.scriptTilt(Vec3{*number(w[1]), *number(w[2]), *number(w[3])});
        } else if (verb == "host") {
            target.scriptHostMessage(line.rest1);
        } else if (verb == "reply") {
            target.scriptReply(w[1], line.rest2);
        } else if (verb == "clock") {
            target.scriptClock(*number(w[1]));
        } else if (verb == "viewport") {
            target.scriptViewport(*whole(w[1]), *whole(w[2]));
        } else if (verb == "print") {
            target.scriptPrint(w[1]);
        }
    }
}

}  // namespace tg
