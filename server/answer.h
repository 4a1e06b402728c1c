#pragma once

// What a request is answered with: a status and a JSON body. An error is
// always {"error":"a readable reason"}.

#include <string>

#include "data/json.h"

namespace tg::server {

struct Answer {
    Answer(int s = 200, std::string b = "", std::string wait = "")
        : status(s), body(std::move(b)), retryAfter(std::move(wait)) {}
    int status = 200;
    std::string body;
    std::string retryAfter;  // seconds, when the client should come back
};

inline std::string errorBody(const std::string& reason) {
    return "{\"error\":" + jsonString(reason) + "}";
}

}  // namespace tg::server
