// The server reads requests from anyone on the network: on any bytes the
// reader must neither crash nor hang, a whole request it accepts must lie
// within the bytes and the limits, and reading it again from only its own
// bytes must give the same request.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "http_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const tg::server::HttpLimits limits{2048, 1024};
    tg::server::HttpRequest request;
    const tg::server::HttpParse p = tg::server::parseHttpRequest(bytes, limits, request);
    if (p.kind != tg::server::HttpParse::Kind::Complete) return 0;
    if (p.consumed == 0 || p.consumed > size || request.body.size() > limits.bodyBytes)
        std::abort();
    tg::server::HttpRequest again;
    const tg::server::HttpParse q =
        tg::server::parseHttpRequest(bytes.substr(0, p.consumed), limits, again);
    if (q.kind != tg::server::HttpParse::Kind::Complete || q.consumed != p.consumed ||
        again.body != request.body || again.path != request.path ||
        again.headers != request.headers)
        std::abort();
    (void)request.param("player");
    return 0;
}
