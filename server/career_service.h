#pragma once

// The online career: the record the server keeps for a player, built only
// from steps it took itself with the game's own code (the starting record,
// each purchase, install, selection, gear setting, fill, event entry and
// pull start a device sends, the pulls it replayed, the hourly gift by its
// own clock, and offer-wall awards its provider signed). A step the record
// cannot afford or allow is refused with the reason and the record, so the
// device can take the server's record; every step is logged with the device
// that sent it, which lets a refusal say what another device did.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "answer.h"
#include "career_store.h"
#include "database.h"
#include "headless/pull_replay.h"
#include "pull/pull_recording.h"

namespace tg::server {

struct CareerPlayer {
    std::string id, name;
    std::string device;  // the device whose token the request carried
};

struct CareerConfig {
    // A ticket bounds when a pull may start; one started in time is taken
    // this long after the ticket ran out (offline play, outages).
    std::int64_t lateSeconds = 7 * 24 * 3600;
    std::int64_t signinSeconds = 600;  // a sign-in code's life
    // The shared secret of the offer wall's provider; empty: no awards.
    std::string awardSecret;
    double maxAward = 100000;  // points in one award
};

inline constexpr const char* OFFER_WALL_DEVICE = "offer wall";

class CareerService {
public:
    // Every call works on the connection it is given, inside the caller's
    // unit of work (a pool's read or write); the calls that change a career
    // make their own transactions, as savepoints when the caller has one.
    CareerService(CareerConfig config, std::function<std::int64_t()> now,
                  std::function<void(const std::string&)> log);

    // GET /v1/career: the version, the record unless the device has that
    // version already, and the steps since it.
    Answer career(Database& db, const CareerPlayer& player, std::optional<std::int64_t> since);
    // POST /v1/career/actions: one step the device took; `base` is the
    // version its record stood on, `entry` the device's id of the step (a
    // step sent again is answered as before, never taken twice).
    Answer takeStep(Database& db, const CareerPlayer& player, const std::string& body,
                    std::optional<std::int64_t> base, const std::string& entry);

    // --- a submitted pull (the transaction is the caller's) -----------------------
    // The start of the pull with the submission's ticket as the career
    // logged it; or the answer refusing the pull when the career holds no
    // such start or another set-up than the pull's.
    std::optional<Answer> pullConflict(Database& db, const CareerPlayer& player,
                                       const PullSubmission& s, std::optional<std::int64_t> base,
                                       PullStartRow& start);
    // The event's goal and payout of a start, or a quick pull.
    static PullEntry entryOf(const PullStartRow& start);
    struct Paid {
        std::int64_t version = 0, previous = 0;
    };
    // The verified pull paid into the career, inside the caller's
    // transaction; none when another server took a step meanwhile.
    std::optional<Paid> payPull(Database& db, const CareerPlayer& player, const PullSubmission& s,
                                const PullStartRow& start, const PullReplayResult& replay);
    // Forgets what no pull will come for any more; now and then, not with
    // every pull, as it looks at every player's starts.
    void tidy(Database& db);
    // A pull sent again whose first sending was taken: its version.
    std::optional<std::int64_t> pullTaken(Database& db, const CareerPlayer& player,
                                          const std::string& ticket);

    // --- players and their devices (the transaction is the caller's) --------------
    // The career of a new player, from the starting record.
    void beginCareer(Database& db, const std::string& player);
    // A device for `player`: its id and secret token (only the hash is kept).
    std::optional<std::pair<std::string, std::string>> newDevice(Database& db,
                                                                 const std::string& player);

    // --- sign-in on another device, devices, awards ---------------------------------
    // POST /v1/signin-codes: a short code for another device of this player.
    Answer signinCode(Database& db, const CareerPlayer& player);
    // POST /v1/signin {"code":"..."}: the code's player with a new device.
    Answer signIn(Database& db, const std::string& body);
    // GET /v1/devices, DELETE /v1/devices/ID.
    Answer devices(Database& db, const CareerPlayer& player);
    Answer revoke(Database& db, const CareerPlayer& player, const std::string& device);
    // POST /v1/awards from the offer wall's provider, `signature` the value
    // of its X-Tillgrove-Signature header.
    Answer award(Database& db, const std::string& body, const std::string& signature);
    bool awardsOn() const { return !config_.awardSecret.empty(); }

private:
    // The record of a career row, and the career of `player` (begun when missing).
    static PlayerRecord recordOf(const CareerRow& row);
    CareerRow careerOf(Database& db, const std::string& player);
    // A refusal with the career as the server holds it: the device takes it.
    Answer refusal(Database& db, const CareerPlayer& player, const std::string& reason,
                   std::optional<std::int64_t> base);
    // What other devices did since `base`, as a cause of a refusal.
    std::string elsewhere(Database& db, const CareerPlayer& player,
                          std::optional<std::int64_t> base);

    CareerConfig config_;
    std::function<std::int64_t()> now_;
    std::function<void(const std::string&)> log_;
};

}  // namespace tg::server
