/*
 * Writes a leaderboard as JSON and reads one back. parseBoardJson puts both top lists and both of
 * the player's own rows through one row reader, and gives up the whole board when one of them is
 * malformed. A day, track, stop time or pull id it cannot use is merely left out.
 */
#include "contract/board.h"

#include <algorithm>
#include <cmath>

#include "contract/online_rules.h"
#include "data/json.h"
#include "data/value.h"

namespace tg {

namespace {

// Rank and distance are required of every row. `named` is true for the rows of a list, which must
// have a name too, and false for the player's own row, which is sent without one.
std::optional<BoardRow> boardRow(const Value& row, bool named) {
    if (!row.isTable()) return std::nullopt;
    const Value* rank = row.find("rank");
    const Value* distance = row.find("distance");
    const Value* name = row.find("name");
    if (rank == nullptr || !rank->isNumber() || distance == nullptr || !distance->isNumber())
        return std::nullopt;
    const double r = rank->asNumber();
    if (r < 1 || r != std::floor(r) || r > 1e12) return std::nullopt;
    const bool hasName = name != nullptr && name->isString();
    if (named && !hasName) return std::nullopt;
    BoardRow out;
    // The cast needs a value that an int can hold, so a rank of 3000000000 is kept as 2000000000.
    out.rank = static_cast<int>(std::min(r, 2e9));
    out.name = hasName ? name->asString() : "";
    out.distance = distance->asNumber();
    if (const Value* stop = row.find("stopSeconds"); stop != nullptr && stop->isNumber())
        out.stopSeconds = stop->asNumber();
    // Only an id that can name a pull: it goes into a request's path.
    if (const Value* pull = row.find("pull");
        pull != nullptr && pull->isString() && isPullId(pull->asString()))
        out.pull = pull->asString();
    return out;
}

bool parseRows(const Value* list, std::vector<BoardRow>& out) {
    if (list == nullptr || !list->isTable()) return false;
    for (const TableEntry& row : list->entries()) {
        if (!row.key.isNumber) return false;  // an object, not the list
        std::optional<BoardRow> r = boardRow(row.value, true);
        if (!r) return false;
        // Rows past the limit are still checked above, so a malformed eleventh row refuses the
        // list although it would not have been kept.
        if (out.size() < static_cast<std::size_t>(BOARD_TOP_ROWS)) out.push_back(*r);
    }
    return true;
}

// Absent and null both mean that the player has no pull there, and leave `out` empty. The result
// is false only for a value that is present but is not a row.
bool parseYou(const Value* you, std::optional<BoardRow>& out) {
    if (you == nullptr || you->isNil()) return true;
    out = boardRow(*you, false);
    return out.has_value();
}

std::string rowJson(const BoardRow& row, bool named) {
    std::string out = "{\"rank\":" + std::to_string(row.rank);
    if (named) out += ",\"name\":" + jsonString(row.name);
    out += ",\"distance\":" + jsonNumber(row.distance);
    if (row.stopSeconds) out += ",\"stopSeconds\":" + jsonNumber(*row.stopSeconds);
    if (!row.pull.empty()) out += ",\"pull\":" + jsonString(row.pull);
    return out + "}";
}

std::string rowsJson(const std::vector<BoardRow>& rows) {
    std::string out;
    for (std::size_t i = 0; i < rows.size(); ++i)
        out += (i > 0 ? "," : "") + rowJson(rows[i], true);
    return "[" + out + "]";
}

std::string youJson(const std::optional<BoardRow>& you) {
    return you ? rowJson(*you, false) : std::string("null");
}

}  // namespace

std::string boardJson(const OnlineBoard& board) {
    std::string out = "{\"board\":" + std::to_string(board.board);
    if (!board.day.empty()) out += ",\"day\":" + jsonString(board.day);
    if (board.track) out += ",\"track\":" + std::to_string(*board.track);
    return out + ",\"top\":" + rowsJson(board.top) + ",\"you\":" + youJson(board.you) +
           ",\"today\":" + rowsJson(board.today) + ",\"youToday\":" + youJson(board.youToday) + "}";
}

std::optional<OnlineBoard> parseBoardJson(const std::string& body, int board) {
    std::string error;
    const std::optional<Value> v = parseJson(body, error);
    if (!v || !v->isTable()) return std::nullopt;
    OnlineBoard out;
    // The number is the one the caller gives; the body's own "board" is not read.
    out.board = board;
    const Value* today = v->find("today");
    // An older server has no day's ranking.
    if (!parseRows(v->find("top"), out.top) || (today != nullptr && !parseRows(today, out.today)) ||
        !parseYou(v->find("you"), out.you) || !parseYou(v->find("youToday"), out.youToday))
        return std::nullopt;
    if (const Value* day = v->find("day"); day != nullptr && day->isString())
        out.day = day->asString();
    if (const Value* track = v->find("track"); track != nullptr && track->isNumber()) {
        const double t = track->asNumber();
        // The range is tested before the cast, because converting a double that a 32-bit unsigned
        // number cannot hold is undefined.
        if (t >= 0 && t <= 4294967295.0 && t == std::floor(t))
            out.track = static_cast<std::uint32_t>(t);
    }
    return out;
}

}  // namespace tg
