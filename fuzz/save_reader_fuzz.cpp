// The save reader must never crash or hang on any bytes, and whatever it
// accepts must write back to a text it reads as the same record.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "data/player_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<tg::ParsedSave> parsed = tg::parseSaveText(text);
    if (!parsed) return 0;
    tg::SerializedRecord written = tg::serializeRecord(parsed->record);
    std::optional<tg::ParsedSave> again = tg::parseSaveText(written.text);
    // A record the reader accepted and the writer wrote cleanly must read back.
    if (written.problems.empty() && (!again || !(again->record == parsed->record))) std::abort();
    if (!again) std::abort();
    return 0;
}
