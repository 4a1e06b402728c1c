#pragma once

// What a request is answered with: a status and a JSON body. An error is
// always {"error":"a readable reason"}.

#include <string>

#include "data/json.h"

namespace tg::server {

struct Answer {
    int status = 200;
    std::string body;
};

inline std::string errorBody(const std::string& reason) {
    return "{\"error\":" + jsonString(reason) + "}";
}

}  // namespace tg::server
