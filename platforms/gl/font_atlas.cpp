/*
 * Turns TrueType bytes into a square alpha atlas and a glyph table for code points 32 to 255, then
 * walks UTF-8 text through that table to measure or place it. Baking checks the bytes, boxes each
 * glyph by its outline, packs the boxes and rasterises them. Measuring and layout share the
 * decoder, the lookup and the unrounded advances. A UI font is chosen by trial bakes.
 */
#include "gl/font_atlas.h"

#include <algorithm>
#include <cmath>

#include "gl/font_check.h"
#include "stb_truetype.h"

namespace tg {

// `pos` must be below text.size() on entry, and it moves by at least one byte, so callers' loops
// end. In a broken sequence the byte that does not fit is left to start the next code point.
unsigned nextCodepoint(const std::string& text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned c = byte(pos++);
    if (c < 0x80) return c;
    int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0) return '?';
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three extra
    // bytes. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    unsigned cp = c & (0x3Fu >> extra);
    for (int i = 0; i < extra; ++i) {
        if (pos >= text.size() || (byte(pos) & 0xC0) != 0x80) return '?';
        cp = (cp << 6) | (byte(pos++) & 0x3F);
    }
    return cp;
}

namespace {

// A glyph wider or taller than this many times the pixel size is damage, not
// a letter; it is left blank rather than given a bitmap of its own size.
inline constexpr double MAX_GLYPH_EXTENT = 4;

}  // namespace

std::unique_ptr<FontAtlas> FontAtlas::bake(const std::vector<unsigned char>& ttf,
                                           double pixelSize) {
    // Written as a negated range so that NaN is refused too.
    if (ttf.empty() || !(pixelSize > 0 && pixelSize < 1024)) return nullptr;
    const std::optional<TrueTypeFont> checked =
        checkTrueType(ttf.data(), ttf.size(), FIRST, LAST, nullptr);
    stbtt_fontinfo info;
    if (!checked || !stbtt_InitFont(&info, ttf.data(), 0)) return nullptr;
    auto atlas = std::unique_ptr<FontAtlas>(new FontAtlas);
    atlas->pixelSize_ = pixelSize;
    const float scale = stbtt_ScaleForPixelHeight(&info, static_cast<float>(pixelSize));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    atlas->ascent_ = ascent * scale;
    // The font counts descent as negative below the baseline; the sign is flipped so that
    // lineHeight can add the two.
    atlas->descent_ = -descent * scale;

    // Each glyph's box comes from its own outline, not from the header's
    // claim, so the rasteriser never draws outside the bitmap it is given.
    struct Shape {
        stbtt_vertex* vertices = nullptr;
        int count = 0;
        int x0 = 0, y0 = 0, w = 0, h = 0;
        float advance = 0;
    };
    std::vector<Shape> shapes;
    const double limit = MAX_GLYPH_EXTENT * pixelSize;
    for (int c = FIRST; c <= LAST; ++c) {
        const int g = static_cast<int>(checked->glyphIndex(static_cast<unsigned>(c)));
        Shape s;
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&info, g, &advance, &bearing);
        s.advance = scale * static_cast<float>(advance);
        s.count = stbtt_GetGlyphShape(&info, g, &s.vertices);
        double lx = 1e30, ly = 1e30, hx = -1e30, hy = -1e30;
        for (int i = 0; i < s.count; ++i) {
            const stbtt_vertex& v = s.vertices[i];
            // A quadratic curve stays inside the hull of its end and control points, so taking
            // both gives a box that holds the whole outline.
            for (const double x : {static_cast<double>(v.x), static_cast<double>(v.cx)}) {
                lx = std::min(lx, x);
                hx = std::max(hx, x);
            }
            for (const double y : {static_cast<double>(v.y), static_cast<double>(v.cy)}) {
                ly = std::min(ly, y);
                hy = std::max(hy, y);
            }
        }
        // A shape that is empty or too large keeps a zero box: it draws nothing but still advances
        // the pen. At 12 pixels the limit is 48 for width and height.
        if (s.count > 0 && (hx - lx) * scale <= limit && (hy - ly) * scale <= limit &&
            std::fabs(lx * scale) <= limit * 4 && std::fabs(hy * scale) <= limit * 4) {
            // y grows downwards in the bitmap.
            s.x0 = static_cast<int>(std::floor(lx * scale));
            // The outline's top becomes the smallest y: with hy * scale = 8.3 it is floor(-8.3) =
            // -9, nine pixels above the baseline.
            s.y0 = static_cast<int>(std::floor(-hy * scale));
            s.w = static_cast<int>(std::ceil(hx * scale)) - s.x0;
            s.h = static_cast<int>(std::ceil(-ly * scale)) - s.y0;
        }
        shapes.push_back(s);
    }

    // Tries sides of 256, 512 and so on to 4096 and keeps the first that holds every glyph. A
    // width_ still 0 afterwards means none did.
    for (int side = 256; side <= 4096 && atlas->width_ == 0; side *= 2) {
        // Rows left to right, a pixel between glyphs, as stb_truetype packs them.
        std::vector<Glyph> placed;
        int x = 1, y = 1, bottom = 1;
        bool fits = true;
        for (const Shape& s : shapes) {
            // `bottom` lies below the tallest glyph placed so far, so a new row cannot overlap the
            // rows above.
            if (x + s.w + 1 >= side) y = bottom, x = 1;
            if (y + s.h + 1 >= side || s.w + 2 >= side) {
                fits = false;
                break;
            }
            // Blank shapes get an entry too, because glyphFor indexes this list by code point
            // minus FIRST.
            placed.push_back({static_cast<float>(x), static_cast<float>(y),
                              static_cast<float>(x + s.w), static_cast<float>(y + s.h),
                              static_cast<float>(s.x0), static_cast<float>(s.y0), s.advance});
            x += s.w + 1;
            bottom = std::max(bottom, y + s.h + 1);
        }
        if (!fits) continue;
        atlas->alpha_.assign(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 0);
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            const Shape& s = shapes[i];
            if (s.w <= 0 || s.h <= 0) continue;
            // The bitmap is a window onto the atlas: with the atlas side as its stride, the
            // glyph's rows land in place without a copy.
            stbtt__bitmap bitmap;
            bitmap.w = s.w;
            bitmap.h = s.h;
            bitmap.stride = side;
            bitmap.pixels = atlas->alpha_.data() + static_cast<std::size_t>(placed[i].y0) * side +
                            static_cast<std::size_t>(placed[i].x0);
            stbtt_Rasterize(&bitmap, 0.35f, s.vertices, s.count, scale, scale, 0, 0, s.x0, s.y0, 1,
                            nullptr);
        }
        atlas->glyphs_ = std::move(placed);
        atlas->width_ = atlas->height_ = side;
    }
    // stb allocated the outlines, so they are freed whether or not an atlas size was found.
    for (Shape& s : shapes) stbtt_FreeShape(&info, s.vertices);
    if (atlas->width_ == 0) return nullptr;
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

// The system's file is read only when the pack's fails its trial bake. `problem` stays set even
// when the system's copy then works, so the caller can report it.
UiFont chooseUiFont(
    const std::string& packFile, const std::string& systemFile,
    const std::function<std::optional<std::vector<unsigned char>>(const std::string&)>& read) {
    // Small is enough to know that every glyph of the range bakes.
    constexpr double CHECK_PIXELS = 12;
    UiFont font;
    std::optional<std::vector<unsigned char>> pack = read(packFile);
    if (!pack)
        font.problem = "missing";
    else if (!FontAtlas::bake(*pack, CHECK_PIXELS))
        font.problem = "damaged";
    if (font.problem.empty()) {
        font.file = packFile;
        font.bytes = std::move(*pack);
        return font;
    }
    std::optional<std::vector<unsigned char>> system = read(systemFile);
    if (system && FontAtlas::bake(*system, CHECK_PIXELS)) {
        font.file = systemFile;
        font.bytes = std::move(*system);
    }
    return font;
}

}  // namespace tg
