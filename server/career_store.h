#pragma once

// The careers' tables, through the same database interface as the rest of
// the server: the record each career holds with its version, the log of its
// steps, pulls started and not yet sent, devices and their tokens, sign-in
// codes and offer-wall awards. Every value is a parameter; the caller holds
// the connection's lock and the transaction.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database.h"

namespace tg::server {

struct CareerRow {
    std::int64_t version = 0;  // steps taken since the career began
    std::string record;        // the record line of a save file
    std::string entry;         // the event entered and not yet pulled ("Hot Farm|3"), or ""
};

struct CareerLogRow {
    std::int64_t version = 0;
    std::string device;   // the device that sent the step, or "offer wall"
    std::string summary;  // what the player is told it was
    double points = 0;    // what it did to the balance
};

struct PullStartRow {
    std::string setup;  // the set-up the career held as JSON (the submission's form)
    std::string event;  // "Hot Farm|3", or "" for a quick pull
};

struct DeviceRow {
    std::string id, player, tokenHash;
    std::int64_t created = 0;
    std::optional<std::int64_t> revoked;
};

class CareerStore {
public:
    explicit CareerStore(Database& db) : db_(db) {}

    // The career of `player`; none when it has not begun.
    std::optional<CareerRow> career(const std::string& player);
    void beginCareer(const std::string& player, const CareerRow& row, std::int64_t now);
    // `row` (with its new version) in place of version `expected`; false when
    // another server took a step first.
    bool replaceCareer(const std::string& player, std::int64_t expected, const CareerRow& row,
                       std::int64_t now);

    void logStep(const std::string& player, const CareerLogRow& row, const std::string& entry,
                 const std::string& kind, std::int64_t now);
    // The version a step of this device's with this entry id made; none if
    // it was never taken.
    std::optional<std::int64_t> loggedStep(const std::string& player, const std::string& device,
                                           const std::string& entry);
    // Steps after `version`, oldest first, at most `limit`.
    std::vector<CareerLogRow> stepsSince(const std::string& player, std::int64_t version,
                                         int limit);

    void startPull(const std::string& player, const std::string& ticket, const PullStartRow& row,
                   std::int64_t now);
    std::optional<PullStartRow> pullStart(const std::string& player, const std::string& ticket);
    void endPull(const std::string& player, const std::string& ticket);
    // Starts older than `before` whose pull never came.
    void forgetPullStarts(std::int64_t before);

    void addDevice(const DeviceRow& row);
    // The player's devices, revoked ones too, oldest first.
    std::vector<DeviceRow> devices(const std::string& player);
    bool revokeDevice(const std::string& player, const std::string& device, std::int64_t now);

    // One code per player: a new one replaces any earlier.
    void putSigninCode(const std::string& player, const std::string& codeHash,
                       std::int64_t expires);
    // The player of an unused code in time, which is used up by asking.
    std::optional<std::string> takeSigninCode(const std::string& codeHash, std::int64_t now);

    bool awardKnown(const std::string& award);
    void addAward(const std::string& award, const std::string& player, double points,
                  std::int64_t now);

    std::optional<std::string> playerName(const std::string& player);

private:
    Database& db_;
};

}  // namespace tg::server
