#pragma once

// The save's text: the record line `carinventory={...}` and its fixed
// trailer, written from the value tree and read back by a parser for exactly
// that (never an evaluator), bounded in size and depth.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/value.h"

namespace tg {

// The reader refuses anything bigger or deeper: no file can hang or crash it.
// A full record is about 40 KB; the limits leave ample room.
inline constexpr std::size_t MAX_SAVE_BYTES = 4 * 1024 * 1024;
inline constexpr int MAX_SAVE_DEPTH = 32;  // nested tables, the record itself included
// The fixed text that follows the record line (its leading line break included).
extern const std::string_view SAVE_TRAILER;

// What the writer does with one record: the record line (no line break) and
// anything it had to leave out or replace to keep the file readable.
struct SerializedRecord {
    std::string text;
    std::vector<std::string> problems;  // log lines; empty for a clean record
};
// `carinventory={...}` for `record`, entries in the table's own order.
SerializedRecord serializeRecord(const Value& record);

struct ParsedSave {
    Value record;
    bool trailer = false;  // the save trailer followed the record
};
// The safe reader: a parser for exactly what the writer produces (with
// optional blanks between tokens, CR LF line breaks and a leading UTF-8 byte
// order mark, as another system may leave them), never an evaluator. None
// when unreadable.
std::optional<ParsedSave> parseSaveText(std::string_view text);

}  // namespace tg
