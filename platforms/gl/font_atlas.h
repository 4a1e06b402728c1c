#pragma once

// A font baked at one pixel size into an alpha atlas (stb_truetype), with
// the one layout routine that both drawing and measuring use, so a measured
// width is exactly the drawn width. Plain C++: no GPU needed.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tg {

struct GlyphQuad {
    float x0, y0, x1, y1;  // pixels, y down
    float u0, v0, u1, v1;
};

class FontAtlas {
public:
    // Bakes the Latin-1 range of a TrueType font at pixelSize (pixels from
    // the highest ascender to the lowest descender). None when the bytes are
    // not a font.
    static std::unique_ptr<FontAtlas> bake(const std::vector<unsigned char>& ttf, double pixelSize);

    double pixelSize() const { return pixelSize_; }
    double ascent() const { return ascent_; }    // pixels above the baseline
    double descent() const { return descent_; }  // pixels below it (positive)
    double lineHeight() const { return ascent_ + descent_; }

    // Width in pixels of one line of UTF-8 text.
    double measure(const std::string& text) const;
    // Lays out text with its baseline starting at (x, baseline), pixels.
    void layout(const std::string& text, double x, double baseline,
                const std::function<void(const GlyphQuad&)>& glyph) const;

    int atlasWidth() const { return width_; }
    int atlasHeight() const { return height_; }
    const std::vector<std::uint8_t>& alpha() const { return alpha_; }

private:
    struct Glyph {
        float x0, y0, x1, y1;  // atlas pixels
        float xoff, yoff, xadvance;
    };
    static constexpr int FIRST = 32, LAST = 255;
    const Glyph* glyphFor(unsigned codepoint) const;

    double pixelSize_ = 0, ascent_ = 0, descent_ = 0;
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> alpha_;
    std::vector<Glyph> glyphs_;
};

// The renderer's own "ui" font: the pack's file when the atlas can bake it
// (checked as every font is), otherwise the system's copy.
struct UiFont {
    std::string file;                  // where `bytes` came from
    std::vector<unsigned char> bytes;  // empty: neither can be used
    std::string problem;               // what was wrong with the pack's; "" when it is used
};
// `read` gives a file's bytes, none when it is missing.
UiFont chooseUiFont(
    const std::string& packFile, const std::string& systemFile,
    const std::function<std::optional<std::vector<unsigned char>>(const std::string&)>& read);

// Decodes UTF-8 one code point at a time; a bad byte reads as '?'.
unsigned nextCodepoint(const std::string& text, std::size_t& pos);

}  // namespace tg
