#include "data/save_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "base/number_text.h"

namespace tg {

const std::string_view SAVE_TRAILER =
    "\nfunction addCarPartsBin(carname)\n"
    "\tif not carinventory.Parts[carname] then\n"
    "\t\tcarinventory.Parts[carname] = {}\n"
    "\tend\n"
    "end\n"
    "\n"
    "addCarPartsBin(carinventory.SelectedCar)";

// --- writer -------------------------------------------------------------------------

namespace {

void appendRecordNumber(std::string& out, double n) {
    // Whole numbers below 1e14 print the same with %.14g and as integers;
    // the integer path is much cheaper (-0 keeps its sign through printf).
    if (n == std::floor(n) && std::fabs(n) < 1e14 && !(n == 0 && std::signbit(n))) {
        out += std::to_string(static_cast<long long>(n));
        return;
    }
    appendNumber(out, "%.14g", n);
}

// Appends straight into one string; the path of an entry is only spelled
// out when something has to be reported about it.
class Writer {
public:
    explicit Writer(SerializedRecord& out) : out_(out), text_(out.text) {}

    // The value with its trailing comma, after its name has been written;
    // false (and the name taken back) when nothing can be written.
    bool value(const Value& v, std::size_t nameStart) {
        switch (v.type()) {
            case Value::Type::Nil:
                text_.resize(nameStart);
                return false;
            case Value::Type::Number: {
                double n = v.asNumber();
                if (!std::isfinite(n)) {
                    // inf or nan would make the file unreadable next time.
                    problem("is not a finite number (" + formatNumber(n) + "); writing 0");
                    n = 0;
                }
                text_ += '=';
                appendRecordNumber(text_, n);
                text_ += ',';
                return true;
            }
            case Value::Type::Bool:
                text_ += v.asBool() ? "=true," : "=false,";
                return true;
            case Value::Type::String:
                if (v.asString().find('"') != std::string::npos) {
                    problem("holds a double quote and cannot be written; left out");
                    text_.resize(nameStart);
                    return false;
                }
                text_ += "=\"";
                text_ += v.asString();
                text_ += "\",";
                return true;
            case Value::Type::Table: {
                // The reader refuses deeper tables: never write one.
                if (path_.size() >= static_cast<std::size_t>(MAX_SAVE_DEPTH)) {
                    problem("is nested too deeply to be read back; left out");
                    text_.resize(nameStart);
                    return false;
                }
                text_ += "={";
                const std::size_t open = text_.size();
                // Number keys keep 14 digits: two that differ only beyond
                // them would be one key when read back.
                std::unordered_set<std::string> numberKeys;
                for (const TableEntry& e : v.entries()) {
                    path_.push_back(&e.key);
                    const std::size_t entryStart = text_.size();
                    if (e.key.isNumber) {
                        std::string keyText;
                        if (!std::isfinite(e.key.number)) {
                            problem("has a key that is not a finite number; left out");
                        } else if (appendRecordNumber(keyText, e.key.number);
                                   !numberKeys.insert(keyText).second) {
                            problem("has a key that reads back as an earlier one; left out");
                        } else {
                            text_ += '[';
                            text_ += keyText;
                            text_ += ']';
                            value(e.value, entryStart);
                        }
                    } else if (e.key.text.find("']") == std::string::npos) {
                        text_ += "['";
                        text_ += e.key.text;
                        text_ += "']";
                        value(e.value, entryStart);
                    } else {
                        problem("has a key that cannot be written; left out");
                    }
                    path_.pop_back();
                }
                if (text_.size() > open) text_.pop_back();  // the last entry's comma
                text_ += "},";
                return true;
            }
        }
        return false;
    }

private:
    void problem(const std::string& what) {
        std::string where = "carinventory";
        for (const Key* k : path_)
            where += "[" + (k->isNumber ? formatNumber(k->number) : "'" + k->text + "'") + "]";
        out_.problems.push_back("Save: " + where + " " + what);
    }

    SerializedRecord& out_;
    std::string& text_;
    std::vector<const Key*> path_;
};

}  // namespace

SerializedRecord serializeRecord(const Value& record) {
    SerializedRecord out;
    out.text.reserve(64 * 1024);
    out.text.append("carinventory");
    if (record.isTable())
        Writer(out).value(record, 0);
    else
        Writer(out).value(Value::table(), 0);
    out.text.pop_back();  // the record's own comma
    return out;
}

// --- reader -------------------------------------------------------------------------

namespace {

class Reader {
public:
    explicit Reader(std::string_view text) : s_(text) {}

    std::optional<ParsedSave> parse() {
        // An editor on another system may have put a byte order mark in front.
        take("\xEF\xBB\xBF");
        skipBlanks();
        if (!take("carinventory")) return std::nullopt;
        skipBlanks();
        if (!take("=")) return std::nullopt;
        skipBlanks();
        ParsedSave result;
        if (!table(result.record, 1)) return std::nullopt;
        skipBlanks();
        if (pos_ == s_.size()) return result;
        // The trailer's leading line break has been skipped as a blank.
        if (!takeLines(SAVE_TRAILER.substr(1))) return std::nullopt;
        skipBlanks();
        if (pos_ != s_.size()) return std::nullopt;
        result.trailer = true;
        return result;
    }

private:
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    void skipBlanks() {
        while (pos_ < s_.size() && isBlank(s_[pos_])) ++pos_;
    }
    bool take(std::string_view word) {
        if (s_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }
    // `lines` exactly, except that each line break may also be CR LF, as a
    // file copied through another system comes back.
    bool takeLines(std::string_view lines) {
        std::size_t p = pos_;
        for (char c : lines) {
            if (c == '\n' && p < s_.size() && s_[p] == '\r') ++p;
            if (p >= s_.size() || s_[p] != c) return false;
            ++p;
        }
        pos_ = p;
        return true;
    }
    bool peek(char c) const { return pos_ < s_.size() && s_[pos_] == c; }

    bool table(Value& out, int depth) {
        if (depth > MAX_SAVE_DEPTH) return false;
        if (!take("{")) return false;
        out = Value::table();
        std::vector<TableEntry>& entries = out.entries();
        // Repeated keys are looked up through an index once a table is big,
        // so a long table costs linear time, not quadratic.
        std::unordered_map<std::string, std::size_t> index;
        skipBlanks();
        if (take("}")) return true;
        for (;;) {
            Key key;
            if (!readKey(key)) return false;
            skipBlanks();
            if (!take("=")) return false;
            skipBlanks();
            Value v;
            if (!value(v, depth)) return false;
            Value* repeated = nullptr;
            if (entries.size() < INDEX_FROM) {
                repeated = out.find(key);
            } else {
                if (index.empty())
                    for (std::size_t i = 0; i < entries.size(); ++i)
                        index.emplace(keyId(entries[i].key), i);
                auto [it, added] = index.emplace(keyId(key), entries.size());
                if (!added) repeated = &entries[it->second].value;
            }
            if (repeated) {
                *repeated = std::move(v);  // a repeated key: the last one wins
            } else {
                entries.push_back(TableEntry{std::move(key), std::move(v)});
            }
            skipBlanks();
            if (take("}")) return true;
            if (!take(",")) return false;
            skipBlanks();
        }
    }

    static constexpr std::size_t INDEX_FROM = 16;

    // One text per distinct key: number keys by value (0 and -0 are one key).
    static std::string keyId(const Key& key) {
        if (!key.isNumber) return "s" + key.text;
        double n = key.number == 0 ? 0.0 : key.number;
        char bytes[sizeof n];
        std::memcpy(bytes, &n, sizeof n);
        return "n" + std::string(bytes, sizeof n);
    }

    bool readKey(Key& key) {
        if (take("['")) {
            std::size_t end = s_.find("']", pos_);
            if (end == std::string_view::npos) return false;
            key = Key(std::string(s_.substr(pos_, end - pos_)));
            pos_ = end + 2;
            return true;
        }
        if (!take("[")) return false;
        skipBlanks();
        double n = 0;
        if (!number(n)) return false;
        skipBlanks();
        if (!take("]")) return false;
        key = Key(n);
        return true;
    }

    bool value(Value& out, int depth) {
        if (peek('{')) return table(out, depth + 1);
        if (peek('"')) {
            std::size_t end = s_.find('"', pos_ + 1);
            if (end == std::string_view::npos) return false;
            out = Value(std::string(s_.substr(pos_ + 1, end - pos_ - 1)));
            pos_ = end + 1;
            return true;
        }
        if (take("true")) {
            out = Value(true);
            return true;
        }
        if (take("false")) {
            out = Value(false);
            return true;
        }
        double n = 0;
        if (!number(n)) return false;
        out = Value(n);
        return true;
    }

    // Optional minus, digits, optional fraction, optional exponent; finite only.
    bool number(double& out) {
        const std::size_t start = pos_;
        std::size_t p = pos_;
        if (p < s_.size() && s_[p] == '-') ++p;
        const std::size_t digitsStart = p;
        while (p < s_.size() && isDigit(s_[p])) ++p;
        if (p == digitsStart) return false;
        if (p < s_.size() && s_[p] == '.') {
            ++p;
            while (p < s_.size() && isDigit(s_[p])) ++p;
        }
        if (p < s_.size() && (s_[p] == 'e' || s_[p] == 'E')) {
            std::size_t q = p + 1;
            if (q < s_.size() && (s_[q] == '+' || s_[q] == '-')) ++q;
            const std::size_t expStart = q;
            while (q < s_.size() && isDigit(s_[q])) ++q;
            if (q == expStart) return false;
            p = q;
        }
        const std::string token(s_.substr(start, p - start));
        char* end = nullptr;
        const double n = std::strtod(token.c_str(), &end);
        if (end != token.c_str() + token.size() || !std::isfinite(n)) return false;
        out = n;
        pos_ = p;
        return true;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
};

}  // namespace

std::optional<ParsedSave> parseSaveText(std::string_view text) {
    if (text.empty() || text.size() > MAX_SAVE_BYTES) return std::nullopt;
    // The writer never writes a NUL; a file holding one is damaged.
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    return Reader(text).parse();
}

}  // namespace tg
