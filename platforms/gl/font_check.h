#pragma once

// Checks a TrueType file before stb_truetype reads it. stb_truetype trusts
// every offset and count in the file, so a truncated or damaged font makes it
// read (and write) outside the buffer. Everything it will touch for the
// glyphs we bake is checked to lie inside the bytes: the table directory, the
// tables it looks up, the character map, the glyph locations, the metrics and
// the outlines (composites too, with their transforms and depth).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tg {

struct TrueTypeFont {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    unsigned numGlyphs = 0;
    std::size_t cmap = 0;  // the character map subtable, from the file's start
    unsigned cmapFormat = 0;
    // Glyph index of a code point (0, the missing glyph, when the map has
    // none or names a glyph the font does not have). Reads only checked bytes.
    unsigned glyphIndex(unsigned codepoint) const;
};

// The font when every byte stb_truetype reads for the code points first..last
// lies inside data[0, size); otherwise none, with the reason in *why.
std::optional<TrueTypeFont> checkTrueType(const unsigned char* data, std::size_t size,
                                          unsigned first, unsigned last, std::string* why);

}  // namespace tg
