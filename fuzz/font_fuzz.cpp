// The font loader: any bytes as a TrueType file, baked as the renderer bakes
// its fonts, then measured and laid out.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gl/font_atlas.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<unsigned char> bytes(data, data + size);
    if (auto font = tg::FontAtlas::bake(bytes, 12)) {
        font->measure("Hot Farm \xc3\xa9");
        font->layout("Super Stock", 0, 12, [](const tg::GlyphQuad&) {});
    }
    return 0;
}
