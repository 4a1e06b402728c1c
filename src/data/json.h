#pragma once

// JSON text to and from the value tree, for what the game sends to the online
// boards. An array becomes a table keyed 1..n, an object a table keyed by its
// names in their order. The reader is bounded in size and depth and refuses
// anything but strict JSON (no comments, no trailing commas, no NaN).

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

// A number that reads back as the same double (17 significant digits).
std::string jsonNumber(double value);
// A quoted string with the escapes JSON needs.
std::string jsonString(std::string_view text);

}  // namespace tg
