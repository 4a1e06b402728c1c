#pragma once

// A dynamic value tree: nil, number, bool, string, or a table whose keys are
// strings or numbers. The player record lives in one of these because it must
// round-trip keys that no code knows about. Tables keep their entries in
// insertion order, so a record written twice is written the same way.
//
// Values are plain C++ values: copying a Value copies the whole tree.

#include <cstddef>
#include <string>
#include <vector>

namespace tg {

class Value;

struct Key {
    bool isNumber = false;
    double number = 0;
    std::string text;

    Key() = default;
    Key(const char* s) : text(s) {}
    Key(std::string s) : text(std::move(s)) {}
    Key(int n) : isNumber(true), number(n) {}
    Key(double n) : isNumber(true), number(n) {}

    bool operator==(const Key& other) const {
        return isNumber == other.isNumber &&
               (isNumber ? number == other.number : text == other.text);
    }
    bool operator!=(const Key& other) const { return !(*this == other); }
};

struct TableEntry;

class Value {
public:
    enum class Type { Nil, Number, Bool, String, Table };

    // Defined below TableEntry: the entry vector needs a complete element
    // type wherever a constructor is instantiated (clang insists).
    Value();
    Value(double n);
    Value(int n);
    Value(bool b);
    Value(const char* s);
    Value(std::string s);

    static Value table();

    Type type() const { return type_; }
    bool isNil() const { return type_ == Type::Nil; }
    bool isNumber() const { return type_ == Type::Number; }
    bool isBool() const { return type_ == Type::Bool; }
    bool isString() const { return type_ == Type::String; }
    bool isTable() const { return type_ == Type::Table; }

    // Typed reads with a fallback for any other type.
    double asNumber(double fallback = 0) const { return isNumber() ? number_ : fallback; }
    bool asBool(bool fallback = false) const { return isBool() ? boolean_ : fallback; }
    const std::string& asString() const;  // "" unless a string
    // Truthiness as the game's rules use it: anything but nil and false.
    bool truthy() const { return !isNil() && !(isBool() && !boolean_); }

    // --- tables -----------------------------------------------------------
    // Entries in insertion order. Empty for a non-table.
    const std::vector<TableEntry>& entries() const;
    std::vector<TableEntry>& entries();
    std::size_t size() const;  // number of entries; 0 for a non-table

    // Lookup; returns nullptr when absent or when this is not a table.
    const Value* find(const Key& key) const;
    Value* find(const Key& key);
    bool has(const Key& key) const { return find(key) != nullptr; }
    // A nil Value when absent.
    const Value& get(const Key& key) const;
    // Insert-or-get; turns a non-table into an empty table first.
    Value& operator[](const Key& key);
    // Replaces or appends.
    void set(const Key& key, Value value);
    // Removes the entry; true when it was there.
    bool erase(const Key& key);

    // Lists: tables with number keys 1..n. length() counts from 1 up to the
    // first missing index, as the game's lists end at their first hole.
    std::size_t length() const;
    void append(Value value);

    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

private:
    Type type_ = Type::Nil;
    double number_ = 0;
    bool boolean_ = false;
    std::string text_;
    std::vector<TableEntry> entries_;
};

struct TableEntry {
    Key key;
    Value value;
};

inline Value::Value() = default;
inline Value::Value(double n) : type_(Type::Number), number_(n) {}
inline Value::Value(int n) : type_(Type::Number), number_(n) {}
inline Value::Value(bool b) : type_(Type::Bool), boolean_(b) {}
inline Value::Value(const char* s) : type_(Type::String), text_(s) {}
inline Value::Value(std::string s) : type_(Type::String), text_(std::move(s)) {}

}  // namespace tg
