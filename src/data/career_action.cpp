/*
 * Carries one career step as a line of JSON and runs it on a record. Encoding leaves out fields at
 * their defaults, and decoding restores those defaults. Decoding judges only the form of the text;
 * whether the record allows the step is decided by the career functions that applyCareerAction
 * picks by kind. The kind strings tie it together, so a new kind needs an entry in knownKind, in
 * applyCareerAction and in describeCareerAction.
 */
#include "data/career_action.h"

#include <cmath>

#include "data/json.h"

namespace tg {

namespace {

inline constexpr std::size_t MAX_NAME_BYTES = 200;  // far beyond any catalogue name

// The decoder refuses any kind that is not in this list, even if applyCareerAction handles it.
bool knownKind(const std::string& kind) {
    for (const char* k : {CAREER_BUY, CAREER_INSTALL, CAREER_SELECT, CAREER_GEARS, CAREER_FILL,
                          CAREER_ENTER, CAREER_GIFT, CAREER_PROMOTION, CAREER_PULL_START})
        if (kind == k) return true;
    return false;
}

// The string field `key`, "" when absent; false when present and not a
// short string.
bool readName(const Value& v, const char* key, std::string& out) {
    const Value* f = v.find(key);
    // Absence leaves `out` untouched, so it is "" only because the decoder passes the fields of a
    // fresh action.
    if (f == nullptr) return true;
    if (!f->isString() || f->asString().size() > MAX_NAME_BYTES) return false;
    out = f->asString();
    return true;
}

}  // namespace

std::string encodeCareerAction(const CareerAction& a) {
    std::string out = "{\"kind\":" + jsonString(a.kind);
    // A gift becomes just {"kind":"gift"}, and event 3 of a class adds its category and
    // "number":3.
    if (!a.category.empty()) out += ",\"category\":" + jsonString(a.category);
    if (!a.item.empty()) out += ",\"item\":" + jsonString(a.item);
    if (a.number != 0) out += ",\"number\":" + std::to_string(a.number);
    // Written for this kind even when the list is empty, unlike the fields above.
    if (a.kind == CAREER_GEARS) {
        out += ",\"gears\":[";
        for (std::size_t i = 0; i < a.gears.size(); ++i) {
            if (i > 0) out += ",";
            out += jsonNumber(a.gears[i]);
        }
        out += "]";
    }
    if (a.kind == CAREER_PULL_START) {
        if (!a.ticket.empty()) out += ",\"ticket\":" + jsonString(a.ticket);
        out += std::string(",\"event\":") + (a.event ? "true" : "false");
    }
    return out + "}";
}

bool decodeCareerAction(std::string_view text, CareerAction& out, std::string& error) {
    // The parser leaves its own reason in `error`, which is then kept behind the prefix.
    std::optional<Value> v = parseJson(text, error);
    if (!v) {
        error = "malformed JSON: " + error;
        return false;
    }
    // JSON lists are tables as well, so a list with elements is told apart by its length. An empty
    // list gets past this and fails next, for want of a kind.
    if (!v->isTable() || v->length() > 0) {
        error = "the action is not an object";
        return false;
    }
    // Filled apart from `out`, so a refusal at any point leaves the caller's action as it was.
    CareerAction a;
    // A missing kind stays "", which is not a known kind, so it is refused here too.
    if (!readName(*v, "kind", a.kind) || !knownKind(a.kind)) {
        error = "no known kind of action";
        return false;
    }
    if (!readName(*v, "category", a.category) || !readName(*v, "item", a.item) ||
        !readName(*v, "ticket", a.ticket)) {
        error = "a name of the action is not a short string";
        return false;
    }
    if (const Value* n = v->find("number")) {
        // 2.5 fails the floor comparison, and the bounds keep the cast to int within range.
        // Whether the event exists is left to enterEvent.
        if (!n->isNumber() || n->asNumber() != std::floor(n->asNumber()) || n->asNumber() < 0 ||
            n->asNumber() > 1000) {
            error = "the event number is not a small whole number";
            return false;
        }
        a.number = static_cast<int>(n->asNumber());
    }
    if (const Value* gears = v->find("gears")) {
        // Length equal to size means that every entry belongs to the list, with no named keys
        // among them. Fewer than 6 ratios pass here; setCustomGears compares the count with the
        // tractor's gears.
        if (!gears->isTable() || gears->length() != gears->size() || gears->size() > 6) {
            error = "the gear ratios are not a list of at most 6";
            return false;
        }
        for (const TableEntry& e : gears->entries()) {
            if (!e.value.isNumber()) {
                error = "a gear ratio is not a number";
                return false;
            }
            a.gears.push_back(e.value.asNumber());
        }
    }
    if (const Value* event = v->find("event")) {
        if (!event->isBool()) {
            error = "\"event\" is not true or false";
            return false;
        }
        a.event = event->asBool();
    }
    out = std::move(a);
    return true;
}

// Each kind reads only its own fields and ignores the rest, and only the gift uses the time. A
// refusal from the step is handed back as it is.
Refusal applyCareerAction(PlayerRecord& record, const CareerAction& a, double nowSeconds) {
    if (a.kind == CAREER_BUY) return buyItem(record, a.category, a.item);
    if (a.kind == CAREER_INSTALL) return installPart(record, a.category, a.item);
    if (a.kind == CAREER_SELECT) return selectTractor(record, a.item);
    if (a.kind == CAREER_GEARS) return setCustomGears(record, a.gears);
    if (a.kind == CAREER_FILL) return fillService(record, a.category, a.item);
    if (a.kind == CAREER_ENTER) return enterEvent(record, a.category, a.number);
    if (a.kind == CAREER_GIFT) return claimGift(record, nowSeconds);
    if (a.kind == CAREER_PROMOTION) return takePromotion(record, a.item);
    if (a.kind == CAREER_PULL_START) {
        // Setting up a pull has no refusal of its own, so this kind reports success every time.
        beginPull(record);
        return std::nullopt;
    }
    return "no such step: " + a.kind;
}

std::string describeCareerAction(const CareerAction& a) {
    if (a.kind == CAREER_BUY) return "bought " + a.item;
    if (a.kind == CAREER_INSTALL) return "installed " + a.item;
    if (a.kind == CAREER_SELECT) return "selected " + a.item;
    if (a.kind == CAREER_GEARS) return "set the gear ratios";
    if (a.kind == CAREER_FILL) return "filled up with " + a.item;
    if (a.kind == CAREER_ENTER)
        return "entered event " + std::to_string(a.number) + " of " + a.category;
    if (a.kind == CAREER_GIFT) return "the hourly gift";
    if (a.kind == CAREER_PROMOTION) return "the " + a.item + " promotion";
    if (a.kind == CAREER_PULL_START) return a.event ? "started an event pull" : "started a pull";
    // An unknown kind is described by its own text.
    return a.kind;
}

}  // namespace tg
