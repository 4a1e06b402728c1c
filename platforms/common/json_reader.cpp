/*
 * Parses JSON by recursive descent over one string with a single moving position, and writes
 * strings out as JSON literals. parseJson() sets up a Reader, whose value() chooses by the next
 * character and calls itself for members and elements. The first mismatch returns false through
 * every level, and parseJson() then drops the half-built tree. The JsonValue lookups work on a
 * finished tree and answer none for a missing field or one of another kind.
 */
#include "common/json_reader.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tg {

namespace {

// Keeps hostile or broken nesting from exhausting the call stack. The outermost value has depth 0,
// so a number inside 32 arrays is read and one inside 33 is refused.
inline constexpr int MAX_DEPTH = 32;

// Borrows the text, which must outlive it. A failed read may leave pos partway through, so callers
// give up rather than try another reading.
struct Reader {
    const std::string& s;
    std::size_t pos = 0;

    void space() {
        while (pos < s.size() &&
               (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\n' || s[pos] == '\r'))
            ++pos;
    }
    // Looks at the word alone, not at what follows: "trueish" matches and leaves "ish", which the
    // caller then refuses. Near the end of the text compare() takes fewer characters, so "tr"
    // simply differs.
    bool word(const char* w) {
        std::size_t n = 0;
        while (w[n] != '\0') ++n;
        if (s.compare(pos, n, w) != 0) return false;
        pos += n;
        return true;
    }
    // Expects a code point up to 0x10FFFF that is not half a surrogate pair, which string() sees
    // to. For example 0xE9 becomes the bytes C3 A9.
    static void appendUtf8(std::string& out, unsigned long cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    // strtoul must use up all four characters, so two digits followed by the closing quote fail.
    // pos moves only on success.
    bool hex4(unsigned long& cp) {
        if (pos + 4 > s.size()) return false;
        char buf[5] = {s[pos], s[pos + 1], s[pos + 2], s[pos + 3], 0};
        char* end = nullptr;
        cp = std::strtoul(buf, &end, 16);
        if (end != buf + 4) return false;
        pos += 4;
        return true;
    }
    // Appends to `out`, so callers pass an empty string. Text that ends before the closing quote
    // is refused, and bytes from 0x80 up are copied without checking that they form UTF-8.
    bool string(std::string& out) {
        if (pos >= s.size() || s[pos] != '"') return false;
        ++pos;
        while (pos < s.size()) {
            const char c = s[pos++];
            if (c == '"') return true;
            // Without the cast, UTF-8 bytes would be negative where char is signed and would be
            // refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos >= s.size()) return false;
            const char e = s[pos++];
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    unsigned long cp = 0;
                    if (!hex4(cp)) return false;
                    if (cp >= 0xD800 && cp < 0xDC00 && s.compare(pos, 2, "\\u") == 0) {
                        pos += 2;
                        unsigned long low = 0;
                        if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                        // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) +
                        // 0x200 = 0x1F600.
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
                        return false;  // half a pair is no character
                    }
                    appendUtf8(out, cp);
                    break;
                }
                default:
                    return false;
            }
        }
        return false;
    }
    // Needs a fresh `v`: the branches for false and null rely on its default members.
    bool value(JsonValue& v, int depth) {
        if (depth > MAX_DEPTH) return false;
        space();
        if (pos >= s.size()) return false;
        const char c = s[pos];
        if (c == '{') {
            v.kind = JsonValue::Kind::Object;
            ++pos;
            space();
            // The empty object is settled here because the loop insists on a key. For the same
            // reason a comma before the closing brace is refused.
            if (pos < s.size() && s[pos] == '}') return ++pos, true;
            for (;;) {
                space();
                std::string key;
                if (!string(key)) return false;
                space();
                if (pos >= s.size() || s[pos] != ':') return false;
                ++pos;
                JsonValue item;
                if (!value(item, depth + 1)) return false;
                // When a key appears twice, the later value replaces the earlier one.
                v.fields[key] = std::move(item);
                space();
                if (pos < s.size() && s[pos] == ',') {
                    ++pos;
                    continue;
                }
                if (pos < s.size() && s[pos] == '}') return ++pos, true;
                return false;
            }
        }
        if (c == '[') {
            v.kind = JsonValue::Kind::Array;
            ++pos;
            space();
            if (pos < s.size() && s[pos] == ']') return ++pos, true;
            for (;;) {
                JsonValue item;
                if (!value(item, depth + 1)) return false;
                v.items.push_back(std::move(item));
                space();
                if (pos < s.size() && s[pos] == ',') {
                    ++pos;
                    continue;
                }
                if (pos < s.size() && s[pos] == ']') return ++pos, true;
                return false;
            }
        }
        if (c == '"') {
            v.kind = JsonValue::Kind::String;
            return string(v.text);
        }
        if (word("true")) {
            v.kind = JsonValue::Kind::Bool;
            v.boolean = true;
            return true;
        }
        if (word("false")) {
            v.kind = JsonValue::Kind::Bool;
            return true;
        }
        if (word("null")) return true;
        // A number: the JSON grammar's characters, then strtod on them alone.
        const std::size_t start = pos;
        while (pos < s.size() &&
               (std::isdigit(static_cast<unsigned char>(s[pos])) || s[pos] == '-' ||
                s[pos] == '+' || s[pos] == '.' || s[pos] == 'e' || s[pos] == 'E'))
            ++pos;
        // Any character that starts no value ends up here, including the bracket after a trailing
        // comma in "[1,]".
        if (pos == start) return false;
        v.kind = JsonValue::Kind::Number;
        // Keeps the number as written, since a double cannot hold every digit of a long one.
        v.text = s.substr(start, pos - start);
        char* end = nullptr;
        v.number = std::strtod(v.text.c_str(), &end);
        // The run of characters may still be no number: in "1e" strtod stops after the 1, so `end`
        // falls short. The finite check refuses 1e999, which overflows to infinity.
        return end == v.text.c_str() + v.text.size() && std::isfinite(v.number);
    }
};

}  // namespace

// The pointer leads into this value's own map and lasts only while that entry does.
const JsonValue* JsonValue::field(const std::string& key) const {
    if (kind != Kind::Object) return nullptr;
    auto it = fields.find(key);
    return it == fields.end() ? nullptr : &it->second;
}

std::optional<std::string> JsonValue::stringField(const std::string& key) const {
    const JsonValue* v = field(key);
    if (v == nullptr || v->kind != Kind::String) return std::nullopt;
    return v->text;
}

std::optional<double> JsonValue::numberField(const std::string& key) const {
    const JsonValue* v = field(key);
    if (v == nullptr || v->kind != Kind::Number) return std::nullopt;
    return v->number;
}

std::optional<JsonValue> parseJson(const std::string& text) {
    Reader r{text};
    JsonValue v;
    if (!r.value(v, 0)) return std::nullopt;
    r.space();
    // Anything but white space after the value makes the whole text invalid, as in "{} {}".
    if (r.pos != text.size()) return std::nullopt;
    return v;
}

std::string jsonQuoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace tg
