/*
 * Implements the value tree's table operations on a plain vector of entries searched from the
 * front, which keeps insertion order at the price of linear lookup. Reads on the wrong type give
 * shared empty values, while writing access turns the value into a table first.
 */
#include "data/value.h"

namespace tg {

namespace {
// These live as long as the program, so accessors can return references to them when there is
// nothing to refer to.
const Value kNil;
const std::string kEmpty;
const std::vector<TableEntry> kNoEntries;
}  // namespace

Value Value::table() {
    Value v;
    v.type_ = Type::Table;
    return v;
}

const std::string& Value::asString() const {
    return isString() ? text_ : kEmpty;
}

const std::vector<TableEntry>& Value::entries() const {
    return isTable() ? entries_ : kNoEntries;
}

std::vector<TableEntry>& Value::entries() {
    // Asking for writable entries discards a number, string or bool held before.
    if (!isTable()) *this = table();
    return entries_;
}

std::size_t Value::size() const {
    return isTable() ? entries_.size() : 0;
}

const Value* Value::find(const Key& key) const {
    if (!isTable()) return nullptr;
    for (const TableEntry& e : entries_)
        if (e.key == key) return &e.value;
    return nullptr;
}

Value* Value::find(const Key& key) {
    if (!isTable()) return nullptr;
    for (TableEntry& e : entries_)
        if (e.key == key) return &e.value;
    return nullptr;
}

const Value& Value::get(const Key& key) const {
    const Value* v = find(key);
    return v ? *v : kNil;
}

Value& Value::operator[](const Key& key) {
    if (!isTable()) *this = table();
    if (Value* v = find(key)) return *v;
    // The returned reference lasts only until the table next gains or loses an entry, since the
    // vector may move its elements.
    entries_.push_back(TableEntry{key, Value()});
    return entries_.back().value;
}

void Value::set(const Key& key, Value value) {
    (*this)[key] = std::move(value);
}

bool Value::erase(const Key& key) {
    if (!isTable()) return false;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->key == key) {
            entries_.erase(it);
            return true;
        }
    }
    return false;
}

std::size_t Value::length() const {
    // One pass over the entries: a list read from a file may be long.
    const std::size_t count = size();
    // With count entries an unbroken run cannot pass count, so larger keys are skipped. Keys 1, 2
    // and 4 give count 3, mark 1 and 2, and yield length 2; append() then fills 3, after which the
    // length is 4.
    std::vector<bool> present(count + 1, false);
    for (const TableEntry& e : entries()) {
        if (!e.key.isNumber || e.key.number < 1 || e.key.number > static_cast<double>(count))
            continue;
        const auto index = static_cast<std::size_t>(e.key.number);
        // A fractional key such as 1.5 truncates to 1 and must not count as index 1.
        if (static_cast<double>(index) == e.key.number) present[index] = true;
    }
    std::size_t n = 0;
    while (n < count && present[n + 1]) ++n;
    return n;
}

void Value::append(Value value) {
    set(Key(static_cast<double>(length() + 1)), std::move(value));
}

bool Value::operator==(const Value& other) const {
    if (type_ != other.type_) return false;
    switch (type_) {
        case Type::Nil:
            return true;
        case Type::Number:
            return number_ == other.number_;
        case Type::Bool:
            return boolean_ == other.boolean_;
        case Type::String:
            return text_ == other.text_;
        case Type::Table: {
            // Entry order does not matter for equality.
            if (entries_.size() != other.entries_.size()) return false;
            // Equal sizes plus a match for each entry suffice because keys are unique in tables
            // filled through operator[]. Nested tables are compared by recursion.
            for (const TableEntry& e : entries_) {
                const Value* o = other.find(e.key);
                if (!o || *o != e.value) return false;
            }
            return true;
        }
    }
    return false;
}

}  // namespace tg
