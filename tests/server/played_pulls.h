#pragma once

// Players made on a running server, each with tickets from it and a real
// pull of the headless game played on every ticket, on the player's career
// as the server keeps it, with the start of each pull sent as a device
// sends it: what several server tests submit.

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "contract/online_rules.h"
#include "data/career_action.h"
#include "data/catalogue.h"
#include "data/json.h"
#include "data/player_record.h"
#include "headless/pull_replay.h"
#include "support/ranked_pull.h"

namespace tg::server {

inline Value json(const std::string& text) {
    std::string error;
    std::optional<Value> v = parseJson(text, error);
    EXPECT_TRUE(v) << error << ": " << text;
    return v.value_or(Value());
}

// One career step, with an id of its own.
template <typename Client>
void careerStep(Client& server, const httplib::Headers& auth, const std::string& action) {
    static std::atomic<int> steps{0};
    auto r = server.Post("/v1/career/actions?id=p" + std::to_string(++steps), auth, action,
                         "application/json");
    EXPECT_TRUE(r && r->status == 200) << (r ? r->body : "no answer");
}

// A player with Big Yeller bought in the career; its Authorization.
template <typename Client>
httplib::Headers careerPlayer(Client& server, const std::string& name, std::string* id = nullptr) {
    auto r = server.Post("/v1/players", "{\"name\":\"" + name + "\"}", "application/json");
    EXPECT_TRUE(r && r->status == 201) << (r ? r->body : "no answer");
    if (!r) return {};
    const Value who = json(r->body);
    if (id) *id = who.get("player").asString();
    const httplib::Headers auth = {{"Authorization", "Bearer " + who.get("player").asString() +
                                                         ":" + who.get("token").asString()}};
    careerStep(
        server, auth,
        encodeCareerAction({.kind = CAREER_BUY, .category = "Hot Farm", .item = "Big Yeller"}));
    return auth;
}

// A pull on a fresh ticket, played on the career's record and started in
// it; its submission.
template <typename Client>
std::string careerPull(Client& server, const httplib::Headers& auth, bool varied,
                       std::string* ticketId = nullptr) {
    auto t = server.Post("/v1/tickets", auth, "{}", "application/json");
    EXPECT_TRUE(t && t->status == 201) << (t ? t->body : "no answer");
    if (!t) return "";
    const Value ticket = json(t->body);
    auto c = server.Get("/v1/career", auth);
    const std::optional<ParsedSave> record =
        parseSaveText(json(c ? c->body : "").get("record").asString());
    EXPECT_TRUE(record);
    RankedPullPlay play;
    play.ticket = ticket.get("ticket").asString();
    play.varied = varied;
    if (record) play.record = record->record;
    // The day's track of the board of the tractor it pulls with.
    const TractorItem* tractor =
        record ? catalogue().tractor(record->record.get("SelectedCar").asString()) : nullptr;
    const int board = tractor != nullptr ? leaderboardNumber(tractor->carClass) : 0;
    play.seed = static_cast<std::uint32_t>(
        ticket.get("seeds").get(static_cast<double>(board + 1)).asNumber());
    const RankedPullOutcome outcome = playRankedPullOutcome(play);
    for (const std::string& command : outcome.commands) {
        if (command.rfind("careerAction ", 0) == 0) careerStep(server, auth, command.substr(13));
    }
    EXPECT_FALSE(outcome.submission.empty());
    if (ticketId) *ticketId = play.ticket.substr(0, play.ticket.find('.'));
    return outcome.submission;
}

struct PlayedPull {
    httplib::Headers auth;  // the player's Authorization
    std::string body;       // the submission
    std::string ticket;     // the ticket's id, as the database keeps it
};

// `players` new players named PREFIX0, PREFIX1, ..., with `tickets` pulls
// each, driven in turn with steps of the throttle and at full throttle.
inline std::vector<PlayedPull> playedPulls(httplib::Client& server, int players, int tickets,
                                           const std::string& prefix) {
    std::vector<PlayedPull> out;
    for (int p = 0; p < players; ++p) {
        const httplib::Headers auth = careerPlayer(server, prefix + std::to_string(p));
        for (int k = 0; k < tickets; ++k) {
            PlayedPull pull;
            pull.auth = auth;
            pull.body = careerPull(server, auth, (k % 2) == 0, &pull.ticket);
            out.push_back(pull);
        }
    }
    return out;
}

}  // namespace tg::server
