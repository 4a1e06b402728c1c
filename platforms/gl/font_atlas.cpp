#include "gl/font_atlas.h"

#include <cmath>

#include "stb_truetype.h"

namespace tg {

unsigned nextCodepoint(const std::string& text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned c = byte(pos++);
    if (c < 0x80) return c;
    int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0) return '?';
    unsigned cp = c & (0x3Fu >> extra);
    for (int i = 0; i < extra; ++i) {
        if (pos >= text.size() || (byte(pos) & 0xC0) != 0x80) return '?';
        cp = (cp << 6) | (byte(pos++) & 0x3F);
    }
    return cp;
}

std::unique_ptr<FontAtlas> FontAtlas::bake(const std::vector<unsigned char>& ttf,
                                           double pixelSize) {
    stbtt_fontinfo info;
    if (ttf.empty() || pixelSize <= 0 || stbtt_GetFontOffsetForIndex(ttf.data(), 0) < 0 ||
        !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0)))
        return nullptr;
    auto atlas = std::unique_ptr<FontAtlas>(new FontAtlas);
    atlas->pixelSize_ = pixelSize;
    const float scale = stbtt_ScaleForPixelHeight(&info, static_cast<float>(pixelSize));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    atlas->ascent_ = ascent * scale;
    atlas->descent_ = -descent * scale;

    const int count = LAST - FIRST + 1;
    std::vector<stbtt_bakedchar> baked(static_cast<std::size_t>(count));
    for (int side = 256; side <= 4096; side *= 2) {
        atlas->alpha_.assign(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 0);
        int rows =
            stbtt_BakeFontBitmap(ttf.data(), 0, static_cast<float>(pixelSize), atlas->alpha_.data(),
                                 side, side, FIRST, count, baked.data());
        if (rows > 0) {
            atlas->width_ = atlas->height_ = side;
            break;
        }
    }
    if (atlas->width_ == 0) return nullptr;
    for (const stbtt_bakedchar& b : baked)
        atlas->glyphs_.push_back({static_cast<float>(b.x0), static_cast<float>(b.y0),
                                  static_cast<float>(b.x1), static_cast<float>(b.y1), b.xoff,
                                  b.yoff, b.xadvance});
    return atlas;
}

const FontAtlas::Glyph* FontAtlas::glyphFor(unsigned codepoint) const {
    if (codepoint < FIRST || codepoint > LAST) codepoint = '?';
    return &glyphs_[codepoint - FIRST];
}

double FontAtlas::measure(const std::string& text) const {
    double x = 0;
    for (std::size_t pos = 0; pos < text.size();) x += glyphFor(nextCodepoint(text, pos))->xadvance;
    return x;
}

void FontAtlas::layout(const std::string& text, double x, double baseline,
                       const std::function<void(const GlyphQuad&)>& glyph) const {
    const float iw = 1.0f / static_cast<float>(width_), ih = 1.0f / static_cast<float>(height_);
    double pen = x;
    for (std::size_t pos = 0; pos < text.size();) {
        const Glyph* g = glyphFor(nextCodepoint(text, pos));
        // Glyphs start on whole pixels so they stay crisp; the advance is
        // kept exact so drawing and measuring agree.
        const float gx = static_cast<float>(std::floor(pen + g->xoff + 0.5));
        const float gy = static_cast<float>(std::floor(baseline + g->yoff + 0.5));
        if (g->x1 > g->x0)
            glyph({gx, gy, gx + (g->x1 - g->x0), gy + (g->y1 - g->y0), g->x0 * iw, g->y0 * ih,
                   g->x1 * iw, g->y1 * ih});
        pen += g->xadvance;
    }
}

}  // namespace tg
