/*
 * Turns JSON text into a Value tree by recursive descent, and writes numbers, strings and objects
 * back as text. parseJson checks the length, then hands the text to a reader whose methods share
 * one byte position and the first error found. A step that succeeds leaves the position just past
 * what it took; one that fails returns nothing, and its callers return at once, up to document(),
 * which adds the byte to the reason. The writers share nothing with the reader: jsonNumber and
 * jsonString each produce one finished piece, and JsonObject joins such pieces.
 */
#include "data/json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace tg {

namespace {

// Holds a view, not a copy, so the text must outlive the reader. One reader serves one document()
// call, as the position and the error are not reset.
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : text_(text) {}

    std::optional<Value> document(std::string& error) {
        std::optional<Value> value = parseValue(0);
        skipBlanks();
        // Only blanks may follow the value: for "1 2" the reader takes the 1, skips to byte 2 and
        // refuses the rest.
        if (value && pos_ != text_.size()) fail("text after the JSON value");
        // The error decides, not the value: with text left over, value still holds a whole tree
        // that must not be returned.
        if (!error_.empty()) {
            error = error_ + " at byte " + std::to_string(pos_);
            return std::nullopt;
        }
        return value;
    }

private:
    void fail(const char* reason) {
        if (error_.empty()) error_ = reason;
    }
    void skipBlanks() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                       text_[pos_] == '\n' || text_[pos_] == '\r')) {
            ++pos_;
        }
    }
    // Moves only on a full match, so callers can try one word after another from the same place.
    // Near the end substr gives a shorter piece, which simply does not match.
    bool consume(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }

    // The outermost value has depth 0 and each container reads its items at depth + 1. With a
    // limit of 16 the sixteenth nested array may be empty, but an item in it would have depth 16
    // and is refused. This bounds the recursion, and so the stack.
    std::optional<Value> parseValue(int depth) {
        if (depth >= MAX_JSON_DEPTH) {
            fail("nested too deeply");
            return std::nullopt;
        }
        skipBlanks();
        if (pos_ >= text_.size()) {
            fail("unexpected end");
            return std::nullopt;
        }
        const char c = text_[pos_];
        if (c == '{') return parseObject(depth);
        if (c == '[') return parseArray(depth);
        if (c == '"') {
            std::optional<std::string> s = parseString();
            if (!s) return std::nullopt;
            return Value(std::move(*s));
        }
        // What follows the word is not looked at here: in "truex" the x is left over, and the
        // caller refuses it as trailing text or as a missing comma.
        if (consume("true")) return Value(true);
        if (consume("false")) return Value(false);
        if (consume("null")) return Value();
        if (c == '-' || (c >= '0' && c <= '9')) return parseNumber();
        fail("unexpected character");
        return std::nullopt;
    }

    // Walks the JSON grammar by hand before converting, because strtod alone would also take forms
    // JSON forbids, such as hexadecimal or "inf". The caller has already seen a minus or a digit
    // at pos_.
    std::optional<Value> parseNumber() {
        const std::size_t start = pos_;
        // Takes a run of digits and tells whether there was at least one, which is how "-", "1."
        // and "1e" are refused.
        auto digits = [this] {
            const std::size_t from = pos_;
            while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
            return pos_ > from;
        };
        if (text_[pos_] == '-') ++pos_;
        // A leading zero stands alone: in "012" the number ends after the 0, and the 1 is refused
        // later as stray text.
        if (pos_ < text_.size() && text_[pos_] == '0') {
            ++pos_;
        } else if (!digits()) {
            fail("bad number");
            return std::nullopt;
        }
        if (pos_ < text_.size() && text_[pos_] == '.') {
            ++pos_;
            if (!digits()) {
                fail("bad number");
                return std::nullopt;
            }
        }
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
            if (!digits()) {
                fail("bad number");
                return std::nullopt;
            }
        }
        // strtod needs a terminating null, which a view into the middle of the text does not have,
        // hence the copy.
        const std::string piece(text_.substr(start, pos_ - start));
        const double n = std::strtod(piece.c_str(), nullptr);
        // An exponent too large, as in 1e999, follows the grammar but converts to infinity. A
        // number too small to hold comes out as zero or close to it and passes.
        if (!std::isfinite(n)) {
            fail("number out of range");
            return std::nullopt;
        }
        return Value(n);
    }

    // The first byte tells the length and carries the highest bits; each later byte carries six
    // more. 0x20AC takes the three-byte branch and becomes E2 82 AC. Surrogate halves must be
    // joined or refused before this call.
    static void appendUtf8(std::string& out, unsigned code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // Takes exactly four digits, the highest first, in either case. It sets no error itself, so
    // that parseString can give one reason for bad digits and bad surrogates alike.
    std::optional<unsigned> hex4() {
        if (pos_ + 4 > text_.size()) return std::nullopt;
        unsigned code = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = text_[pos_++];
            code <<= 4;
            if (h >= '0' && h <= '9')
                code |= static_cast<unsigned>(h - '0');
            else if (h >= 'a' && h <= 'f')
                code |= static_cast<unsigned>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                code |= static_cast<unsigned>(h - 'A' + 10);
            else
                return std::nullopt;
        }
        return code;
    }

    // Must be called with pos_ on the opening quote. It serves values and object names alike;
    // bytes from 0x80 up are copied as they stand.
    std::optional<std::string> parseString() {
        ++pos_;  // the opening quote
        std::string out;
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '"') return out;
            // Where char is signed, bytes from 0x80 up are negative; without the cast they would
            // be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                fail("control character in a string");
                return std::nullopt;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash was the last byte, so this ends as an unterminated string.
            if (pos_ >= text_.size()) break;
            const char e = text_[pos_++];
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
                    std::optional<unsigned> code = hex4();
                    if (code && *code >= 0xD800 && *code < 0xDC00) {
                        // A surrogate pair: the low half must follow.
                        std::optional<unsigned> low;
                        if (consume("\\u")) low = hex4();
                        if (!low || *low < 0xDC00 || *low > 0xDFFF)
                            code.reset();
                        else
                            code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
                    } else if (code && *code >= 0xDC00 && *code <= 0xDFFF) {
                        // A low half with no high half before it names no character.
                        code.reset();
                    }
                    if (!code) {
                        fail("bad \\u escape");
                        return std::nullopt;
                    }
                    appendUtf8(out, *code);
                    break;
                }
                default:
                    fail("bad escape");
                    return std::nullopt;
            }
        }
        fail("unterminated string");
        return std::nullopt;
    }

    std::optional<Value> parseArray(int depth) {
        ++pos_;
        Value table = Value::table();
        skipBlanks();
        // The empty array has to be taken here because the loop demands an item first. For the
        // same reason "[1,]" fails: after the comma parseValue meets the bracket.
        if (consume("]")) return table;
        for (;;) {
            std::optional<Value> item = parseValue(depth + 1);
            if (!item) return std::nullopt;
            // Entries pushed in order: append() looks for the end each time.
            const double index = static_cast<double>(table.entries().size() + 1);
            // A null is pushed like any other item, so those after it keep their places: in
            // [null,5] the 5 has key 2.
            table.entries().push_back(TableEntry{Key(index), std::move(*item)});
            skipBlanks();
            if (consume("]")) return table;
            if (!consume(",")) {
                fail("expected , or ]");
                return std::nullopt;
            }
        }
    }

    std::optional<Value> parseObject(int depth) {
        ++pos_;
        Value table = Value::table();
        // Pushing straight onto the entries does not look for an earlier one of the same name;
        // this set finds repeats without walking them all.
        std::set<std::string> names;
        skipBlanks();
        if (consume("}")) return table;
        for (;;) {
            skipBlanks();
            if (pos_ >= text_.size() || text_[pos_] != '"') {
                fail("expected a name");
                return std::nullopt;
            }
            std::optional<std::string> name = parseString();
            if (!name) return std::nullopt;
            skipBlanks();
            if (!consume(":")) {
                fail("expected :");
                return std::nullopt;
            }
            std::optional<Value> item = parseValue(depth + 1);
            if (!item) return std::nullopt;
            // insert() copies the name, which leaves it free to be moved into the key below. The
            // second value has been read by now, so the reported byte lies after it.
            if (!names.insert(*name).second) {
                fail("a name given twice");
                return std::nullopt;
            }
            table.entries().push_back(TableEntry{Key(std::move(*name)), std::move(*item)});
            skipBlanks();
            if (consume("}")) return table;
            if (!consume(",")) {
                fail("expected , or }");
                return std::nullopt;
            }
        }
    }

    std::string_view text_;
    // The next byte to read. It never exceeds text_.size(), which matters because substr throws
    // beyond the end.
    std::size_t pos_ = 0;
    std::string error_;
};

}  // namespace

// On success error is left as it was, so go by the returned optional and not by whether error is
// empty.
std::optional<Value> parseJson(std::string_view text, std::string& error) {
    if (text.size() > MAX_JSON_BYTES) {
        error = "text too long";
        return std::nullopt;
    }
    JsonReader reader(text);
    return reader.document(error);
}

std::string jsonNumber(double value) {
    if (!std::isfinite(value)) return "null";
    // The shortest of 15, 16 and 17 digits that reads back as the same
    // double: 0.3 stays "0.3", and 17 digits always do.
    char buffer[32];
    // One third needs 16 digits: with 15 it reads back as a different double, with 16 as the same
    // one.
    for (int digits = 15; digits < 17; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
        if (std::strtod(buffer, nullptr) == value) return buffer;
    }
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

// 0.1 becomes 0.10000000000000001, while 0.5 stays 0.5 because %g drops trailing zeros. The
// longest result, such as -1.7976931348623157e+308, has 24 characters and fits the buffer.
std::string jsonNumberAllDigits(double value) {
    if (!std::isfinite(value)) return "null";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

// The first member brings the opening brace, but only str() adds the closing one, to its own
// result, so members can still be added after a call to str(). Names are not compared: one added
// twice is written twice, and parseJson would refuse that text.
void JsonObject::add(std::string_view key, const std::string& json) {
    text_ += text_.empty() ? "{" : ",";
    text_ += jsonString(key) + ":" + json;
}

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
                    out += buffer;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

}  // namespace tg
