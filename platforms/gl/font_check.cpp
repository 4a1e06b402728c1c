/*
 * Walks the bytes of a TrueType file and refuses it at the first offset, count or outline that
 * does not fit. The checks go from the outside in: directory, tables, character map, then the
 * outline of glyph 0 and of each glyph the requested code points map to, with composites followed
 * into their components. Lengths are tested before the bytes behind them are read, so the order of
 * the steps matters. The resulting TrueTypeFont borrows the caller's bytes, which must outlive it.
 */
#include "gl/font_check.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "gl/byte_reader.h"

namespace tg {

namespace {

// Composites nest only a few deep in real fonts; stb_truetype recurses for
// each level, so a loop of composites would never end.
inline constexpr int MAX_COMPOSITE_DEPTH = 8;
// stb_truetype builds every outline in memory; beyond this a glyph is damage.
inline constexpr long MAX_GLYPH_VERTICES = 1L << 16;
// Outline coordinates are stored as 16-bit numbers once transformed.
inline constexpr double COORDINATE_LIMIT = 32767;

// The offset counts from the start of the file. Both fields are 0 for an optional table the font
// does not have.
struct Table {
    std::size_t offset = 0, length = 0;
};

// Extent of an outline in font units. The empty flag keeps a glyph without points from adding the
// origin to the box of a composite that uses it.
struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty = true;
    void add(double x, double y) {
        if (empty) {
            x0 = x1 = x;
            y0 = y1 = y;
            empty = false;
            return;
        }
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
};

// What is known of one glyph. WALKING marks glyphs on the current path, so meeting one again means
// a loop; DONE lets a part shared by many composites be measured once.
struct GlyphState {
    enum { UNSEEN, WALKING, DONE } state = UNSEEN;
    Box box;
    long vertices = 0;
};

// Good for one run: after a failure some glyphs stay WALKING, and the stored tables belong to that
// file alone.
class Checker {
public:
    Checker(ByteReader r, std::string* why) : r_(r), why_(why) {}

    // Returns false so that a check can report and leave in one statement. Callers give up at
    // once, so the reason kept is the first one found.
    bool fail(const std::string& reason) {
        if (why_ != nullptr) *why_ = reason;
        return false;
    }

    // The first table of that tag, as stb_truetype finds it, inside the file.
    bool table(const char* tag, Table& out, bool required) {
        // Relies on run having checked that the whole directory lies in the file. Each 16-byte
        // entry has its tag at 0, its offset at 8 and its length at 12.
        const unsigned count = r_.u16(4);
        for (unsigned i = 0; i < count; ++i) {
            const std::size_t at = 12 + 16 * static_cast<std::size_t>(i);
            if (std::memcmp(r_.data + at, tag, 4) != 0) continue;
            out.offset = r_.u32(at + 8);
            out.length = r_.u32(at + 12);
            if (out.offset == 0 || !r_.has(out.offset, out.length))
                return fail(std::string("table ") + tag + " lies outside the file");
            return true;
        }
        out = Table{};
        return required ? fail(std::string("no ") + tag + " table") : true;
    }

    // Fills font as it goes, so its contents mean something only when the result is true.
    bool run(unsigned first, unsigned last, TrueTypeFont& font) {
        if (!r_.has(0, 12)) return fail("too short for a font");
        const std::uint32_t version = r_.u32(0);
        if (version != 0x00010000u && version != 0x74727565u)  // 1.0 or 'true'
            return fail("not a TrueType font");
        const std::size_t tables = r_.u16(4);
        if (!r_.has(12, 16 * tables)) return fail("table directory cut short");
        // A table cut off anywhere means the file is damaged, even one we never read.
        for (std::size_t i = 0; i < tables; ++i)
            if (!r_.has(r_.u32(12 + 16 * i + 8), r_.u32(12 + 16 * i + 12)))
                return fail("a table lies outside the file");
        Table cmap, head, hhea, hmtx, maxp, kern, gpos;
        if (!table("cmap", cmap, true) || !table("loca", loca_, true) ||
            !table("head", head, true) || !table("glyf", glyf_, true) ||
            !table("hhea", hhea, true) || !table("hmtx", hmtx, true) ||
            !table("maxp", maxp, true) || !table("kern", kern, false) ||
            !table("GPOS", gpos, false))
            return false;
        // These lengths cover the furthest fields read below: offset 50 in head, 34 in hhea and 4
        // in maxp, two bytes each.
        if (head.length < 54 || hhea.length < 36 || maxp.length < 6)
            return fail("head, hhea or maxp too short");
        longLoca_ = r_.u16(head.offset + 50);
        if (longLoca_ > 1) return fail("unknown glyph location format");
        font.numGlyphs = r_.u16(maxp.offset + 4);
        if (font.numGlyphs == 0) return fail("no glyphs");
        const std::size_t locaEntry = longLoca_ ? 4 : 2;
        // There is one entry more than there are glyphs, because a glyph ends where the next one
        // starts and locate reads both entries.
        if (loca_.length / locaEntry < font.numGlyphs + std::size_t{1})
            return fail("glyph locations cut short");
        // stb_truetype divides the pixel height by this difference to get its scale, so it must
        // not be zero.
        if (r_.s16(hhea.offset + 4) - r_.s16(hhea.offset + 6) <= 0)
            return fail("ascent not above descent");
        const unsigned longMetrics = r_.u16(hhea.offset + 34);
        // The first glyphs have four bytes of metrics each and the rest two: 100 glyphs of which
        // 80 are long need 320 + 40 = 360 bytes.
        if (longMetrics == 0 || longMetrics > font.numGlyphs ||
            hmtx.length <
                4 * std::size_t{longMetrics} + 2 * std::size_t{font.numGlyphs - longMetrics})
            return fail("horizontal metrics cut short");

        // The encoding record stb_truetype settles on: the last Unicode one.
        if (cmap.length < 4) return fail("character map too short");
        const unsigned records = r_.u16(cmap.offset + 2);
        if (cmap.length < 4 + 8 * std::size_t{records}) return fail("character map cut short");
        std::size_t chosen = 0;
        for (unsigned i = 0; i < records; ++i) {
            const std::size_t rec = cmap.offset + 4 + 8 * std::size_t{i};
            const unsigned platform = r_.u16(rec), encoding = r_.u16(rec + 2);
            if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) {
                const std::uint32_t sub = r_.u32(rec + 4);
                // Eight bytes past the subtable's start cover the format field read below; the
                // lookups check the rest as they go.
                if (sub == 0 || sub + std::size_t{8} > cmap.length)
                    return fail("character map subtable outside its table");
                chosen = cmap.offset + sub;
            }
        }
        if (chosen == 0) return fail("no Unicode character map");
        font.data = r_.data;
        // Lookups never read past the character map.
        font.size = cmap.offset + cmap.length;
        font.cmap = chosen;
        font.cmapFormat = r_.u16(chosen);
        if (font.cmapFormat != 0 && font.cmapFormat != 4 && font.cmapFormat != 6 &&
            font.cmapFormat != 12 && font.cmapFormat != 13)
            return fail("unknown character map format");

        numGlyphs_ = font.numGlyphs;
        // Sized once here. walk holds references into this vector while it recurses, so it must
        // not grow later.
        glyphs_.assign(numGlyphs_, GlyphState{});
        // Glyph 0 is drawn for code points the map lacks, so it has to be sound even if no
        // requested character names it.
        if (!walk(0, 0)) return false;
        for (unsigned c = first; c <= last; ++c)
            if (!walk(font.glyphIndex(c), 0)) return false;
        return true;
    }

private:
    // Where stb_truetype finds the glyph's outline: [begin, end) inside glyf.
    bool locate(unsigned glyph, std::size_t& begin, std::size_t& end) {
        const std::size_t at = loca_.offset + glyph * (longLoca_ ? 4 : 2);
        // The short format stores half the offset: an entry of 150 means byte 300.
        const std::size_t a = longLoca_ ? r_.u32(at) : 2 * std::size_t{r_.u16(at)};
        const std::size_t b = longLoca_ ? r_.u32(at + 4) : 2 * std::size_t{r_.u16(at + 2)};
        // Together the two tests bound both ends. Equal ends are allowed and mean a glyph without
        // an outline.
        if (a > b || b > glyf_.length) return fail("glyph outline outside the glyf table");
        begin = glyf_.offset + a;
        end = glyf_.offset + b;
        return true;
    }

    // On success the glyph's box and vertex count stand in glyphs_, ready for a composite that
    // uses it.
    bool walk(unsigned glyph, int depth) {
        if (glyph >= numGlyphs_) return true;  // stb_truetype draws nothing for it
        GlyphState& g = glyphs_[glyph];
        if (g.state == GlyphState::DONE) return true;
        // Depth starts at 0 for a requested glyph, so components are accepted down to level 8 and
        // refused at 9.
        if (g.state == GlyphState::WALKING || depth > MAX_COMPOSITE_DEPTH)
            return fail("composite glyphs nest too deep");
        g.state = GlyphState::WALKING;
        std::size_t begin = 0, end = 0;
        if (!locate(glyph, begin, end)) return false;
        // This reader stops at the glyph's own end, so an outline cannot run on into the bytes of
        // the next glyph.
        ByteReader in{r_.data, end};
        bool ok = true;
        // A glyph with no bytes, or with a contour count of 0, passes with an empty box.
        if (end > begin) {
            if (!in.has(begin, 10)) return fail("glyph header cut short");
            const int contours = in.s16(begin);
            if (contours > 0)
                ok = simple(in, begin, contours, glyphs_[glyph]);
            else if (contours < 0)
                ok = composite(in, begin, depth, glyph);
        }
        if (!ok) return false;
        glyphs_[glyph].state = GlyphState::DONE;
        return true;
    }

    // The data comes as contour ends, instructions, flags, all x and then all y. Where each part
    // starts is known only once the one before it has been read, so p must move through them in
    // this order.
    bool simple(const ByteReader& in, std::size_t begin, int contours, GlyphState& g) {
        std::size_t p = begin + 10;
        if (!in.has(p, 2 * static_cast<std::size_t>(contours) + 2))
            return fail("glyph contours cut short");
        // Ends must rise strictly, starting from -1, so each contour has at least one point. Ends
        // 3 and 10 mean contours of 4 and 7 points, 11 in all.
        long previous = -1;
        std::vector<long> ends;
        for (int i = 0; i < contours; ++i) {
            const long e = in.u16(p + 2 * static_cast<std::size_t>(i));
            if (e <= previous) return fail("glyph contour ends out of order");
            previous = e;
            ends.push_back(e);
        }
        const std::size_t points = static_cast<std::size_t>(previous) + 1;
        p += 2 * static_cast<std::size_t>(contours);
        const std::size_t instructions = in.u16(p);
        p += 2;
        if (!in.has(p, instructions)) return fail("glyph instructions cut short");
        p += instructions;
        std::vector<unsigned char> flags(points);
        unsigned flag = 0, repeat = 0;
        for (std::size_t i = 0; i < points; ++i) {
            if (repeat == 0) {
                if (!in.has(p, 1)) return fail("glyph flags cut short");
                flag = in.u8(p++);
                // Bit 8 says that a count of further points with the same flag follows: a count of
                // 3 covers four points.
                if (flag & 8) {
                    if (!in.has(p, 1)) return fail("glyph flags cut short");
                    repeat = in.u8(p++);
                }
            } else {
                --repeat;
            }
            flags[i] = static_cast<unsigned char>(flag);
        }
        // A contour starting off the curve has stb_truetype look at the point
        // after it, past the outline for a lone point at the end.
        for (std::size_t c = 0; c < ends.size(); ++c) {
            const long start = c == 0 ? 0 : ends[c - 1] + 1;
            if (start == ends[c] && !(flags[static_cast<std::size_t>(start)] & 1))
                return fail("glyph contour of one point off the curve");
        }
        std::vector<long> xs(points), ys(points);
        for (int axis = 0; axis < 2; ++axis) {
            // A short step is one byte, with sameBit as its sign (set means plus). Without
            // shortBit, a set sameBit means the coordinate does not change and takes no bytes, and
            // a clear one means a signed 16-bit step.
            const unsigned shortBit = axis == 0 ? 2 : 4, sameBit = axis == 0 ? 16 : 32;
            std::vector<long>& out = axis == 0 ? xs : ys;
            long v = 0;
            for (std::size_t i = 0; i < points; ++i) {
                if (flags[i] & shortBit) {
                    if (!in.has(p, 1)) return fail("glyph coordinates cut short");
                    const long d = in.u8(p++);
                    v += (flags[i] & sameBit) ? d : -d;
                } else if (!(flags[i] & sameBit)) {
                    if (!in.has(p, 2)) return fail("glyph coordinates cut short");
                    v += in.s16(p);
                    p += 2;
                }
                // Tested at each step, not only at the end, because every intermediate sum is
                // itself a point's coordinate.
                if (v < -COORDINATE_LIMIT || v > COORDINATE_LIMIT)
                    return fail("glyph coordinate out of range");
                out[i] = v;
            }
        }
        // Points off the curve count as well. A quadratic curve stays inside the hull of its
        // points, so the box encloses the whole outline.
        for (std::size_t i = 0; i < points; ++i)
            g.box.add(static_cast<double>(xs[i]), static_cast<double>(ys[i]));
        // Two are added per contour: 11 points in 2 contours count as 15.
        g.vertices = static_cast<long>(points) + 2L * contours;
        return true;
    }

    // Reads component records until one lacks the "more" bit, walks each component and merges its
    // transformed box into this glyph's. A record is flags and glyph index, then two offsets, then
    // 0, 1, 2 or 4 scale values.
    bool composite(const ByteReader& in, std::size_t begin, int depth, unsigned glyph) {
        std::size_t p = begin + 10;
        Box box;
        long vertices = 0;
        for (bool more = true; more;) {
            if (!in.has(p, 4)) return fail("composite glyph cut short");
            const unsigned flags = in.u16(p), part = in.u16(p + 2);
            p += 4;
            // Components placed by matching points stop stb_truetype on an assert.
            if (!(flags & 2)) return fail("composite placed by points");
            // The first four values are the 2x2 matrix and the last two the offset. It starts as
            // the identity because a record may leave the scales out.
            double m[6] = {1, 0, 0, 1, 0, 0};
            const std::size_t args = (flags & 1) ? 4 : 2;
            if (!in.has(p, args)) return fail("composite glyph cut short");
            if (flags & 1) {
                m[4] = in.s16(p);
                m[5] = in.s16(p + 2);
            } else {
                // Byte offsets are signed: 0xF6 is -10.
                m[4] = static_cast<signed char>(in.u8(p));
                m[5] = static_cast<signed char>(in.u8(p + 1));
            }
            p += args;
            // Scales have 14 fraction bits, hence the division by 16384: a stored 8192 is 0.5.
            const std::size_t scales = (flags & 8) ? 1 : (flags & 64) ? 2 : (flags & 128) ? 4 : 0;
            if (!in.has(p, 2 * scales)) return fail("composite glyph cut short");
            if (scales == 1) {
                m[0] = m[3] = in.s16(p) / 16384.0;
            } else if (scales == 2) {
                m[0] = in.s16(p) / 16384.0;
                m[3] = in.s16(p + 2) / 16384.0;
            } else if (scales == 4) {
                for (int i = 0; i < 4; ++i)
                    m[i] = in.s16(p + 2 * static_cast<std::size_t>(i)) / 16384.0;
            }
            p += 2 * scales;
            more = (flags & 32) != 0;
            // Must come before the component's state is read, since this call fills in its box and
            // vertex count.
            if (!walk(part, depth + 1)) return false;
            // walk accepts an index beyond the last glyph, but glyphs_ has no entry for it.
            if (part >= numGlyphs_) continue;
            const GlyphState& c = glyphs_[part];
            vertices += c.vertices;
            // Tested after each component because nested composites can repeat one part many times
            // over.
            if (vertices > MAX_GLYPH_VERTICES) return fail("composite glyph too large");
            if (c.box.empty) continue;
            // stb_truetype's transform; its extremes lie on the box's corners.
            const double sx = std::sqrt(m[0] * m[0] + m[1] * m[1]);
            const double sy = std::sqrt(m[2] * m[2] + m[3] * m[3]);
            // The offset is scaled along with the point: with scale 0.5, offset 10 and x = 100, tx
            // is 0.5 * (50 + 10) = 30.
            for (double x : {c.box.x0, c.box.x1})
                for (double y : {c.box.y0, c.box.y1}) {
                    const double tx = sx * (m[0] * x + m[2] * y + m[4]);
                    const double ty = sy * (m[1] * x + m[3] * y + m[5]);
                    if (std::fabs(tx) > COORDINATE_LIMIT || std::fabs(ty) > COORDINATE_LIMIT)
                        return fail("composite glyph out of range");
                    // Stored truncated, as stb_truetype stores them.
                    box.add(std::trunc(tx), std::trunc(ty));
                }
        }
        glyphs_[glyph].box = box;
        glyphs_[glyph].vertices = vertices;
        return true;
    }

    ByteReader r_;
    std::string* why_;
    Table loca_, glyf_;
    unsigned longLoca_ = 0;
    unsigned numGlyphs_ = 0;
    std::vector<GlyphState> glyphs_;
};

}  // namespace

// Each format branch leaves glyph at 0 when the code point is absent or its entry lies past size,
// and the last line turns an index the font does not have into 0.
unsigned TrueTypeFont::glyphIndex(unsigned c) const {
    const ByteReader in{data, size};
    const std::size_t t = cmap;
    unsigned glyph = 0;
    if (cmapFormat == 0) {
        if (c < 256 && in.has(t + 6 + c, 1)) glyph = in.u8(t + 6 + c);
    } else if (cmapFormat == 6) {
        if (!in.has(t, 10)) return 0;
        const unsigned start = in.u16(t + 6), count = in.u16(t + 8);
        // c - start wraps when c is below start, but the position is used only after c >= start
        // has passed.
        const std::size_t at = t + 10 + 2 * std::size_t{c - start};
        if (c >= start && c < start + count && in.has(at, 2)) glyph = in.u16(at);
    } else if (cmapFormat == 4) {
        if (c > 0xFFFF || !in.has(t, 14)) return 0;
        const std::size_t segments = in.u16(t + 6) / 2;
        const std::size_t ends = t + 14, starts = ends + 2 * segments + 2;
        const std::size_t deltas = starts + 2 * segments, ranges = deltas + 2 * segments;
        if (!in.has(ends, 8 * segments + 2)) return 0;
        for (std::size_t s = 0; s < segments; ++s) {
            // The first segment whose end is not below c is the only one that can hold it. If that
            // segment starts above c, the code point falls in a gap.
            if (c > in.u16(ends + 2 * s)) continue;
            const unsigned start = in.u16(starts + 2 * s);
            if (c < start) return 0;
            const unsigned delta = in.u16(deltas + 2 * s);
            const std::size_t range = in.u16(ranges + 2 * s);
            if (range == 0) {
                // The sum wraps at 16 bits, which is how a delta goes down: 65 + 65507 gives 36.
                glyph = (c + delta) & 0xFFFF;
            } else {
                // A non-zero range is a distance in bytes from its own slot in the ranges array,
                // so the slot's position is part of the sum.
                const std::size_t at = ranges + 2 * s + range + 2 * std::size_t{c - start};
                if (!in.has(at, 2)) return 0;
                glyph = in.u16(at);
                if (glyph != 0) glyph = (glyph + delta) & 0xFFFF;
            }
            break;
        }
    } else if (cmapFormat == 12 || cmapFormat == 13) {
        if (!in.has(t, 16)) return 0;
        const std::uint32_t groups = in.u32(t + 12);
        for (std::uint32_t i = 0; i < groups; ++i) {
            const std::size_t g = t + 16 + 12 * std::size_t{i};
            if (!in.has(g, 12)) return 0;
            const std::uint32_t lo = in.u32(g), hi = in.u32(g + 4), base = in.u32(g + 8);
            if (c < lo || c > hi) continue;
            // In format 12 the glyphs of a group run on from base; in format 13 the whole group
            // shares base. The sum is 64 bits wide so that a large base cannot wrap round to a
            // valid index.
            const std::uint64_t index = cmapFormat == 12 ? std::uint64_t{base} + (c - lo) : base;
            glyph = index < numGlyphs ? static_cast<unsigned>(index) : 0;
            break;
        }
    }
    return glyph < numGlyphs ? glyph : 0;
}

std::optional<TrueTypeFont> checkTrueType(const unsigned char* data, std::size_t size,
                                          unsigned first, unsigned last, std::string* why) {
    TrueTypeFont font;
    Checker checker(ByteReader{data, size}, why);
    if (!checker.run(first, last, font)) return std::nullopt;
    return font;
}

}  // namespace tg
