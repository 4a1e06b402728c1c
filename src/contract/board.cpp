#include "contract/board.h"

#include <algorithm>
#include <cmath>

#include "contract/online_rules.h"
#include "data/json.h"
#include "data/value.h"

namespace tg {

namespace {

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
    return BoardRow{static_cast<int>(std::min(r, 2e9)), hasName ? name->asString() : "",
                    distance->asNumber()};
}

}  // namespace

std::string boardJson(const OnlineBoard& board) {
    std::string rows;
    for (std::size_t i = 0; i < board.top.size(); ++i) {
        const BoardRow& row = board.top[i];
        if (i > 0) rows += ",";
        rows += "{\"rank\":" + std::to_string(row.rank) + ",\"name\":" + jsonString(row.name) +
                ",\"distance\":" + jsonNumber(row.distance) + "}";
    }
    const std::string you = board.you ? "{\"rank\":" + std::to_string(board.you->rank) +
                                            ",\"distance\":" + jsonNumber(board.you->distance) + "}"
                                      : std::string("null");
    return "{\"board\":" + std::to_string(board.board) + ",\"top\":[" + rows + "],\"you\":" + you +
           "}";
}

std::optional<OnlineBoard> parseBoardJson(const std::string& body, int board) {
    std::string error;
    const std::optional<Value> v = parseJson(body, error);
    if (!v || !v->isTable()) return std::nullopt;
    const Value* top = v->find("top");
    const Value* you = v->find("you");
    if (top == nullptr || !top->isTable()) return std::nullopt;
    OnlineBoard out;
    out.board = board;
    for (const TableEntry& row : top->entries()) {
        if (!row.key.isNumber) return std::nullopt;  // an object, not the list
        std::optional<BoardRow> r = boardRow(row.value, true);
        if (!r) return std::nullopt;
        if (out.top.size() < static_cast<std::size_t>(BOARD_TOP_ROWS)) out.top.push_back(*r);
    }
    if (you != nullptr && !you->isNil()) {
        out.you = boardRow(*you, false);
        if (!out.you) return std::nullopt;
    }
    return out;
}

}  // namespace tg
