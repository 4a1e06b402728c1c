#pragma once

// HTTP/1.1 requests as the server reads them and answers as it writes them.
// The reader is handed whatever bytes a connection has sent so far and says
// whether a whole request is there, how much of it, or why it is refused;
// it keeps no state, so a client sending a byte at a time costs only a
// re-read of at most the limits' worth of bytes.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tg::server {

struct HttpRequest {
    std::string method;
    std::string path;   // as sent, without the query
    std::string query;  // after '?', as sent
    int minorVersion = 1;
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
    std::string body;
    bool keepAlive = true;
    std::string remoteAddress;  // filled in by the connection

    // The first header of that (lower-case) name; "" when there is none.
    std::string header(std::string_view name) const;
    bool hasHeader(std::string_view name) const;
    // A query parameter, percent-decoded; "" when there is none.
    std::string param(std::string_view name) const;
};

struct HttpLimits {
    std::size_t headBytes = 16 * 1024;  // request line and headers
    std::size_t bodyBytes = 64 * 1024;  // after any chunked coding is taken off
};

struct HttpParse {
    enum class Kind {
        Incomplete,  // more bytes are needed
        Complete,    // `request` is whole; it took `consumed` bytes
        Refused,     // answer `status` with `reason` and close the connection
    } kind = Kind::Incomplete;
    std::size_t consumed = 0;
    int status = 0;
    std::string reason;
    // Incomplete: whether the head is in, and whether the client waits for
    // a 100 Continue before it sends the body.
    bool headRead = false;
    bool expectsContinue = false;
};

HttpParse parseHttpRequest(std::string_view data, const HttpLimits& limits, HttpRequest& request);

struct HttpResponse {
    int status = 200;
    std::string body;  // JSON
    std::vector<std::pair<std::string, std::string>> headers;
    bool close = false;  // the connection ends after this answer
};

// The bytes of an answer to a request of that HTTP version; keepAlive says
// whether the connection stays open after it.
std::string formatHttpResponse(const HttpResponse& response, int minorVersion, bool keepAlive);

const char* httpReasonPhrase(int status);

}  // namespace tg::server
