/*
 * Holds the SQL for careers, their log, pull starts, devices, sign-in codes and awards, one short
 * method for each operation. Nothing here opens a transaction: methods that belong together, such
 * as replaceCareer() and logStep(), are tied by the caller's. Columns come back as optional text
 * and are turned into numbers here, with NULL read as an empty string or 0 unless the difference
 * matters. Times are passed in by the caller, never taken from the database's clock.
 */
#include "career_store.h"

#include <cstdlib>

namespace tg::server {

namespace {

// NULL gives 0, and so does text that does not begin with a number; there is no error to check
// for.
std::int64_t whole(const std::optional<std::string>& text) {
    return text ? std::strtoll(text->c_str(), nullptr, 10) : 0;
}

}  // namespace

// An entry of NULL comes back as "", the reverse of the NULLIF in replaceCareer(), so callers test
// for empty only.
std::optional<CareerRow> CareerStore::career(const std::string& player) {
    const SqlResult r =
        db_.run("SELECT version, record, entry FROM careers WHERE player = $1", {player});
    if (r.rows.empty()) return std::nullopt;
    return CareerRow{whole(r.rows[0][0]), r.rows[0][1].value_or(""), r.rows[0][2].value_or("")};
}

// Writes NULL for the entry whatever `row.entry` holds: a new career has no event entered.
void CareerStore::beginCareer(const std::string& player, const CareerRow& row, std::int64_t now) {
    db_.run(
        "INSERT INTO careers (player, version, record, entry, updated) VALUES ($1, $2, $3, "
        "NULL, $4)",
        {player, row.version, row.record, now});
}

// Two servers that both read version 7 both try to write 8. The first UPDATE matches the row; for
// the second no row has version 7 any more, so it affects none and returns false. The caller must
// not log its step then.
bool CareerStore::replaceCareer(const std::string& player, std::int64_t expected,
                                const CareerRow& row, std::int64_t now) {
    // The version in the condition makes two servers' steps on one career
    // take turns: the second finds the version moved on and starts again.
    const SqlResult r = db_.run(
        "UPDATE careers SET version = $1, record = $2, entry = NULLIF($3, ''), updated = $4 "
        "WHERE player = $5 AND version = $6",
        {row.version, row.record, row.entry, now, player, expected});
    return r.affected == 1;
}

// `row.version` is the version the step made, and `row.points` the signed change of the balance.
// `entry` is the id under which loggedStep() finds the step again.
void CareerStore::logStep(const std::string& player, const CareerLogRow& row,
                          const std::string& entry, const std::string& kind, std::int64_t now) {
    db_.run(
        "INSERT INTO career_log (player, version, device, entry, kind, summary, points, "
        "created) VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
        {player, row.version, row.device, entry, kind, row.summary, row.points, now});
}

// The device is part of the key, so two devices may use the same id for different steps. Returns
// the version that step made, which may be far behind the career's current one.
std::optional<std::int64_t> CareerStore::loggedStep(const std::string& player,
                                                    const std::string& device,
                                                    const std::string& entry) {
    const SqlResult r =
        db_.run("SELECT version FROM career_log WHERE player = $1 AND device = $2 AND entry = $3",
                {player, device, entry});
    if (r.rows.empty()) return std::nullopt;
    return whole(r.rows[0][0]);
}

// The step that made `version` is itself left out. As the order is ascending, the limit keeps the
// earliest: after version 7 with a limit of 3 come 8, 9 and 10, even if the career is at 12.
std::vector<CareerLogRow> CareerStore::stepsSince(const std::string& player, std::int64_t version,
                                                  int limit) {
    const SqlResult r = db_.run(
        "SELECT version, device, summary, points FROM career_log WHERE player = $1 AND version > "
        "$2 ORDER BY version LIMIT $3",
        {player, version, limit});
    std::vector<CareerLogRow> out;
    for (const SqlRow& row : r.rows)
        out.push_back({whole(row[0]), row[1].value_or(""), row[2].value_or(""),
                       std::strtod(row[3].value_or("0").c_str(), nullptr)});
    return out;
}

void CareerStore::startPull(const std::string& player, const std::string& ticket,
                            const PullStartRow& row, std::int64_t now) {
    // A start sent again (its answer lost) replaces itself.
    db_.run("DELETE FROM pull_starts WHERE player = $1 AND ticket = $2", {player, ticket});
    db_.run(
        "INSERT INTO pull_starts (player, ticket, setup, event, started) VALUES ($1, $2, $3, "
        "NULLIF($4, ''), $5)",
        {player, ticket, row.setup, row.event, now});
}

// An empty event means a quick pull; it is stored as NULL.
std::optional<PullStartRow> CareerStore::pullStart(const std::string& player,
                                                   const std::string& ticket) {
    const SqlResult r = db_.run(
        "SELECT setup, event FROM pull_starts WHERE player = $1 AND ticket = $2", {player, ticket});
    if (r.rows.empty()) return std::nullopt;
    return PullStartRow{r.rows[0][0].value_or(""), r.rows[0][1].value_or("")};
}

// Does nothing when the start is already gone.
void CareerStore::endPull(const std::string& player, const std::string& ticket) {
    db_.run("DELETE FROM pull_starts WHERE player = $1 AND ticket = $2", {player, ticket});
}

// Covers the starts of all players; one made exactly at `before` stays.
void CareerStore::forgetPullStarts(std::int64_t before) {
    db_.run("DELETE FROM pull_starts WHERE started < $1", {before});
}

// `revoked` is not set and so stays NULL, the state revokeDevice() looks for.
void CareerStore::addDevice(const DeviceRow& row) {
    db_.run("INSERT INTO devices (id, player, token_hash, created) VALUES ($1, $2, $3, $4)",
            {row.id, row.player, row.tokenHash, row.created});
}

std::vector<DeviceRow> CareerStore::devices(const std::string& player) {
    const SqlResult r = db_.run(
        "SELECT id, token_hash, created, revoked FROM devices WHERE player = $1 ORDER BY created, "
        "id",
        {player});
    std::vector<DeviceRow> out;
    for (const SqlRow& row : r.rows) {
        DeviceRow d{row[0].value_or(""), player, row[1].value_or(""), whole(row[2]), std::nullopt};
        // Kept apart from whole(), which would turn NULL into 0 and make a device in use look
        // signed out at time 0.
        if (row[3]) d.revoked = whole(row[3]);
        out.push_back(std::move(d));
    }
    return out;
}

// The condition on `revoked` keeps the time of the first sign-out and makes a second call return
// false. The one on the player keeps anyone from signing out a device that is not theirs.
bool CareerStore::revokeDevice(const std::string& player, const std::string& device,
                               std::int64_t now) {
    return db_.run(
                  "UPDATE devices SET revoked = $1 WHERE player = $2 AND id = $3 AND revoked IS "
                  "NULL",
                  {now, player, device})
               .affected == 1;
}

// A player has one code at a time: asking for a new one ends the old one, even if it had time
// left.
void CareerStore::putSigninCode(const std::string& player, const std::string& codeHash,
                                std::int64_t expires) {
    db_.run("DELETE FROM signin_codes WHERE player = $1", {player});
    db_.run("INSERT INTO signin_codes (code_hash, player, expires, used) VALUES ($1, $2, $3, 0)",
            {codeHash, player, expires});
}

// A code that expires at 1000 still works at 999 and no longer at 1000. Its row stays, marked as
// used, until the player asks for another code, which is why the player can be read after the
// UPDATE.
std::optional<std::string> CareerStore::takeSigninCode(const std::string& codeHash,
                                                       std::int64_t now) {
    // Taken in one conditional statement: two devices typing one code at
    // once cannot both have it.
    const SqlResult taken = db_.run(
        "UPDATE signin_codes SET used = 1 WHERE code_hash = $1 AND used = 0 AND expires > $2",
        {codeHash, now});
    if (taken.affected != 1) return std::nullopt;
    const SqlResult r = db_.run("SELECT player FROM signin_codes WHERE code_hash = $1", {codeHash});
    if (r.rows.empty()) return std::nullopt;
    return r.rows[0][0];
}

// Looks by the provider's award id alone, so an id counts once over all players.
bool CareerStore::awardKnown(const std::string& award) {
    return !db_.run("SELECT 1 FROM awards WHERE id = $1", {award}).rows.empty();
}

// Belongs in the transaction that adds the points: stored apart, a failure between the two could
// pay an award twice or lose it.
void CareerStore::addAward(const std::string& award, const std::string& player, double points,
                           std::int64_t now) {
    db_.run("INSERT INTO awards (id, player, points, created) VALUES ($1, $2, $3, $4)",
            {award, player, points, now});
}

// Also serves award() as the test whether a player exists, as an unknown id gives none.
std::optional<std::string> CareerStore::playerName(const std::string& player) {
    const SqlResult r = db_.run("SELECT name FROM players WHERE id = $1", {player});
    if (r.rows.empty()) return std::nullopt;
    return r.rows[0][0];
}

}  // namespace tg::server
