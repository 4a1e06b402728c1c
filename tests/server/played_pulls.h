#pragma once

// Players made on a running server, each with tickets from it and a real
// pull of the headless game played on every ticket: what several server
// tests submit.

#include <gtest/gtest.h>
#include <httplib.h>

#include <string>
#include <vector>

#include "data/json.h"
#include "headless/pull_replay.h"

namespace tg::server {

inline Value json(const std::string& text) {
    std::string error;
    std::optional<Value> v = parseJson(text, error);
    EXPECT_TRUE(v) << error << ": " << text;
    return v.value_or(Value());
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
        auto r = server.Post("/v1/players", "{\"name\":\"" + prefix + std::to_string(p) + "\"}",
                             "application/json");
        EXPECT_TRUE(r && r->status == 201) << (r ? r->body : "no answer");
        if (!r) return out;
        const Value who = json(r->body);
        const httplib::Headers auth = {{"Authorization", "Bearer " + who.get("player").asString() +
                                                             ":" + who.get("token").asString()}};
        for (int k = 0; k < tickets; ++k) {
            auto t = server.Post("/v1/tickets", auth, "{}", "application/json");
            EXPECT_TRUE(t && t->status == 201) << (t ? t->body : "no answer");
            if (!t) return out;
            const Value ticket = json(t->body);
            RankedPullPlay play;
            play.ticket = ticket.get("ticket").asString();
            play.seed = static_cast<std::uint32_t>(ticket.get("seed").asNumber());
            play.varied = (k % 2) == 0;
            out.push_back(
                {auth, playRankedPull(play), play.ticket.substr(0, play.ticket.find('.'))});
        }
    }
    return out;
}

}  // namespace tg::server
