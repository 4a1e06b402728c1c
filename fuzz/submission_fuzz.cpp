// A pull submission comes from the network: the reader must never crash or
// hang on any bytes, and whatever it accepts must write back to a text that
// reads back to the same submission.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "contract/submission.h"
#include "data/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    (void)tg::parseJson(text, error);
    tg::PullSubmission s;
    if (!tg::decodeSubmission(text, s, error)) return 0;
    const std::string written = tg::encodeSubmission(s);
    tg::PullSubmission again;
    if (!tg::decodeSubmission(written, again, error)) std::abort();
    if (tg::encodeSubmission(again) != written) std::abort();
    return 0;
}
