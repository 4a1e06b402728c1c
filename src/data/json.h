#pragma once

// JSON text to and from the value tree: the one reader and the one writer of
// the game, its tools and its server. An array becomes a table keyed 1..n, an object a table keyed
// by its names in their order. The reader is bounded in size and depth and refuses anything but
// strict JSON (no comments, no trailing commas, no NaN).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "data/value.h"

namespace tg {

inline constexpr std::size_t MAX_JSON_BYTES = 1024 * 1024;
inline constexpr int MAX_JSON_DEPTH = 16;

// None (with a reason) when `text` is not one JSON value within the limits.
std::optional<Value> parseJson(std::string_view text, std::string& error);

// A number that reads back as the same double (at most 17 significant digits);
// null for infinities and NaN, which JSON cannot hold.
std::string jsonNumber(double value);
// Always all 17 significant digits, as the pull simulator writes its fields.
std::string jsonNumberAllDigits(double value);
// A quoted string with the escapes JSON needs: quotes, backslashes and every
// control character.
std::string jsonString(std::string_view text);

// An object written member by member, in the order they are added.
class JsonObject {
public:
    // `json` is a value already written (a number, a list, another object).
    void add(std::string_view key, const std::string& json);
    void addNumber(std::string_view key, double value) { add(key, jsonNumber(value)); }
    void addString(std::string_view key, std::string_view value) { add(key, jsonString(value)); }
    std::string str() const { return text_.empty() ? "{}" : text_ + "}"; }

private:
    std::string text_;
};

}  // namespace tg
