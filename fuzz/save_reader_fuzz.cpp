// The save reader must never crash or hang on any bytes, and whatever it
// accepts must write back to a text that reads back and writes the same way
// again (numbers keep 14 significant digits, so the first write may round).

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
    if (!again) std::abort();
    if (tg::serializeRecord(again->record).text != written.text) std::abort();
    return 0;
}
