#pragma once

// Reading what the pull server answers: its JSON objects and their fields,
// and the ids and tokens it hands out. None for a body that is not what the
// API promises.

#include <optional>
#include <string>

#include "data/json.h"
#include "data/value.h"

namespace tg {

// An id or token the server made: printable, no blanks, no colon.
inline bool isToken(const std::string& s) {
    if (s.empty() || s.size() > 512) return false;
    for (char c : s)
        if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7F ||
            c == ':')
            return false;
    return true;
}

inline std::optional<Value> answerObject(const std::string& body) {
    std::string error;
    std::optional<Value> v = parseJson(body, error);
    if (!v || !v->isTable()) return std::nullopt;
    return v;
}

inline std::optional<std::string> stringField(const std::optional<Value>& v, const char* key) {
    const Value* f = v ? v->find(key) : nullptr;
    if (f == nullptr || !f->isString()) return std::nullopt;
    return f->asString();
}

inline std::optional<double> numberField(const std::optional<Value>& v, const char* key) {
    const Value* f = v ? v->find(key) : nullptr;
    if (f == nullptr || !f->isNumber()) return std::nullopt;
    return f->asNumber();
}

}  // namespace tg
