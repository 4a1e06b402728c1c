/*
 * Carries a pull between the player record, a PullSubmission and its JSON text. captureSetup reads
 * the selected tractor out of a record, and applySetup builds a record from such a set-up.
 * encodeSubmission and decodeSubmission handle the whole pull and leave its set-up and inputs to
 * their own helpers. Decoding checks types and ranges and stops at the first error with a message;
 * whether the game allows such a pull is for submissionProblem to say.
 */
#include "contract/submission.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "data/catalogue.h"
#include "data/json.h"

namespace tg {

namespace {

// These three are keys of a tractor's saved table, not of the JSON, which says "service", "gears"
// and "nitrous". Changing one here would stop captureSetup from finding what saved records hold.
inline constexpr const char* SERVICE_KEY = "serviceItems";
inline constexpr const char* GEARS_KEY = "CustomGears";
inline constexpr const char* NITROUS_KEY = "Nitrous";

// Tells the parts in a tractor's saved table from its other entries. captureSetup uses it to
// choose what to copy and applySetup to choose which defaults to remove, so both must go by the
// same test.
bool isPartCategory(const std::string& key) {
    return catalogue().categoryKind(key) == ItemKind::Part;
}

// Runs of equal values as [value, count] pairs: most inputs hold still for
// many updates, and a pull is thousands of updates long.
std::string encodeRuns(const std::vector<double>& values) {
    // The values 0, 0, 0, 0.5 come out as [[0,3],[0.5,1]], and no values as [].
    std::string out = "[";
    for (std::size_t i = 0; i < values.size();) {
        // Starting one past i makes every turn take at least one value, so the loop ends even on a
        // NaN, which equals nothing.
        std::size_t j = i + 1;
        // Compared bit for bit through ==: -0.0 and 0.0 behave alike here.
        while (j < values.size() && values[j] == values[i]) ++j;
        if (i > 0) out += ",";
        out += "[" + jsonNumber(values[i]) + "," + std::to_string(j - i) + "]";
        i = j;
    }
    return out + "]";
}

// The numbers are written in the order they stand. decodeIndices takes only a rising list, so they
// must be in that order already.
std::string encodeIndices(const std::vector<int>& indices) {
    std::string out = "[";
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (i > 0) out += ",";
        out += std::to_string(indices[i]);
    }
    return out + "]";
}

// NaN fails the range test. A caller whose bounds fit the target type can therefore cast whatever
// passes.
bool isWholeNumber(const Value& v, double lo, double hi) {
    if (!v.isNumber()) return false;
    const double n = v.asNumber();
    return n >= lo && n <= hi && std::floor(n) == n;
}

bool decodeRuns(const Value* runs, std::size_t updates, std::vector<double>& out) {
    // A table with keys beside its list has a size() larger than its length(), and is refused as
    // no plain list.
    if (runs == nullptr || !runs->isTable() || runs->length() != runs->size()) return false;
    out.clear();
    out.reserve(updates);
    for (const TableEntry& e : runs->entries()) {
        const Value& run = e.value;
        if (!run.isTable() || run.size() != 2 || run.length() != 2) return false;
        const Value& value = run.get(1);
        const Value& count = run.get(2);
        if (!value.isNumber() || !isWholeNumber(count, 1, static_cast<double>(updates)))
            return false;
        // The total is tested before anything is inserted, so the list cannot outgrow `updates`
        // whatever counts the text claims. With 100 updates, runs of 60 and 50 stop here at 110,
        // with 60 values in the list.
        if (out.size() + static_cast<std::size_t>(count.asNumber()) > updates) return false;
        out.insert(out.end(), static_cast<std::size_t>(count.asNumber()), value.asNumber());
    }
    // Runs that end too early fail too, so the lists decoded for one pull all have the same
    // length.
    return out.size() == updates;
}

bool decodeIndices(const Value* list, std::size_t updates, std::vector<int>& out) {
    if (list == nullptr || !list->isTable() || list->length() != list->size()) return false;
    out.clear();
    for (const TableEntry& e : list->entries()) {
        // Updates count from 0: of 100 updates the last is 99.
        if (!isWholeNumber(e.value, 0, static_cast<double>(updates) - 1)) return false;
        const int index = static_cast<int>(e.value.asNumber());
        if (!out.empty() && index <= out.back()) return false;  // rising, each once
        out.push_back(index);
    }
    return true;
}

}  // namespace

// Only the tractor is required; any other field may be absent and is then left as it was. Parts,
// levels and ratios are appended, so `setup` has to come in empty, as decodeSetupText and
// decodeSubmission pass it. After a failure it may be partly filled.
bool decodePullSetup(const Value& v, PullSetup& setup, std::string& error) {
    const Value& tractor = v.get("tractor");
    if (!tractor.isString() || tractor.asString().empty()) {
        error = "the set-up names no tractor";
        return false;
    }
    setup.tractor = tractor.asString();
    if (const Value* parts = v.find("parts")) {
        if (!parts->isTable()) {
            error = "the parts are not a table";
            return false;
        }
        for (const TableEntry& e : parts->entries()) {
            if (e.key.isNumber || !e.value.isString()) {
                error = "a part is not a category and a name";
                return false;
            }
            setup.parts.emplace_back(e.key.text, e.value.asString());
        }
    }
    if (const Value* service = v.find("service")) {
        if (!service->isTable()) {
            error = "the service levels are not a table";
            return false;
        }
        for (const TableEntry& category : service->entries()) {
            // A category without items is refused. encodeSetup cannot produce one, since it takes
            // its categories from the levels themselves.
            if (category.key.isNumber || !category.value.isTable() || category.value.size() == 0) {
                error = "a service level is not a category with its items";
                return false;
            }
            for (const TableEntry& item : category.value.entries()) {
                if (item.key.isNumber || !item.value.isNumber()) {
                    error = "a service level is not an item and a number";
                    return false;
                }
                // The nested tables become a flat list: {"c":{"a":3,"b":2}} gives the entries c,
                // a, 3 and c, b, 2.
                setup.service.push_back({category.key.text, item.key.text, item.value.asNumber()});
            }
        }
    }
    if (const Value* nitrous = v.find("nitrous")) {
        if (!nitrous->isNumber()) {
            error = "the nitrous level is not a number";
            return false;
        }
        setup.nitrous = nitrous->asNumber();
    }
    if (const Value* gears = v.find("gears")) {
        if (!gears->isTable() || gears->length() != gears->size()) {
            error = "the gear ratios are not a list";
            return false;
        }
        for (const TableEntry& e : gears->entries()) {
            if (!e.value.isNumber()) {
                error = "a gear ratio is not a number";
                return false;
            }
            setup.gears.push_back(e.value.asNumber());
        }
    }
    return true;
}

bool decodePullInputs(const Value& v, PullInputs& inputs, std::string& error) {
    const Value& updates = v.get("updates");
    // The count is settled first because every list below is checked against it. Its upper limit
    // also bounds the memory that the decoded runs can take.
    if (!isWholeNumber(updates, 1, static_cast<double>(MAX_PULL_UPDATES))) {
        error = "the update count is missing or out of range";
        return false;
    }
    const auto n = static_cast<std::size_t>(updates.asNumber());
    struct RunField {
        const char* name;
        std::vector<double>* out;
    };
    // Each entry pairs a JSON name with the list it fills. encodeInputs spells out the same names,
    // so an input added to one must be added to the other. A missing name gives a null pointer,
    // which decodeRuns refuses, so no input is optional.
    for (const RunField& f :
         {RunField{"frameSeconds", &inputs.frameSeconds}, RunField{"throttle", &inputs.throttle},
          RunField{"clutch", &inputs.clutch}, RunField{"tiltX", &inputs.tiltX},
          RunField{"tiltY", &inputs.tiltY}}) {
        if (!decodeRuns(v.find(f.name), n, *f.out)) {
            error = std::string("the input \"") + f.name + "\" is not runs covering every update";
            return false;
        }
    }
    struct IndexField {
        const char* name;
        std::vector<int>* out;
    };
    for (const IndexField& f : {IndexField{"throttleSet", &inputs.throttleSet},
                                IndexField{"clutchSet", &inputs.clutchSet},
                                IndexField{"nitrous", &inputs.nitrousPressed}}) {
        if (!decodeIndices(v.find(f.name), n, *f.out)) {
            error = std::string("the input \"") + f.name + "\" is not rising update numbers";
            return false;
        }
    }
    return true;
}

// Copies out of the record what the pull depends on. When the record has no table for the selected
// tractor, the set-up comes back with the name alone.
PullSetup captureSetup(const PlayerRecord& record) {
    PullSetup setup;
    setup.tractor = record.selectedCar();
    const Value* car = record.carRecord(setup.tractor);
    if (car == nullptr) return setup;
    for (const TableEntry& e : car->entries()) {
        if (e.key.isNumber) continue;
        if (isPartCategory(e.key.text) && e.value.isString())
            setup.parts.emplace_back(e.key.text, e.value.asString());
    }
    const Value& service = car->get(SERVICE_KEY);
    for (const TableEntry& category : service.entries()) {
        if (category.key.isNumber) continue;
        // The nitrous level is a bare number among tables of items, so it is taken out before the
        // loop below, which expects a table.
        if (category.key.text == NITROUS_KEY) {
            if (category.value.isNumber()) setup.nitrous = category.value.asNumber();
            continue;
        }
        for (const TableEntry& item : category.value.entries()) {
            if (!item.key.isNumber && item.value.isNumber())
                setup.service.push_back({category.key.text, item.key.text, item.value.asNumber()});
        }
    }
    // The ratios as the pull's assembly uses them: one a gear, any more left out.
    const Value& gears = car->get(GEARS_KEY);
    const TractorItem* tractor = catalogue().tractor(setup.tractor);
    std::size_t used = gears.length();
    // Six saved ratios on a tractor of five gears give five. For a tractor the catalogue does not
    // know, all are kept.
    if (tractor != nullptr) used = std::min(used, static_cast<std::size_t>(tractor->gears));
    // The entries of a Value list count from 1, not 0.
    for (std::size_t i = 1; i <= used; ++i)
        setup.gears.push_back(gears.get(static_cast<double>(i)).asNumber());
    return setup;
}

// Wipes `record` and builds it anew around the set-up's tractor. Whatever it held is gone, so it
// must be one the caller can spare, such as the local one in submissionProblem.
void applySetup(const PullSetup& setup, PlayerRecord& record) {
    record.resetToDefaults();
    Value car = defaultVehicleSave();
    // Only what the set-up names is installed.
    std::vector<std::string> defaults;
    // The keys are collected first and erased afterwards, because erasing inside this loop would
    // change the table while it is being walked.
    for (const TableEntry& e : car.entries()) {
        if (!e.key.isNumber && isPartCategory(e.key.text)) defaults.push_back(e.key.text);
    }
    for (const std::string& key : defaults) car.erase(key);
    for (const auto& [category, part] : setup.parts) car.set(category, part);
    Value service = Value::table();
    // Levels of one category gather in one inner table again, the reverse of the flattening in
    // captureSetup. If an item comes twice, its last level stands.
    for (const PullServiceLevel& level : setup.service)
        service[level.category].set(level.item, level.level);
    if (setup.nitrous) service.set(NITROUS_KEY, *setup.nitrous);
    // Replaces the default service table whole, so an item that the set-up does not name has no
    // entry here, rather than a default level.
    car.set(SERVICE_KEY, service);
    // Erased even when no ratios follow, so that none from the default save can stand in for them.
    car.erase(GEARS_KEY);
    if (!setup.gears.empty()) {
        Value gears = Value::table();
        for (double ratio : setup.gears) gears.append(ratio);
        car.set(GEARS_KEY, gears);
    }
    record.cars().set(setup.tractor, car);
    record.addCarPartsBin(setup.tractor);
    // captureSetup finds its tractor through selectedCar(), so storing the car is not enough; it
    // has to be selected too.
    record.setSelectedCar(setup.tractor);
}

// Parts and service are written even when empty, as {}. Nitrous and gears are left out when there
// are none, which decodePullSetup accepts.
std::string encodeSetup(const PullSetup& setup) {
    std::string parts = "{";
    for (std::size_t i = 0; i < setup.parts.size(); ++i) {
        if (i > 0) parts += ",";
        parts += jsonString(setup.parts[i].first) + ":" + jsonString(setup.parts[i].second);
    }
    parts += "}";
    // Levels grouped by category, in the order they come.
    std::vector<std::string> categories;
    // Each category may be written only once in the object, though its levels need not stand
    // together in the list. Levels c/a, d/x, c/b give the categories c and d, and the loop below
    // then writes a and b under c.
    for (const PullServiceLevel& level : setup.service) {
        bool seen = false;
        for (const std::string& c : categories) seen = seen || c == level.category;
        if (!seen) categories.push_back(level.category);
    }
    std::string service = "{";
    for (std::size_t c = 0; c < categories.size(); ++c) {
        if (c > 0) service += ",";
        service += jsonString(categories[c]) + ":{";
        bool first = true;
        for (const PullServiceLevel& level : setup.service) {
            if (level.category != categories[c]) continue;
            if (!first) service += ",";
            first = false;
            service += jsonString(level.item) + ":" + jsonNumber(level.level);
        }
        service += "}";
    }
    service += "}";
    std::string out = "{\"tractor\":" + jsonString(setup.tractor) + ",\"parts\":" + parts +
                      ",\"service\":" + service;
    if (setup.nitrous) out += ",\"nitrous\":" + jsonNumber(*setup.nitrous);
    if (!setup.gears.empty()) {
        out += ",\"gears\":[";
        for (std::size_t i = 0; i < setup.gears.size(); ++i) {
            if (i > 0) out += ",";
            out += jsonNumber(setup.gears[i]);
        }
        out += "]";
    }
    return out + "}";
}

// All eight lists are written, empty ones as [], because decodePullInputs refuses a pull that
// lacks one. "updates" is the length that the five run lists must add up to.
std::string encodeInputs(const PullInputs& in) {
    return "{\"updates\":" + std::to_string(in.size()) +
           ",\"frameSeconds\":" + encodeRuns(in.frameSeconds) +
           ",\"throttle\":" + encodeRuns(in.throttle) + ",\"clutch\":" + encodeRuns(in.clutch) +
           ",\"tiltX\":" + encodeRuns(in.tiltX) + ",\"tiltY\":" + encodeRuns(in.tiltY) +
           ",\"throttleSet\":" + encodeIndices(in.throttleSet) +
           ",\"clutchSet\":" + encodeIndices(in.clutchSet) +
           ",\"nitrous\":" + encodeIndices(in.nitrousPressed) + "}";
}

// Reads a set-up that stands alone, in the form encodeSetup writes. It is decoded into a local
// value first, so `out` keeps its old content on failure.
bool decodeSetupText(std::string_view text, PullSetup& out, std::string& error) {
    std::optional<Value> v = parseJson(text, error);
    if (!v || !v->isTable()) {
        // Replaces the parser's own message, so broken JSON and JSON of another kind are reported
        // alike.
        error = "the set-up is not a JSON object";
        return false;
    }
    PullSetup setup;
    if (!decodePullSetup(*v, setup, error)) return false;
    out = std::move(setup);
    return true;
}

std::string encodeSubmission(const PullSubmission& s) {
    const std::string setup = encodeSetup(s.setup);
    const std::string inputs = encodeInputs(s.inputs);
    std::string pull =
        "{\"ticket\":" + jsonString(s.ticket) + ",\"seed\":" + std::to_string(s.seed) +
        ",\"board\":" + std::to_string(s.board) + ",\"distance\":" + jsonNumber(s.distance);
    if (s.stopSeconds) pull += ",\"stopSeconds\":" + jsonNumber(*s.stopSeconds);
    // A version 1 text carries no event. decodeSubmission accepts that and leaves the field as a
    // new PullSubmission has it.
    if (s.version >= 2) pull += ",\"event\":" + std::to_string(s.event);
    if (!s.against.empty()) pull += ",\"against\":" + jsonString(s.against);
    return pull + ",\"award\":" + jsonNumber(s.award) + ",\"setup\":" + setup +
           ",\"inputs\":" + inputs + ",\"version\":" + std::to_string(s.version) + "}";
}

// Everything goes into a local submission that is moved to `out` at the very end, so a failure at
// any step leaves `out` as it was and puts the reason in `error`.
bool decodeSubmission(std::string_view text, PullSubmission& out, std::string& error) {
    std::optional<Value> root = parseJson(text, error);
    if (!root) {
        error = "malformed JSON: " + error;
        return false;
    }
    // A length above 0 means a JSON list. An empty list gets past this test but fails the next
    // one, having no version.
    if (!root->isTable() || root->length() > 0) {
        error = "the submission is not an object";
        return false;
    }
    PullSubmission s;
    // Checked before the other fields, so a text of a later version is refused outright rather
    // than read in part.
    if (!isWholeNumber(root->get("version"), 1, PULL_SUBMISSION_VERSION)) {
        error = "unknown submission version";
        return false;
    }
    s.version = static_cast<int>(root->get("version").asNumber());
    const Value& ticket = root->get("ticket");
    if (!ticket.isString() || ticket.asString().empty()) {
        error = "no ticket";
        return false;
    }
    s.ticket = ticket.asString();
    // The range only keeps the number fit for an int. Whether the board suits the tractor is
    // settled in submissionProblem.
    if (!isWholeNumber(root->get("board"), 0, 1000)) {
        error = "no board number";
        return false;
    }
    s.board = static_cast<int>(root->get("board").asNumber());
    if (!root->get("distance").isNumber()) {
        error = "no distance";
        return false;
    }
    s.distance = root->get("distance").asNumber();
    if (const Value* stop = root->find("stopSeconds")) {
        // Written as not >= 0 rather than < 0, so that NaN is refused as well.
        if (!stop->isNumber() || !(stop->asNumber() >= 0)) {
            error = "the time to the stop is not a number of seconds";
            return false;
        }
        s.stopSeconds = stop->asNumber();
    }
    if (const Value* event = root->find("event")) {
        if (!isWholeNumber(*event, QUICK_PULL_EVENT, EVENTS_PER_CLASS)) {
            error = "the event is not 0 (a quick pull) or 1 to 9";
            return false;
        }
        s.event = static_cast<int>(event->asNumber());
    }
    if (const Value* against = root->find("against")) {
        if (!against->isString() || against->asString().empty() ||
            against->asString().size() > 64) {
            error = "the pull raced against is not a pull's id";
            return false;
        }
        s.against = against->asString();
    }
    // Seed and award came later; a pull queued before them has neither.
    if (const Value* seed = root->find("seed")) {
        if (!isWholeNumber(*seed, 0, 4294967295.0)) {
            error = "the seed is not a 32-bit whole number";
            return false;
        }
        s.seed = static_cast<std::uint32_t>(seed->asNumber());
    }
    if (const Value* award = root->find("award")) {
        if (!award->isNumber()) {
            error = "the award is not a number";
            return false;
        }
        s.award = award->asNumber();
    }
    const Value* setup = root->find("setup");
    const Value* inputs = root->find("inputs");
    if (setup == nullptr || !setup->isTable() || inputs == nullptr || !inputs->isTable()) {
        error = "no set-up or no inputs";
        return false;
    }
    // The set-up is decoded first, and the inputs are not tried once it fails, so `error` keeps
    // the message of the decoder that refused.
    if (!decodePullSetup(*setup, s.setup, error) || !decodePullInputs(*inputs, s.inputs, error))
        return false;
    out = std::move(s);
    return true;
}

// Takes a ticket and a seed with exactly one space between them: "ab12 42" gives the ticket "ab12"
// and the seed 42. A reply with no space, a leading one or a second one gives none.
std::optional<PullTicket> parseTicketReply(const std::string& reply) {
    const std::size_t space = reply.find(' ');
    if (space == 0 || space == std::string::npos || reply.find(' ', space + 1) != std::string::npos)
        return std::nullopt;
    const std::string seed = reply.substr(space + 1);
    // Ten digits are enough for 4294967295, the largest seed, and even 9999999999 fits in 64 bits.
    // So n cannot overflow in the loop, and the test after it refuses 4294967296 and above.
    if (seed.empty() || seed.size() > 10) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : seed) {
        // Only digits are taken, so a sign before the seed or a line end after it refuses the
        // whole reply.
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (n > 0xFFFFFFFFull) return std::nullopt;
    return PullTicket{reply.substr(0, space), static_cast<std::uint32_t>(n)};
}

}  // namespace tg
