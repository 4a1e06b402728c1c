/*
 * Answers the requests of a player's devices and of the offer wall with JSON built from a stored
 * career. A step reads the career row, parses its text into a PlayerRecord, applies the game's
 * rules to that copy and writes it back only if the version is still the one read; a log row with
 * the new version follows in the same transaction. takeStep() and award() start again when the
 * version moved, payPull() leaves that to its caller. takeStep() keeps a pull's start,
 * pullConflict() compares it with the submission and payPull() removes it, so pullTaken() has to
 * be asked before pullConflict().
 */
#include "career_service.h"

#include <cmath>
#include <map>
#include <stdexcept>

#include "base/number_text.h"
#include "crypto.h"
#include "data/career_action.h"
#include "data/catalogue.h"
#include "data/player_record.h"
#include "data/race_info.h"
#include "pull/scoring.h"

namespace tg::server {

namespace {

// Counts of random bytes, not of characters: written in hex, an id has 32 characters and a token
// 64.
inline constexpr std::size_t ID_BYTES = 16;
inline constexpr std::size_t TOKEN_BYTES = 32;
// Bounds the list in career() only; elsewhere() reads up to 100 steps for the text of a refusal.
inline constexpr int CHANGES_SHOWN = 50;
inline constexpr int ATTEMPTS = 5;  // a step retried when another server took one first
// Sign-in codes: 8 of 32 letters and digits that are not mistaken for one
// another (no 0, O, 1, I), 40 bits, shown as XXXX-XXXX.
inline constexpr std::string_view CODE_LETTERS = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
inline constexpr std::size_t CODE_LENGTH = 8;

// None for text that does not parse, for a bare value and for a table with list items. The
// parser's message is dropped, so callers answer with their own and look the fields up by name.
std::optional<Value> objectOf(const std::string& body) {
    std::string error;
    std::optional<Value> v = parseJson(body, error);
    if (!v || !v->isTable() || v->length() > 0) return std::nullopt;
    return v;
}

// Rounded for reading only: 312.46 becomes "312.5 ft" in the log, while the payment gets the full
// distance.
std::string feet(double distance) {
    return formatNumber("%.1f", distance) + " ft";
}

// The letters of a code as typed: upper case, without blanks and dashes.
std::string typedCode(const std::string& text) {
    // signinCode() hashes the code without its dash, so "abcd-ef23" has to become "ABCDEF23"
    // before it is hashed, or the two hashes differ. Any other character stays as typed; a 0 or an
    // O then simply matches no code.
    std::string out;
    for (char c : text) {
        if (c == ' ' || c == '-') continue;
        out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return out;
}

// One random byte, two hex digits, picks each letter: "2a" is 42, and 42 % 32 = 10 gives L. None
// when there are no random bytes, so that no guessable code is ever made up instead.
std::optional<std::string> randomCode() {
    const std::optional<std::string> hex = randomHex(CODE_LENGTH);
    if (!hex) return std::nullopt;
    std::string code;
    for (std::size_t i = 0; i < CODE_LENGTH; ++i) {
        const int byte = std::stoi(hex->substr(2 * i, 2), nullptr, 16);
        // 256 is a multiple of 32: every letter as likely as another.
        code += CODE_LETTERS[static_cast<std::size_t>(byte) % CODE_LETTERS.size()];
    }
    return code;
}

// Accepts 1 to `longest` bytes from '!' to '~'. Blanks, control characters and every byte of a
// non-ASCII letter are refused, which keeps ids in one piece in log lines and answers.
bool plainId(const std::string& text, std::size_t longest) {
    if (text.empty() || text.size() > longest) return false;
    for (char c : text)
        if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7F)
            return false;
    return true;
}

// Where the set-up a pull was sent with differs from the one the career
// held when it started; none when they are the same as the pull uses them.
std::optional<std::string> setupDifference(const PullSetup& held, const PullSetup& sent) {
    if (held.tractor != sent.tractor)
        return "the tractor is " + sent.tractor + ", the career's " +
               (held.tractor.empty() ? std::string("none") : held.tractor);
    // Keyed by category, so the order in which the parts were listed does not count. It takes both
    // passes below: the first finds a part the career lacks or has different, the second a part
    // the career has and the submission leaves out.
    std::map<std::string, std::string> mine(held.parts.begin(), held.parts.end());
    std::map<std::string, std::string> theirs(sent.parts.begin(), sent.parts.end());
    for (const auto& [category, part] : theirs) {
        auto it = mine.find(category);
        if (it == mine.end() || it->second != part)
            return part + " in " + category + " is not installed in the career";
    }
    for (const auto& [category, part] : mine) {
        if (theirs.count(category) == 0)
            return "the career has " + part + " installed in " + category;
    }
    std::map<std::string, std::pair<std::string, double>> levels;
    for (const PullServiceLevel& l : held.service) levels[l.category] = {l.item, l.level};
    std::size_t seen = 0;
    for (const PullServiceLevel& l : sent.service) {
        // Item and level have to be equal exactly, without a tolerance: a level of 0.5 against
        // 0.499 is a difference. A category that is not in the career's list is reported as
        // "none".
        auto it = levels.find(l.category);
        if (it == levels.end() || it->second.first != l.item || it->second.second != l.level)
            return l.category + ": " + l.item + " at " + formatNumber(l.level) + ", the career's " +
                   (it == levels.end()
                        ? std::string("none")
                        : it->second.first + " at " + formatNumber(it->second.second));
        ++seen;
    }
    if (seen != levels.size()) return "the service levels are not the career's";
    // A missing tank and one holding 0 count as the same.
    if (held.nitrous.value_or(0) != sent.nitrous.value_or(0)) return "the nitrous tank differs";
    // Ratios past the tractor's gears are never used (a list saved before
    // it lost a gear).
    const TractorItem* tractor = catalogue().tractor(held.tractor);
    // Both lists are cut to the gears the tractor has, or to 6 when the catalogue does not know
    // it. With 3 gears, a list of 4 ratios equals one of 3 if the first three agree; a list that
    // is too short is not filled up and still differs.
    const std::size_t used = tractor != nullptr ? static_cast<std::size_t>(tractor->gears) : 6;
    std::vector<double> a = held.gears, b = sent.gears;
    if (a.size() > used) a.resize(used);
    if (b.size() > used) b.resize(used);
    if (a != b) return "the gear ratios are not the career's";
    return std::nullopt;
}

}  // namespace

CareerService::CareerService(CareerConfig config, std::function<std::int64_t()> now,
                             std::function<void(const std::string&)> log)
    : config_(std::move(config)), now_(std::move(now)), log_(std::move(log)) {}

// Gives the caller a copy parsed anew from the row's text. Changes to it reach the database only
// through serializeRecord() and replaceCareer(), so a step can be dropped halfway by just
// returning.
PlayerRecord CareerService::recordOf(const CareerRow& row) {
    const std::optional<ParsedSave> parsed = parseSaveText(row.record);
    // Only the server writes it: unreadable is a fault of the server's.
    if (!parsed) throw std::runtime_error("a career record in the database cannot be read");
    PlayerRecord record;
    record.root = parsed->record;
    return record;
}

// A career starts at version 0 without an event entry, so its first step makes version 1 and
// asking for the steps since 0 lists from the very first.
void CareerService::beginCareer(Database& db, const std::string& player) {
    CareerStore store(db);
    PlayerRecord fresh;
    // The first gift is an hour after the career begins, by this clock.
    fresh.root.set("lastGiftTime", static_cast<double>(now_()));
    store.beginCareer(player, CareerRow{0, serializeRecord(fresh.root).text, ""}, now_());
}

// May write: for a player without a row it inserts one and reads it back. Even the calls that look
// like plain reads, such as career() and refusal(), therefore need a connection that can write.
CareerRow CareerService::careerOf(Database& db, const std::string& player) {
    CareerStore store(db);
    if (std::optional<CareerRow> row = store.career(player)) return *row;
    // A player from before careers: the career begins now.
    beginCareer(db, player);
    return store.career(player).value();
}

// Empty when the device named no base version or when nobody else changed the career since.
// Purchases win over other changes: steps of -300 and -200 points from another device give "500
// points were spent there", and the summaries are used only when nothing was spent. The device's
// own steps and offer-wall points are skipped, as neither is another device's doing.
std::string CareerService::elsewhere(Database& db, const CareerPlayer& player,
                                     std::optional<std::int64_t> base) {
    CareerStore store(db);
    if (!base) return "";
    double spent = 0;
    std::string changes;
    for (const CareerLogRow& step : store.stepsSince(player.id, *base, 100)) {
        if (step.device == player.device || step.device == OFFER_WALL_DEVICE) continue;
        // A log row's points are the change of the balance, so spending is negative; money won
        // elsewhere is not set off against it.
        if (step.points < 0) spent -= step.points;
        changes += (changes.empty() ? "" : ", ") + step.summary;
    }
    if (spent > 0)
        return "Bought on another device: " + formatNumber(spent) + " points were spent there";
    if (!changes.empty()) return "Changed on another device (" + changes + ")";
    return "";
}

// Always sends the full record with its version, whatever `base` was, as the device needs it to
// drop the step it took on its own. The cause goes in front of the reason: "Bought on another
// device: 500 points were spent there; ...".
Answer CareerService::refusal(Database& db, const CareerPlayer& player, const std::string& reason,
                              std::optional<std::int64_t> base) {
    const std::string cause = elsewhere(db, player, base);
    const std::string text = cause.empty() ? reason : cause + "; " + reason;
    const CareerRow row = careerOf(db, player.id);
    log_("refused a career step of player " + player.id + " (device " + player.device +
         "): " + text);
    return {409, "{\"error\":" + jsonString(text) + ",\"refused\":true,\"version\":" +
                     std::to_string(row.version) + ",\"record\":" + jsonString(row.record) + "}"};
}

Answer CareerService::career(Database& db, const CareerPlayer& player,
                             std::optional<std::int64_t> since) {
    CareerStore store(db);
    const CareerRow row = careerOf(db, player.id);
    std::string body = "{\"version\":" + std::to_string(row.version);
    // The record is left out only when the device names exactly the current version. Any other
    // number, even a higher one, gets the whole record.
    if (!since || *since != row.version) body += ",\"record\":" + jsonString(row.record);
    std::string changes;
    // Without `since` the list starts at version 0, the beginning of the career.
    for (const CareerLogRow& step : store.stepsSince(player.id, since.value_or(0), CHANGES_SHOWN)) {
        const char* from = step.device == player.device       ? "this device"
                           : step.device == OFFER_WALL_DEVICE ? "the offer wall"
                                                              : "another device";
        changes += std::string(changes.empty() ? "" : ",") +
                   "{\"version\":" + std::to_string(step.version) + ",\"from\":\"" + from +
                   "\",\"text\":" + jsonString(step.summary) +
                   ",\"points\":" + jsonNumber(step.points) + "}";
    }
    return {200, body + ",\"changes\":[" + changes + "]}"};
}

// The body and the step's id are looked at before any transaction. Each attempt then reads the
// career afresh and works on its own copy, so an attempt that loses against another server leaves
// nothing behind to undo. `base` does not decide whether the step is taken: it only explains a
// refusal, and a step from an outdated record passes if the current one allows it.
Answer CareerService::takeStep(Database& db, const CareerPlayer& player, const std::string& body,
                               std::optional<std::int64_t> base, const std::string& entry) {
    CareerStore store(db);
    CareerAction action;
    std::string error;
    if (!decodeCareerAction(body, action, error)) return {400, errorBody(error)};
    // The id is what makes a repeated step recognisable, so a step without one is not taken.
    if (!plainId(entry, 64)) return {400, errorBody("the step has no id (?id=...)")};
    const std::int64_t now = now_();
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        Transaction tx(db);
        CareerRow row = careerOf(db, player.id);
        // Sent again after its answer was lost: taken once, answered again.
        if (const std::optional<std::int64_t> done =
                store.loggedStep(player.id, player.device, entry)) {
            // `version` is the career's now, `previous` the one this step was built on. If it made
            // version 8 and the career has reached 11, the answer says 11 and 7.
            tx.commit();
            return {200, "{\"accepted\":true,\"duplicate\":true,\"version\":" +
                             std::to_string(row.version) +
                             ",\"previous\":" + std::to_string(*done - 1) + "}"};
        }
        PlayerRecord record = recordOf(row);
        // Taken before the step changes the record; the difference afterwards is what the log
        // shows as points, -300 for a balance that went from 5000 to 4700.
        const double before = record.money();
        Refusal refused;
        PullStartRow start;
        if (action.kind == CAREER_PULL_START) {
            if (record.getActiveCarUpgrades() == nullptr) {
                refused = "no tractor is selected for the pull";
            } else if (action.event && row.entry.empty()) {
                // An event pull needs an entry taken by an earlier step; the event is read from
                // the career's row, not from what the device says now.
                refused = "the event of this pull was not entered in the career";
            } else {
                // As the pull screen sets up: the set-up is taken after the
                // built-in parts and before the fuel and oil are burnt.
                start.event = action.event ? row.entry : "";
                setUpPull(record);
                start.setup = encodeSetup(captureSetup(record));
                usePullSupplies(record);
                // An entry is good for one start. A quick pull clears it too, so an event entered
                // before it has to be entered again.
                row.entry.clear();
            }
        } else {
            refused = applyCareerAction(record, action, static_cast<double>(now));
            if (!refused && action.kind == CAREER_ENTER)
                row.entry = action.category + "|" + std::to_string(action.number);
        }
        if (refused) {
            // The changed copy of the record is dropped here. The commit keeps a career that
            // careerOf() may have begun just above, and refusal() then reads the row again for its
            // answer.
            tx.commit();
            return refusal(db, player, *refused, base);
        }
        const std::int64_t previous = row.version;
        const CareerRow next{previous + 1, serializeRecord(record.root).text, row.entry};
        // False means that another step moved the version since the row was read. Going round
        // opens a new transaction and applies the step to the newer record, where it may now be
        // refused.
        if (!store.replaceCareer(player.id, previous, next, now)) continue;
        // Only after the row was replaced: the log must not hold a version the career never had.
        // `entry` is stored with it, which is what loggedStep() finds when the step is sent again.
        store.logStep(
            player.id,
            {next.version, player.device, describeCareerAction(action), record.money() - before},
            entry, action.kind, now);
        // The set-up is kept under the ticket in the same transaction as the fuel and oil it used,
        // so a start is never paid for without being known to pullConflict(). A start without a
        // ticket is only logged.
        if (action.kind == CAREER_PULL_START && !action.ticket.empty())
            store.startPull(player.id, action.ticket, start, now);
        tx.commit();
        return {200, "{\"accepted\":true,\"version\":" + std::to_string(next.version) +
                         ",\"previous\":" + std::to_string(previous) + "}"};
    }
    return {503, errorBody("the career was changed by another server meanwhile; try again")};
}

// --- pulls ----------------------------------------------------------------------------

std::optional<Answer> CareerService::pullConflict(Database& db, const CareerPlayer& player,
                                                  const PullSubmission& s,
                                                  std::optional<std::int64_t> base,
                                                  PullStartRow& start) {
    // None means that the pull may go on, and only then is `start` filled. The comparison is with
    // the set-up stored at the start, not with the career of today, so parts changed after the
    // pull do not count against it.
    CareerStore store(db);
    const std::optional<PullStartRow> row = store.pullStart(player.id, s.ticket);
    if (!row) return refusal(db, player, "the start of this pull is not in the career", base);
    PullSetup held;
    std::string error;
    // The server wrote this text itself in takeStep(), so failing to read it is no refusal of the
    // player's pull but an error for the caller.
    if (!decodeSetupText(row->setup, held, error))
        throw std::runtime_error("a pull start in the database cannot be read: " + error);
    if (const std::optional<std::string> difference = setupDifference(held, s.setup))
        return refusal(
            db, player,
            "the pull's set-up is not the one the career held when it started: " + *difference,
            base);
    start = *row;
    return std::nullopt;
}

// "stock|3" gives the class "stock" and the number 3, whose level sets goal and payout. A start
// without a bar, or with a level the race data does not have, falls back to the default PullEntry.
PullEntry CareerService::entryOf(const PullStartRow& start) {
    const std::size_t bar = start.event.find('|');
    if (bar == std::string::npos) return PullEntry{};
    const RaceLevel* level =
        raceInfo().level(start.event.substr(0, bar), std::atoi(start.event.c_str() + bar + 1));
    if (level == nullptr) return PullEntry{};
    return PullEntry{.quick = false,
                     .goalDistance = level->goal,
                     .fixedPayout = level->Payout,
                     .event = std::atoi(start.event.c_str() + bar + 1)};
}

// Makes one attempt and has no transaction of its own. On none neither the log nor the start was
// touched, so the caller can run it again on the newer career with the same arguments.
std::optional<CareerService::Paid> CareerService::payPull(Database& db, const CareerPlayer& player,
                                                          const PullSubmission& s,
                                                          const PullStartRow& start,
                                                          const PullReplayResult& replay) {
    CareerStore store(db);
    const std::int64_t now = now_();
    CareerRow row = careerOf(db, player.id);
    PlayerRecord record = recordOf(row);
    const double before = record.money();
    // The award, the win and the distance come from the server's own replay, not from figures in
    // the submission.
    PullPayment payment{.award = replay.award,
                        .won = replay.result == RACE_RESULT_WIN,
                        .distance = replay.distance,
                        .raceClass = "",
                        .number = 0};
    std::string summary = "a pull of " + feet(replay.distance);
    const std::size_t bar = start.event.find('|');
    // Without a bar it was a quick pull: class and number stay empty and 0, and the summary names
    // the distance alone.
    if (bar != std::string::npos) {
        payment.raceClass = start.event.substr(0, bar);
        payment.number = std::atoi(start.event.c_str() + bar + 1);
        summary = std::string(payment.won ? "won" : "lost") + " event " +
                  std::to_string(payment.number) + " of " + payment.raceClass + " with " +
                  feet(replay.distance);
    }
    tg::payPull(record, payment);
    markAchievements(record, replay.distance, s.setup.tractor);
    const std::int64_t previous = row.version;
    // The entry is carried over unchanged, so an event entered after this pull started is still
    // open once it is paid.
    const CareerRow next{previous + 1, serializeRecord(record.root).text, row.entry};
    if (!store.replaceCareer(player.id, previous, next, now)) return std::nullopt;
    // Logged under the ticket, which lets pullTaken() recognise the pull when it is sent again.
    store.logStep(player.id, {next.version, player.device, summary, record.money() - before},
                  s.ticket, "pull", now);
    // The start is gone from here on: a second sending would be refused by pullConflict() as
    // unknown, and a ticket cannot be paid twice.
    store.endPull(player.id, s.ticket);
    return Paid{next.version, previous};
}

// Looks for the ticket among this device's steps, where payPull() logged it; another device asking
// about the same ticket gets none.
std::optional<std::int64_t> CareerService::pullTaken(Database& db, const CareerPlayer& player,
                                                     const std::string& ticket) {
    return CareerStore(db).loggedStep(player.id, player.device, ticket);
}

// The day on top of the late period leaves room for a ticket's own running time. With the default
// of 7 days, starts older than 8 days go.
void CareerService::tidy(Database& db) {
    // Starts whose pull never came (left early, or the app closed) go in time.
    CareerStore(db).forgetPullStarts(now_() - config_.lateSeconds - 24 * 3600);
}

// --- devices and sign-in --------------------------------------------------------------

std::optional<std::pair<std::string, std::string>> CareerService::newDevice(
    Database& db, const std::string& player) {
    // Both values are drawn before anything is written, so a failure adds no device. The token is
    // returned here once and cannot be read back later, as the row holds just its SHA-256.
    CareerStore store(db);
    const std::optional<std::string> id = randomHex(ID_BYTES);
    const std::optional<std::string> token = randomHex(TOKEN_BYTES);
    if (!id || !token) return std::nullopt;
    store.addDevice(DeviceRow{*id, player, sha256Hex(*token), now_(), std::nullopt});
    return std::make_pair(*id, *token);
}

// Only the hash is stored and the log line names the player without the code, so the answer is the
// one place where the code can be read. The dash is put in for display and is not part of what was
// hashed.
Answer CareerService::signinCode(Database& db, const CareerPlayer& player) {
    CareerStore store(db);
    const std::optional<std::string> code = randomCode();
    if (!code) return {500, errorBody("no random bytes; try again later")};
    const std::int64_t expires = now_() + config_.signinSeconds;
    { store.putSigninCode(player.id, sha256Hex(*code), expires); }
    log_("sign-in code made for player " + player.id);
    return {201, "{\"code\":\"" + code->substr(0, 4) + "-" + code->substr(4) +
                     "\",\"expires\":" + std::to_string(expires) + "}"};
}

Answer CareerService::signIn(Database& db, const std::string& body) {
    CareerStore store(db);
    const std::optional<Value> v = objectOf(body);
    const Value* field = v ? v->find("code") : nullptr;
    // The bound is on the text as typed, dashes and blanks included, and keeps long input from
    // being hashed.
    if (field == nullptr || !field->isString() || field->asString().size() > 64)
        return {400, errorBody("no sign-in code")};
    const std::string code = typedCode(field->asString());
    // Taking the code and adding the device share one transaction: the code is used up only
    // together with the device it was for. Returning before commit() gives up both.
    Transaction tx(db);
    const std::optional<std::string> player = store.takeSigninCode(sha256Hex(code), now_());
    if (!player)
        return {400, errorBody("the code is not known, was used already, or is older than " +
                               std::to_string(config_.signinSeconds / 60) + " minutes")};
    const std::optional<std::pair<std::string, std::string>> device = newDevice(db, *player);
    if (!device) return {500, errorBody("no random bytes; try again later")};
    const std::string name = store.playerName(*player).value_or("");
    careerOf(db, *player);
    tx.commit();
    log_("player " + *player + " signed in on a new device " + device->first);
    return {201, "{\"player\":" + jsonString(*player) + ",\"token\":" + jsonString(device->second) +
                     ",\"device\":" + jsonString(device->first) + ",\"name\":" + jsonString(name) +
                     "}"};
}

// Devices that were signed out stay in the list with the time it happened; the others have null
// there.
Answer CareerService::devices(Database& db, const CareerPlayer& player) {
    CareerStore store(db);
    std::vector<DeviceRow> rows;
    { rows = store.devices(player.id); }
    std::string list;
    for (const DeviceRow& d : rows) {
        list += std::string(list.empty() ? "" : ",") + "{\"id\":" + jsonString(d.id) +
                ",\"created\":" + std::to_string(d.created) +
                ",\"revoked\":" + (d.revoked ? std::to_string(*d.revoked) : std::string("null")) +
                ",\"current\":" + (d.id == player.device ? "true" : "false") + "}";
    }
    return {200, "{\"devices\":[" + list + "]}"};
}

// An unknown id, another player's device and one already signed out get the same 404, so the
// answer does not tell which it was. The device making the request may name itself.
Answer CareerService::revoke(Database& db, const CareerPlayer& player, const std::string& device) {
    CareerStore store(db);
    bool revoked = false;
    { revoked = store.revokeDevice(player.id, device, now_()); }
    if (!revoked) return {404, errorBody("no such device of this player, or signed out already")};
    log_("player " + player.id + " signed device " + device + " out");
    return {200, "{\"revoked\":" + jsonString(device) + "}"};
}

// --- offer-wall awards ------------------------------------------------------------------

Answer CareerService::award(Database& db, const std::string& body, const std::string& signature) {
    CareerStore store(db);
    if (!awardsOn()) return {404, errorBody("offer-wall awards are not set up on this server")};
    // Computed over the body exactly as it arrived and before it is parsed; JSON that was read and
    // written again could differ in a blank and no longer match. The comparison takes the same
    // time wherever the first difference is.
    const std::string expected = "sha256=" + hmacSha256Hex(config_.awardSecret, body);
    if (!constantTimeEqual(expected, signature)) {
        log_("refused an award with a wrong signature");
        return {401, errorBody("the award's signature is wrong")};
    }
    const std::optional<Value> v = objectOf(body);
    const Value* id = v ? v->find("award") : nullptr;
    const Value* player = v ? v->find("player") : nullptr;
    const Value* points = v ? v->find("points") : nullptr;
    // Points have to be whole, from 1 to maxAward: 2.5 fails as its floor is 2. The ids are
    // checked too, as they end up in the log and in answers.
    if (id == nullptr || !id->isString() || !plainId(id->asString(), 128) || player == nullptr ||
        !player->isString() || !plainId(player->asString(), 64) || points == nullptr ||
        !points->isNumber() || points->asNumber() < 1 || points->asNumber() > config_.maxAward ||
        points->asNumber() != std::floor(points->asNumber()))
        return {400, errorBody("an award is {\"award\":ID,\"player\":ID,\"points\":1 to " +
                               formatNumber(config_.maxAward) + "}")};
    const std::int64_t now = now_();
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        Transaction tx(db);
        // The provider sends again until it hears: the award counts once.
        if (store.awardKnown(id->asString())) {
            tx.commit();
            return {200, "{\"accepted\":true,\"duplicate\":true}"};
        }
        // Has to come before careerOf(), which would otherwise begin a career for an id that
        // belongs to no player.
        if (!store.playerName(player->asString()))
            return {404, errorBody("no player " + player->asString())};
        const CareerRow row = careerOf(db, player->asString());
        PlayerRecord record = recordOf(row);
        if (!record.addMoney(points->asNumber()))
            return {422, errorBody("the career's balance is at the most a save keeps")};
        const CareerRow next{row.version + 1, serializeRecord(record.root).text, row.entry};
        if (!store.replaceCareer(player->asString(), row.version, next, now)) continue;
        // The offer wall stands in as the device, so that career() can name it and elsewhere()
        // does not blame another device for the points.
        store.logStep(player->asString(),
                      {next.version, OFFER_WALL_DEVICE, "points from an offer", points->asNumber()},
                      id->asString(), "award", now);
        store.addAward(id->asString(), player->asString(), points->asNumber(), now);
        tx.commit();
        log_("award " + id->asString() + ": " + formatNumber(points->asNumber()) +
             " points to player " + player->asString());
        return {201, "{\"accepted\":true,\"version\":" + std::to_string(next.version) + "}"};
    }
    return {503, errorBody("the career was changed by another server meanwhile; try again")};
}

}  // namespace tg::server
