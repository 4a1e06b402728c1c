// The server's reading of HTTP requests, byte for byte: what is whole, what
// needs more, and what is refused with which status before a worker sees it.
#include "http_message.h"

#include <gtest/gtest.h>

#include <string>

namespace tg::server {
namespace {

// Kept small so that short test strings can cross them: a Content-Length of 101 is one byte past
// the body limit, and a header value of 1100 letters outgrows the head limit by itself.
constexpr HttpLimits LIMITS{1024, 100};  // head, body

// Table test: each row's bytes go through the parser in one call, and the kind of result decides
// which of the other columns are compared.
TEST(HttpMessage, RequestsAreWholeIncompleteOrRefusedWithTheRightStatus) {
    using K = HttpParse::Kind;
    // Rows fill columns that do not apply to their kind with 0 or an empty string, and those are
    // not compared. An Incomplete row is checked by its kind alone.
    struct Case {
        const char* what;
        std::string bytes;
        K kind;
        int status;             // Refused
        std::string body;       // Complete
        bool keepAlive = true;  // Complete
    };
    // Chunk sizes are hexadecimal: in the row over the limit, 50 announces 80 bytes and 20 another
    // 32, and 112 is past 100. The Wikipedia row also carries a chunk extension and a trailer,
    // which must be consumed without reaching the body. A head that never ends must be refused
    // once it outgrows the limit, or the parser would ask for more bytes forever. The control
    // character's literal is split because \x takes every hex digit after it, so an unsplit \x01b
    // would be one character.
    const Case cases[] = {
        {"a GET", "GET /v1/health HTTP/1.1\r\nHost: x\r\n\r\n", K::Complete, 0, ""},
        {"bare line feeds", "GET / HTTP/1.1\nHost: x\n\n", K::Complete, 0, ""},
        {"HTTP/1.0 closes", "GET / HTTP/1.0\r\n\r\n", K::Complete, 0, "", false},
        {"HTTP/1.0 kept alive", "GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", K::Complete, 0,
         ""},
        {"asked to close", "GET / HTTP/1.1\r\nConnection: upgrade, close\r\n\r\n", K::Complete, 0,
         "", false},
        {"a body by length", "POST /p HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", K::Complete, 0,
         "hello"},
        {"a body not all there", "POST /p HTTP/1.1\r\nContent-Length: 5\r\n\r\nhel", K::Incomplete,
         0, ""},
        {"a head not all there", "POST /p HTTP/1.1\r\nContent-Len", K::Incomplete, 0, ""},
        {"a chunked body",
         "POST /p HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nWiki\r\n5;x=1\r\npedia\r\n0"
         "\r\nTrailer: y\r\n\r\n",
         K::Complete, 0, "Wikipedia"},
        {"a chunked body not all there",
         "POST /p HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nWi", K::Incomplete, 0, ""},
        {"a length over the limit", "POST /p HTTP/1.1\r\nContent-Length: 101\r\n\r\n", K::Refused,
         413, ""},
        {"a length past any size",
         "POST /p HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", K::Refused, 413, ""},
        // Refused from the chunk's size, before its bytes arrive.
        {"chunks over the limit",
         "POST /p HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n50\r\n" + std::string(80, 'a') +
             "\r\n20\r\n",
         K::Refused, 413, ""},
        {"a length and chunks",
         "POST /p HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n", K::Refused,
         400, ""},
        {"two lengths", "POST /p HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd",
         K::Refused, 400, ""},
        {"another coding", "POST /p HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", K::Refused, 501,
         ""},
        {"a bad chunk size", "POST /p HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
         K::Refused, 400, ""},
        {"a chunk longer than its size",
         "POST /p HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n0\r\n\r\n", K::Refused,
         400, ""},
        {"a head over the limit", "GET / HTTP/1.1\r\nX: " + std::string(1100, 'a') + "\r\n\r\n",
         K::Refused, 431, ""},
        {"a head that never ends", "GET / HTTP/1.1\r\nX: " + std::string(1100, 'a'), K::Refused,
         431, ""},
        {"a folded header", "GET / HTTP/1.1\r\nX: a\r\n b\r\n\r\n", K::Refused, 400, ""},
        {"a space before the colon", "GET / HTTP/1.1\r\nX : a\r\n\r\n", K::Refused, 400, ""},
        {"HTTP/2", "GET / HTTP/2.0\r\n\r\n", K::Refused, 505, ""},
        {"not HTTP", "hello there\r\n\r\n", K::Refused, 400, ""},
        {"an absolute target", "GET http://x/ HTTP/1.1\r\n\r\n", K::Refused, 400, ""},
        {"a control character",
         "GET / HTTP/1.1\r\nX: a\x01"
         "b\r\n\r\n",
         K::Refused, 400, ""},
    };
    for (const Case& c : cases) {
        // A new request for each row, so nothing parsed from an earlier row can satisfy a check
        // here.
        HttpRequest request;
        const HttpParse p = parseHttpRequest(c.bytes, LIMITS, request);
        EXPECT_EQ(p.kind, c.kind) << c.what << ": " << p.reason;
        // With the wrong kind the remaining fields mean something else. Skipping the row, where an
        // ASSERT would end the test, lets the later rows still run.
        if (p.kind != c.kind) continue;
        if (c.kind == K::Refused) {
            EXPECT_EQ(p.status, c.status) << c.what;
            EXPECT_FALSE(p.reason.empty()) << c.what;
        } else if (c.kind == K::Complete) {
            // Each Complete row holds exactly one request, so every byte must be consumed, down to
            // the blank line after a chunked body's trailers. Bytes left over would be read as the
            // start of the next request.
            EXPECT_EQ(p.consumed, c.bytes.size()) << c.what;
            EXPECT_EQ(request.body, c.body) << c.what;
            EXPECT_EQ(request.keepAlive, c.keepAlive) << c.what;
        }
    }
}

TEST(HttpMessage, PipelinedRequestsAreReadOneAfterTheOther) {
    const std::string first = "POST /v1/pulls HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}";
    const std::string second = "GET /v1/boards/1?player=a%20b&x=1 HTTP/1.1\r\n\r\n";
    // 48 bytes of first, 46 of second, then 9 of a third request whose head is cut short.
    const std::string both = first + second + "GET /v1/h";
    HttpRequest request;
    HttpParse p = parseHttpRequest(both, LIMITS, request);
    ASSERT_EQ(p.kind, HttpParse::Kind::Complete);
    // The caller finds the next request by this count, so it must stop at the end of the first
    // body, although more bytes follow.
    EXPECT_EQ(p.consumed, first.size());
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.body, "{}");
    const std::string rest = both.substr(p.consumed);
    p = parseHttpRequest(rest, LIMITS, request);
    ASSERT_EQ(p.kind, HttpParse::Kind::Complete);
    EXPECT_EQ(p.consumed, second.size());
    // The path ends before the question mark; the query is reached through param, which turns %20
    // into a space and gives an empty string for a name that is absent.
    EXPECT_EQ(request.path, "/v1/boards/1");
    EXPECT_EQ(request.param("player"), "a b");
    EXPECT_EQ(request.param("x"), "1");
    EXPECT_EQ(request.param("y"), "");
    EXPECT_EQ(parseHttpRequest(rest.substr(p.consumed), LIMITS, request).kind,
              HttpParse::Kind::Incomplete);
}

TEST(HttpMessage, AClientWaitingToSendItsBodyIsToldToGoOn) {
    HttpRequest request;
    const HttpParse p = parseHttpRequest(
        "POST /p HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n", LIMITS, request);
    // The head is whole but none of the 5 body bytes has come. Incomplete alone would look like a
    // head cut short, so the two flags tell the caller that the client is waiting for a go-ahead.
    EXPECT_EQ(p.kind, HttpParse::Kind::Incomplete);
    EXPECT_TRUE(p.headRead);
    EXPECT_TRUE(p.expectsContinue);
    // Over the limit it is refused instead, and the body never comes.
    const HttpParse over = parseHttpRequest(
        "POST /p HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 500\r\n\r\n", LIMITS, request);
    EXPECT_EQ(over.kind, HttpParse::Kind::Refused);
    EXPECT_EQ(over.status, 413);
}

TEST(HttpMessage, AnswersSayWhetherTheConnectionStays) {
    HttpResponse r;
    r.status = 429;
    r.body = "{}";
    r.headers.emplace_back("Retry-After", "60");
    // The second argument is the minor HTTP version, the third whether the connection stays open.
    // The whole text is compared, so this also shows that no Connection header is sent here:
    // HTTP/1.1 stays open by default.
    EXPECT_EQ(formatHttpResponse(r, 1, true),
              "HTTP/1.1 429 Too Many Requests\r\nContent-Type: application/json\r\n"
              "Content-Length: 2\r\nRetry-After: 60\r\n\r\n{}");
    EXPECT_NE(formatHttpResponse(r, 1, false).find("\r\nConnection: close\r\n"), std::string::npos);
    // rfind from position 0 can match only at the start, so this checks the prefix. HTTP/1.0
    // closes by default, so staying open has to be said in a header.
    EXPECT_EQ(formatHttpResponse(r, 0, true).rfind("HTTP/1.0 429", 0), 0u);
    EXPECT_NE(formatHttpResponse(r, 0, true).find("\r\nConnection: keep-alive\r\n"),
              std::string::npos);
}

}  // namespace
}  // namespace tg::server
