/*
 * Turns one line of script text into a ScriptLine without touching the game. The line is split
 * into words, the first word picks a branch, and that branch checks the word count and ranges and
 * fills the fields its kind uses. A malformed line comes back as none with a reason, while a blank
 * or comment line is a valid result with nothing set. Free text for the host and for replies is
 * cut from the line itself, not rebuilt from the words, so its spacing survives.
 */
#include "common/script_line.h"

#include <cmath>
#include <sstream>
#include <vector>

#include "base/number_text.h"
#include "common/game_input.h"

namespace tg {

namespace {

// The text after the first `count` words, leading blanks removed.
std::string restAfter(const std::string& line, int count) {
    std::size_t pos = 0;
    for (int i = 0; i < count; ++i) {
        // Each round skips the blanks before a word, then the word itself. For "reply ask  two
        // words" and a count of 2 the result is "two  words", inner blanks kept; a line that ends
        // within or right after the counted words gives "".
        pos = line.find_first_not_of(" \t", pos);
        if (pos == std::string::npos) return "";
        pos = line.find_first_of(" \t", pos);
        if (pos == std::string::npos) return "";
    }
    pos = line.find_first_not_of(" \t", pos);
    return pos == std::string::npos ? "" : line.substr(pos);
}

}  // namespace

std::optional<int> parseScriptInt(const std::string& text) {
    std::optional<double> value = parseNumber(text);
    // 2.5 is refused because it differs from its floor, 2. The 1e9 bound also turns away infinity
    // and keeps the cast below within a 32-bit int, since converting a double that does not fit is
    // undefined.
    if (!value || *value != std::floor(*value) || std::fabs(*value) > 1e9) return std::nullopt;
    return static_cast<int>(*value);
}

std::optional<ScriptLine> parseScriptLine(const std::string& raw, std::string* error) {
    std::string text = raw;
    // A line from a file with CRLF endings may still carry the '\r'. Splitting into words would
    // swallow it, but restAfter works on `text` and would leave it at the end of a host or reply
    // text.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    std::vector<std::string> words;
    {
        std::istringstream in(text);
        std::string word;
        while (in >> word) words.push_back(word);
    }
    ScriptLine line;
    // A '#' counts only at the start of the first word: "tap 1 2 # here" is refused for having too
    // many words.
    if (words.empty() || words[0][0] == '#') return line;

    // Returning none drops whatever a branch has already filled in, so kind may be set before the
    // checks are done.
    auto bad = [&](const char* why) -> std::optional<ScriptLine> {
        if (error != nullptr) *error = why;
        return std::nullopt;
    };
    // A missing word and an unreadable one both come back as none, so a branch needs one test for
    // the two.
    auto number = [&](std::size_t i) -> std::optional<double> {
        return i < words.size() ? parseNumber(words[i]) : std::nullopt;
    };
    auto whole = [&](std::size_t i) -> std::optional<int> {
        return i < words.size() ? parseScriptInt(words[i]) : std::nullopt;
    };
    const std::string& verb = words[0];

    if (verb == "frames") {
        std::optional<int> count = whole(1);
        if (!count || *count < 0 || words.size() > 3) return bad("frames wants N [DT]");
        line.kind = ScriptLine::Kind::Frames;
        line.count = *count;
        // Without DT, line.dt keeps the value it was constructed with.
        if (words.size() == 3) {
            std::optional<double> dt = number(2);
            if (!dt || *dt < 0) return bad("frames wants N [DT]");
            line.dt = *dt;
        }
        return line;
    }
    // "@NAME": the words after the @, up to a final pointer number.
    auto placeFrom = [&](bool withPointer) {
        // "down @Play 2" is place "Play" with pointer 2, so a name ending in a number needs its
        // pointer written out: "down @Play 2 0" is "Play 2" with pointer 0. `end > 2` always
        // leaves the name its first word.
        std::size_t end = words.size();
        if (withPointer && end > 2 && parseScriptInt(words[end - 1])) --end;
        std::string name = words[1].substr(1);
        for (std::size_t i = 2; i < end; ++i) name += " " + words[i];
        return std::make_pair(name, end);
    };
    // A lone "@" is no name; placeFrom relies on this test, as it reads words[1] unchecked.
    const bool named = words.size() > 1 && words[1].size() > 1 && words[1][0] == '@';
    if (named && (verb == "down" || verb == "move" || verb == "up" || verb == "tap")) {
        const bool tap = verb == "tap";
        // A tap takes no pointer, so "tap @Play 2" names the place "Play 2".
        auto [name, end] = placeFrom(!tap);
        // `end` falls short of the word count only when a number was split off; "-1" is split off
        // too, then refused below.
        std::optional<int> pointer = end < words.size() ? whole(end) : 0;
        if (!pointer || *pointer < 0) return bad("wants @PLACE [P]");
        line.kind = tap              ? ScriptLine::Kind::Tap
                    : verb == "down" ? ScriptLine::Kind::Down
                    : verb == "move" ? ScriptLine::Kind::Move
                                     : ScriptLine::Kind::Up;
        line.place = name;
        line.pointer = *pointer;
        return line;
    }
    if (verb == "await") {
        if (!named) return bad("await wants @PLACE [N]");
        auto [name, end] = placeFrom(true);
        // The trailing number is a frame count here, not a pointer, and zero is refused, unlike
        // for frames.
        std::optional<int> count = end < words.size() ? whole(end) : AWAIT_FRAMES;
        if (!count || *count < 1) return bad("await wants @PLACE [N]");
        line.kind = ScriptLine::Kind::Await;
        line.place = name;
        line.count = *count;
        return line;
    }
    if (verb == "down" || verb == "move" || verb == "up") {
        std::optional<double> x = number(1), y = number(2);
        // The default of 0 is for a missing word only: "down 10 20 x" is refused, not taken as
        // pointer 0.
        std::optional<int> pointer = words.size() > 3 ? whole(3) : 0;
        if (!x || !y || !pointer || *pointer < 0 || words.size() > 4) return bad("wants X Y [P]");
        line.kind = verb == "down"   ? ScriptLine::Kind::Down
                    : verb == "move" ? ScriptLine::Kind::Move
                                     : ScriptLine::Kind::Up;
        line.x = *x;
        line.y = *y;
        line.pointer = *pointer;
        return line;
    }
    if (verb == "tap") {
        std::optional<double> x = number(1), y = number(2);
        if (!x || !y || words.size() != 3) return bad("tap wants X Y");
        line.kind = ScriptLine::Kind::Tap;
        line.x = *x;
        line.y = *y;
        return line;
    }
    if (verb == "key") {
        if (words.size() == 2 && words[1] == "back") {
            line.kind = ScriptLine::Kind::KeyBack;
            return line;
        }
        if (words.size() < 2 || words.size() > 3 || !inputKeyNamed(words[1]) ||
            (words.size() == 3 && words[2] != "down" && words[2] != "up"))
            return bad("key wants back, or a key name and down or up");
        line.kind = ScriptLine::Kind::Key;
        line.text = words[1];
        // 1 is down, 0 is up, and 2 marks a key given with neither word.
        line.code = words.size() == 2 ? 2 : words[2] == "down" ? 1 : 0;
        return line;
    }
    if (verb == "pad") {
        line.kind = ScriptLine::Kind::Pad;
        if (words.size() == 2 && (words[1] == "attach" || words[1] == "detach")) {
            line.verb = words[1];
            return line;
        }
        if (words.size() == 3 && padButtonNamed(words[1]) &&
            (words[2] == "down" || words[2] == "up")) {
            line.text = words[1];
            line.verb = words[2];
            return line;
        }
        std::optional<int> raw = whole(2);
        // The bounds are those of a signed 16-bit value, so 32768 is refused. The verb "axis" is
        // set here, not read from the script, and tells this form from attach, detach, down and
        // up.
        if (words.size() == 3 && padAxisNamed(words[1]) && raw && *raw >= -32768 && *raw <= 32767) {
            line.text = words[1];
            line.verb = "axis";
            line.raw = *raw;
            return line;
        }
        return bad("pad wants attach, detach, BUTTON down|up or AXIS -32768..32767");
    }
    if (verb == "char") {
        std::optional<int> code = whole(1);
        if (!code || *code < 0 || words.size() != 2) return bad("char wants a character code");
        line.kind = ScriptLine::Kind::Char;
        line.code = *code;
        return line;
    }
    if (verb == "tilt") {
        std::optional<double> ax = number(1), ay = number(2), az = number(3);
        if (!ax || !ay || !az || words.size() != 4) return bad("tilt wants AX AY AZ");
        line.kind = ScriptLine::Kind::Tilt;
        line.x = *ax;
        line.y = *ay;
        line.z = *az;
        return line;
    }
    if (verb == "host") {
        line.kind = ScriptLine::Kind::Host;
        // A bare "host" is accepted, with empty text.
        line.text = restAfter(text, 1);
        return line;
    }
    if (verb == "reply") {
        if (words.size() < 2) return bad("reply wants COMMAND TEXT");
        line.kind = ScriptLine::Kind::Reply;
        line.command = words[1];
        // The text may be empty; only the command is required.
        line.text = restAfter(text, 2);
        return line;
    }
    if (verb == "clock") {
        std::optional<double> t = number(1);
        if (!t || words.size() != 2) return bad("clock wants seconds");
        line.kind = ScriptLine::Kind::Clock;
        line.seconds = *t;
        return line;
    }
    if (verb == "viewport") {
        std::optional<int> w = whole(1), h = whole(2);
        // Density is 1 when left out, but one that cannot be read refuses the line.
        std::optional<double> density = words.size() > 3 ? number(3) : 1.0;
        if (!w || !h || *w <= 0 || *h <= 0 || !density || *density <= 0 || words.size() > 4)
            return bad("viewport wants W H [DENSITY]");
        line.kind = ScriptLine::Kind::Viewport;
        line.width = *w;
        line.height = *h;
        line.density = *density;
        return line;
    }
    if (verb == "print") {
        // Checked here so that a misspelt word is reported as a script error, since printedLine
        // would just answer it with an empty line.
        if (words.size() != 2 || (words[1] != "money" && words[1] != "selected" &&
                                  words[1] != "mode" && words[1] != "record" &&
                                  words[1] != "focus" && words[1] != "pull" && words[1] != "ghost"))
            return bad("print wants money, selected, mode, record, focus, pull or ghost");
        line.kind = ScriptLine::Kind::Print;
        line.text = words[1];
        return line;
    }
    // Each branch above returns, so the first word matched no verb; matching is exact, and "Tap"
    // ends up here.
    return bad("unknown script line");
}

bool setsUpHostOnly(const ScriptLine& line) {
    switch (line.kind) {
        case ScriptLine::Kind::Nothing:
        case ScriptLine::Kind::Reply:
        case ScriptLine::Kind::Clock:
        case ScriptLine::Kind::Viewport:
        case ScriptLine::Kind::Tilt:
            return true;
        // A kind added later counts as more than host setup until it is listed above.
        default:
            return false;
    }
}

}  // namespace tg
