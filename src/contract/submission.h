#pragma once

// What a ranked pull sends to the online boards, so that a server can run the
// same pull again: the tractor's set-up as the pull built it, the seed of the
// pull's random draws, and the inputs of every update (the slider and button
// events since the update before, the tilt and the frame time). One line of
// JSON, written by the game and read by tillgrove-server.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/player_record.h"

namespace tg {

// 2 adds the time to the hard stop, the event and the pull raced against;
// a pull of version 1 (queued by an older game) has none of them.
inline constexpr int PULL_SUBMISSION_VERSION = 2;
// A pull longer than this (updates) is not sent; at 60 a second, ten minutes.
inline constexpr std::size_t MAX_PULL_UPDATES = 36000;

struct PullServiceLevel {
    std::string category;  // "Gas", "Engine Oil", "Gear Oil"
    std::string item;      // "Diesel", "Regular Oil", ...
    double level = 0;
};

struct PullSetup {
    std::string tractor;
    std::vector<std::pair<std::string, std::string>> parts;  // category, installed part
    std::vector<PullServiceLevel> service;
    std::optional<double> nitrous;  // tank level
    std::vector<double> gears;      // custom ratios, gear 1 first; empty: the tractor's own
};

// One entry per update of the pull, from the first update after set-up to
// the one in which the pull ended.
struct PullInputs {
    std::vector<double> frameSeconds;
    std::vector<double> throttle;  // slider value in force, 0..1
    std::vector<double> clutch;    // slider value in force, 0..1
    std::vector<double> tiltX, tiltY;
    // Updates before which the slider was set (a finger on it moved, went
    // down or lifted) or the nitrous button was pressed, in rising order.
    std::vector<int> throttleSet, clutchSet, nitrousPressed;

    std::size_t size() const { return frameSeconds.size(); }
};

// The events of a board's class are 1 to 9; a quick pull is 0.
inline constexpr int QUICK_PULL_EVENT = 0;
inline constexpr int EVENTS_PER_CLASS = 9;

struct PullSubmission {
    std::string ticket;
    std::uint32_t seed = 0;  // what the ticket gave (a device's own ticket has no other record)
    int board = 0;
    double distance = 0;  // feet, the pull's greatest distance
    double award = 0;     // points the pull paid
    // Seconds from the green light to the hard stop, for a pull that got there.
    std::optional<double> stopSeconds;
    int event = QUICK_PULL_EVENT;
    std::string against;  // the board pull raced as a ghost, or ""
    PullSetup setup;
    PullInputs inputs;
    int version = PULL_SUBMISSION_VERSION;
};

// The selected tractor's set-up as the record holds it now.
PullSetup captureSetup(const PlayerRecord& record);
// Makes `record` a fresh record that owns and has selected the set-up.
void applySetup(const PullSetup& setup, PlayerRecord& record);

// One line of JSON (no line break); numbers read back exactly.
std::string encodeSubmission(const PullSubmission& submission);
// The set-up alone, as the submission writes it; the inputs alone, as a
// board pull is shown to others.
std::string encodeSetup(const PullSetup& setup);
bool decodeSetupText(std::string_view text, PullSetup& out, std::string& error);
std::string encodeInputs(const PullInputs& inputs);
bool decodePullSetup(const Value& v, PullSetup& setup, std::string& error);
bool decodePullInputs(const Value& v, PullInputs& inputs, std::string& error);
// False (with a reason) on anything but a well-formed submission.
bool decodeSubmission(std::string_view text, PullSubmission& out, std::string& error);

// The native side's answer to `pullTicket`: "TICKET SEED", or nothing.
struct PullTicket {
    std::string ticket;
    std::uint32_t seed = 0;
};
std::optional<PullTicket> parseTicketReply(const std::string& reply);

}  // namespace tg
