#pragma once

// A small JSON reader for the pull server's answers: objects, arrays,
// strings, numbers, true/false/null. Bounded in depth; no evaluation.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tg {

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;  // a string's value, or a number as it was written
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> fields;

    // The field `key` of an object; none for a missing key or a non-object.
    const JsonValue* field(const std::string& key) const;
    std::optional<std::string> stringField(const std::string& key) const;
    std::optional<double> numberField(const std::string& key) const;
};

// None for text that is not one whole JSON value.
std::optional<JsonValue> parseJson(const std::string& text);
// The text as a JSON string literal, quotes included.
std::string jsonQuoted(const std::string& text);

}  // namespace tg
