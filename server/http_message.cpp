/*
 * Turns the bytes a connection has received into one request, and an answer back into bytes.
 * parseHttpRequest starts from the front of the buffer on each call: it collects the head's lines
 * as views into that buffer, checks the request line, then the headers, and last takes the body by
 * its length or through readChunked. A step that fails returns a refusal with the status to send,
 * and a step that runs out of bytes returns a default HttpParse, which means Incomplete. The
 * caller therefore passes the same bytes again with more behind them, and drops `consumed` bytes
 * once a request is Complete.
 */
#include "http_message.h"

#include <cstdint>

namespace tg::server {

namespace {

// Changes ASCII letters alone and ignores the locale, so bytes from 0x80 up pass through as they
// are; std::tolower would be undefined for a negative char.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The characters HTTP allows in a method or a header name. Space, colon, control characters and
// bytes from 0x80 up are outside it, which is why "Host : x" is refused: its name would end in a
// space.
bool tokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '!':
        case '#':
        case '$':
        case '%':
        case '&':
        case '\'':
        case '*':
        case '+':
        case '-':
        case '.':
        case '^':
        case '_':
        case '`':
        case '|':
        case '~':
            return true;
        default:
            return false;
    }
}

// Narrows the view without copying, so the result still points into the caller's bytes.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Each comma-separated token of a header value, trimmed.
template <typename F>
void eachToken(std::string_view value, F f) {
    // Empty tokens between commas are passed on: "a,,b" gives "a", "" and "b". A comma at the very
    // end adds none, and an empty value never calls f, so callers have to cope with both.
    while (!value.empty()) {
        const std::size_t comma = value.find(',');
        f(trimmed(value.substr(0, comma)));
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

HttpParse refused(int status, std::string reason) {
    HttpParse p;
    p.kind = HttpParse::Kind::Refused;
    p.status = status;
    p.reason = std::move(reason);
    return p;
}

// The end of the line starting at `from` (the index of its '\n'), or npos.
std::size_t lineEnd(std::string_view data, std::size_t from) {
    return data.find('\n', from);
}

// `end` is the index of the '\n'. One '\r' before it is dropped, so lines ending in CRLF and in a
// bare LF read the same; a second '\r' would stay in the line.
std::string_view lineAt(std::string_view data, std::size_t from, std::size_t end) {
    std::string_view line = data.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// Decodes query text: "%41+b" becomes "A b". A '%' without two hex digits after it is kept as it
// stands, so "%4" and "%zz" come out unchanged instead of failing. The result may hold any byte,
// zero included.
std::string percentDecoded(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hexDigit(s[i + 1]) >= 0 && hexDigit(s[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2]));
            i += 2;
        } else if (s[i] == '+') {
            out += ' ';
        } else {
            out += s[i];
        }
    }
    return out;
}

// A chunked body from `at`: Complete with the body, Incomplete, or Refused.
HttpParse readChunked(std::string_view data, std::size_t at, const HttpLimits& limits,
                      std::string& body) {
    // Each call decodes from the first chunk again, so what an earlier attempt left must not stay
    // in front.
    body.clear();
    for (;;) {
        const std::size_t end = lineEnd(data, at);
        if (end == std::string_view::npos) {
            // A size line is a few hex digits and perhaps an extension.
            if (data.size() - at > 1024) return refused(400, "a chunk size line is too long");
            return {};
        }
        std::string_view line = lineAt(data, at, end);
        line = line.substr(0, line.find(';'));
        line = trimmed(line);
        // Eight hex digits at most keep the size within 32 bits, so neither the multiplication
        // below nor the sum with the body's size can overflow 64 bits. Leading zeros count towards
        // the eight.
        if (line.empty() || line.size() > 8) return refused(400, "a chunk size is not hex");
        std::uint64_t size = 0;
        for (char c : line) {
            const int d = hexDigit(c);
            if (d < 0) return refused(400, "a chunk size is not hex");
            // "1A" gives 1, then 1 * 16 + 10 = 26.
            size = size * 16 + static_cast<std::uint64_t>(d);
        }
        at = end + 1;
        if (size == 0) break;
        // Refused as soon as the size is known, before its bytes are read.
        if (body.size() + size > limits.bodyBytes)
            return refused(413, "the body is over the limit of " +
                                    std::to_string(limits.bodyBytes) + " bytes");
        // The extra byte is the one after the chunk, which is looked at below: a chunk of 5 at
        // index 3 needs 9 bytes, so that data[8] exists.
        if (data.size() < at + size + 1) return {};
        body.append(data.substr(at, static_cast<std::size_t>(size)));
        at += static_cast<std::size_t>(size);
        if (data[at] == '\r') {
            // The '\r' may be the last byte received; whether a '\n' follows is known only with
            // the next read.
            if (data.size() < at + 2) return {};
            if (data[at + 1] != '\n') return refused(400, "a chunk does not end its line");
            at += 2;
        } else if (data[at] == '\n') {
            at += 1;
        } else {
            return refused(400, "a chunk is longer than its size");
        }
    }
    // Trailer fields, then an empty line.
    for (;;) {
        // Trailer fields are read past and dropped; they do not join the request's headers.
        const std::size_t end = lineEnd(data, at);
        if (end == std::string_view::npos) {
            if (data.size() - at > limits.headBytes) return refused(431, "the trailer is too big");
            return {};
        }
        const std::string_view line = lineAt(data, at, end);
        at = end + 1;
        if (line.empty()) break;
    }
    HttpParse p;
    p.kind = HttpParse::Kind::Complete;
    // `at` counts from the start of the whole buffer, not of the body, so this also covers the
    // head and the caller can erase that many bytes as they are.
    p.consumed = at;
    return p;
}

}  // namespace

// The comparison is exact, which works because the parser stores names in lower case. A missing
// header and one with an empty value both give ""; hasHeader tells them apart.
std::string HttpRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (key == name) return value;
    }
    return "";
}

bool HttpRequest::hasHeader(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (key == name) return true;
    }
    return false;
}

// Names are decoded before they are compared, so "%61=1" answers to "a". The first match wins:
// "a=1&a=2" gives "1". A name without '=' gives "", the same as one that is absent.
std::string HttpRequest::param(std::string_view name) const {
    std::string_view rest = query;
    while (!rest.empty()) {
        const std::size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        const std::size_t eq = pair.find('=');
        if (percentDecoded(pair.substr(0, eq)) == name)
            return eq == std::string_view::npos ? "" : percentDecoded(pair.substr(eq + 1));
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return "";
}

// `request` is written once the request line has passed its checks, so after Incomplete or Refused
// it may be half filled; use it only when the result is Complete.
HttpParse parseHttpRequest(std::string_view data, const HttpLimits& limits, HttpRequest& request) {
    // Blank lines before a request are allowed (a client's stray CRLF
    // after a body).
    std::size_t start = 0;
    while (start < data.size() && (data[start] == '\r' || data[start] == '\n')) ++start;
    // Counts single '\r' and '\n' bytes, so 32 CRLF pairs pass and one more byte is refused.
    // Without a bound, a client could send blank lines for ever and never meet the head's limit,
    // which is measured from `start`.
    if (start > 64) return refused(400, "the request is not HTTP");

    // The head: every line up to the first empty one, within the limit.
    std::size_t at = start;
    // Views into `data`, valid during this call; whatever the request keeps is copied out of them
    // below.
    std::vector<std::string_view> lines;
    for (;;) {
        const std::size_t end = lineEnd(data, at);
        // Either the line has no end yet or its end lies past the limit. In the second case there
        // are more than headBytes bytes as well, so the inner test refuses it; Incomplete is
        // returned only while the head can still fit.
        if (end == std::string_view::npos || end - start > limits.headBytes) {
            if (data.size() - start > limits.headBytes)
                return refused(431, "the request's head is over the limit of " +
                                        std::to_string(limits.headBytes) + " bytes");
            return {};
        }
        const std::string_view line = lineAt(data, at, end);
        at = end + 1;
        if (line.empty()) break;
        lines.push_back(line);
    }
    if (lines.empty()) return refused(400, "the request is not HTTP");

    // METHOD SP target SP HTTP/1.x
    const std::string_view first = lines[0];
    // Exactly two spaces are accepted. "GET  / HTTP/1.1" has one at 3, 4 and 6, and the third
    // refuses it; sp1 == 0 would mean an empty method.
    const std::size_t sp1 = first.find(' ');
    const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : first.find(' ', sp1 + 1);
    if (sp1 == std::string_view::npos || sp2 == std::string_view::npos || sp1 == 0 ||
        first.find(' ', sp2 + 1) != std::string_view::npos)
        return refused(400, "the request line is not METHOD TARGET HTTP/1.1");
    const std::string_view method = first.substr(0, sp1);
    const std::string_view target = first.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string_view version = first.substr(sp2 + 1);
    for (char c : method) {
        if (!tokenChar(c)) return refused(400, "the method is not a token");
    }
    // "HTTP/2" is a version not spoken here and gets 505, while "FOO" is not HTTP at all and gets
    // 400. The length is checked first, so version[7] exists below.
    if (version.size() != 8 || version.substr(0, 7) != "HTTP/1.")
        return refused(version.substr(0, 5) == "HTTP/" ? 505 : 400,
                       "only HTTP/1.0 and HTTP/1.1 are spoken here");
    if (version[7] != '0' && version[7] != '1')
        return refused(505, "only HTTP/1.0 and HTTP/1.1 are spoken here");
    // This also refuses "*" and targets in the absolute form, which begin with a scheme.
    if (target.empty() || target[0] != '/')
        return refused(400, "the target is not a path from the root");
    for (char c : target) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative, compare
        // below ' ' and be refused. As it is, they pass.
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f)
            return refused(400, "the target holds a control character");
    }

    // Clears what the caller's object held, so no header or body of an earlier parse carries over.
    request = HttpRequest{};
    request.method = std::string(method);
    const std::size_t question = target.find('?');
    request.path = std::string(target.substr(0, question));
    if (question != std::string_view::npos)
        request.query = std::string(target.substr(question + 1));
    request.minorVersion = version[7] - '0';

    bool closeAsked = false, keepAliveAsked = false, chunked = false;
    bool lengthSeen = false;
    std::uint64_t length = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        // line[0] exists because an empty line ended the head and was not collected.
        if (line[0] == ' ' || line[0] == '\t')
            return refused(400, "a header is folded onto another line");
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0)
            return refused(400, "a header line has no name");
        std::string name;
        for (char c : line.substr(0, colon)) {
            if (!tokenChar(c)) return refused(400, "a header's name is not a token");
            name += lower(c);
        }
        const std::string_view value = trimmed(line.substr(colon + 1));
        for (char c : value) {
            if ((static_cast<unsigned char>(c) < ' ' && c != '\t') || c == 0x7f)
                return refused(400, "a header's value holds a control character");
        }
        if (name == "content-length") {
            // Eighteen digits reach at most 10^18 - 1, which fits in 64 bits, so the loop below
            // cannot overflow. A longer value is refused as too large without being read.
            if (value.empty() || value.size() > 18)
                return refused(value.size() > 18 ? 413 : 400, "the Content-Length is not a size");
            std::uint64_t n = 0;
            for (char c : value) {
                if (c < '0' || c > '9') return refused(400, "the Content-Length is not a size");
                n = n * 10 + static_cast<std::uint64_t>(c - '0');
            }
            // Repeated headers are accepted when they agree by value, so "5" and "05" match. A
            // list in one header, such as "5, 5", has already failed on its comma.
            if (lengthSeen && n != length) return refused(400, "two different Content-Lengths");
            lengthSeen = true;
            length = n;
        } else if (name == "transfer-encoding") {
            bool other = false;
            eachToken(value, [&](std::string_view coding) {
                if (equalsIgnoringCase(coding, "chunked"))
                    chunked = true;
                else if (!coding.empty())
                    other = true;
            });
            // "gzip, chunked" sets both flags and gets 501, since the body would still be
            // compressed once the chunks were joined.
            if (other || !chunked) return refused(501, "only the chunked transfer coding is read");
        } else if (name == "connection") {
            eachToken(value, [&](std::string_view option) {
                // One header may name both options, and so may several together; where `keepAlive`
                // is worked out, close wins.
                if (equalsIgnoringCase(option, "close")) closeAsked = true;
                if (equalsIgnoringCase(option, "keep-alive")) keepAliveAsked = true;
            });
        }
        request.headers.emplace_back(std::move(name), std::string(value));
    }
    // A body announced two ways could be read two ways by a proxy and by
    // us: neither is trusted.
    if (chunked && lengthSeen) return refused(400, "both a Content-Length and a Transfer-Encoding");
    if (chunked && request.minorVersion == 0)
        return refused(400, "HTTP/1.0 has no chunked transfer coding");
    // HTTP/1.1 stays open unless asked to close; HTTP/1.0 closes unless asked to stay open.
    request.keepAlive = request.minorVersion == 1 ? !closeAsked : keepAliveAsked && !closeAsked;

    // Tests the announced length, so an oversized body is refused before it arrives.
    if (lengthSeen && length > limits.bodyBytes)
        return refused(
            413, "the body is over the limit of " + std::to_string(limits.bodyBytes) + " bytes");
    const bool expectsContinue =
        request.minorVersion == 1 && equalsIgnoringCase(request.header("expect"), "100-continue");
    if (chunked) {
        HttpParse done = readChunked(data, at, limits, request.body);
        // readChunked knows nothing of the head, so the two facts the caller needs while it waits
        // are added here. A refusal or a complete body goes back as it is.
        if (done.kind == HttpParse::Kind::Incomplete) {
            done.headRead = true;
            done.expectsContinue = expectsContinue;
        }
        return done;
    }
    // `at` is never past the end of the data, so the subtraction cannot wrap. With no
    // Content-Length `length` is 0, and the request is complete where its head ends.
    if (data.size() - at < length) {
        HttpParse more;
        more.headRead = true;
        more.expectsContinue = expectsContinue;
        return more;
    }
    request.body = std::string(data.substr(at, static_cast<std::size_t>(length)));
    HttpParse done;
    done.kind = HttpParse::Kind::Complete;
    // A head of 40 bytes with a body of 5 consumes 45; a pipelined request begins at index 45.
    done.consumed = at + static_cast<std::size_t>(length);
    return done;
}

const char* httpReasonPhrase(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 413:
            return "Content Too Large";
        case 422:
            return "Unprocessable Content";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 503:
            return "Service Unavailable";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return "Unknown";
    }
}

// Content-Type and Content-Length are written here, so response.headers should not repeat them.
// The length is the body's size in bytes, which is how a client on a kept connection finds the end
// of the answer.
std::string formatHttpResponse(const HttpResponse& response, int minorVersion, bool keepAlive) {
    std::string out;
    out.reserve(128 + response.body.size());
    out += minorVersion == 0 ? "HTTP/1.0 " : "HTTP/1.1 ";
    out += std::to_string(response.status);
    out += ' ';
    out += httpReasonPhrase(response.status);
    out += "\r\nContent-Type: application/json\r\nContent-Length: ";
    out += std::to_string(response.body.size());
    out += "\r\n";
    // Says what differs from the version's default: HTTP/1.1 needs no header to stay open, while
    // an HTTP/1.0 client has to be told.
    if (!keepAlive)
        out += "Connection: close\r\n";
    else if (minorVersion == 0)
        out += "Connection: keep-alive\r\n";
    // Names and values go out exactly as given, so they must hold no line breaks.
    for (const auto& [name, value] : response.headers) {
        out += name;
        out += ": ";
        out += value;
        out += "\r\n";
    }
    out += "\r\n";
    out += response.body;
    return out;
}

}  // namespace tg::server
