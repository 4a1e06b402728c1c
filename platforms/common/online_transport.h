#pragma once

// How the native side reaches the pull server: one request at a time in the
// background, answered on the game's thread. A worker thread with an HTTP
// client on the desktop, `fetch` in a browser.

#include <functional>
#include <optional>
#include <string>

namespace tg {

// An address the game may send a player's token to: https anywhere, plain
// http only to this machine.
struct ServerAddress {
    std::string scheme;  // "http" or "https"
    std::string host;    // a name, an IPv4 address or a bracketed IPv6 one
    int port = 0;
    std::string basePath;        // "" or "/prefix", no trailing slash
    std::string origin() const;  // scheme://host:port
    std::string text() const { return origin() + basePath; }
};

// None, with the reason in *why, for anything else.
std::optional<ServerAddress> parseServerAddress(const std::string& text, std::string* why);

struct HttpRequest {
    std::string method;         // "GET", "POST", "PUT"
    std::string path;           // from the server's base path on: "/v1/tickets"
    std::string body;           // JSON; empty for GET
    std::string authorization;  // the whole header value, or ""
};

struct HttpReply {
    int status = 0;  // 0: no answer (no connection, timeout)
    std::string body;
    std::string error;  // why there was no answer
};

class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    // Starts the request; `done` runs later, from poll(), never inside send.
    virtual void send(const HttpRequest& request, std::function<void(const HttpReply&)> done) = 0;
    // Runs the callbacks of the answers that have arrived. Once a frame.
    virtual void poll() = 0;
};

}  // namespace tg
