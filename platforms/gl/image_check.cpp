/*
 * Walks the bytes of a PNG or JPEG and yields RGBA pixels when the walk succeeds. decodeImage
 * calls checkImage, which picks a walker by the leading bytes; the walker returns the size written
 * in the picture's own header, and decodeImage compares it with the size stb_image reports before
 * handing pixels out. Both walkers step an offset from one length-prefixed block to the next and
 * prove a block lies inside the buffer before reading its fields. The flags they gather are local
 * to the call; just constant tables outlive it.
 */
#include "gl/image_check.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "gl/byte_reader.h"
#include "stb_image.h"

namespace tg {

namespace {

// Lets a check refuse and return in one statement. A caller that does not want the reason may pass
// null for why.
std::optional<ImageHeader> failed(std::string* why, const std::string& reason) {
    if (why != nullptr) *why = reason;
    return std::nullopt;
}

// The sides are tested before the product, so w * h is at most 8192 * 8192 = 67108864 and fits
// even a 32-bit long. Both limits matter: 8192 x 2048 is exactly 16777216 pixels and passes, while
// 8192 x 4096 has allowed sides and is refused.
bool sizeAllowed(long w, long h) {
    return w >= 1 && h >= 1 && w <= MAX_IMAGE_SIDE && h <= MAX_IMAGE_SIDE &&
           w * h <= MAX_IMAGE_PIXELS;
}

// The CRC-32 that PNG uses, one byte per step. The 256-entry table is built on the first call and
// reused afterwards.
std::uint32_t crc32(const unsigned char* p, std::size_t n) {
    static const auto table = [] {
        struct T {
            std::uint32_t v[256];
        } t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t.v[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) c = table.v[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::optional<ImageHeader> checkPng(const ByteReader& in, std::string* why, bool checksums) {
    ImageHeader header;
    bool sawHeader = false, sawData = false, sawPalette = false;
    unsigned colour = 0;
    // Starts after the 8-byte signature. Each pass handles one chunk: length at at, type at at +
    // 4, body at at + 8, then a 4-byte checksum. The header chunk sits at 8 with its body at 16
    // and its checksum at 29, so the next chunk starts at 33.
    for (std::size_t at = 8;;) {
        // Twelve bytes is a chunk with an empty body, so the length and type can be read after
        // this. A file that ends without IEND also stops here.
        if (!in.has(at, 12)) return failed(why, "PNG cut short");
        const std::uint32_t length = in.u32(at);
        // The length is widened before 4 is added so that the sum cannot wrap in 32 bits. From
        // here on, the body and its checksum are known to be inside the buffer.
        if (length > 0x7FFFFFFFu || !in.has(at + 8, std::size_t{length} + 4))
            return failed(why, "PNG chunk runs past the end");
        const unsigned char* type = in.data + at + 4;
        const std::size_t body = at + 8;
        // The checksum covers the type and the body but not the length, hence length + 4 bytes
        // counted from type.
        if (checksums && crc32(type, std::size_t{length} + 4) != in.u32(body + length))
            return failed(why, "PNG chunk checksum wrong");
        // The first chunk has to be a 13-byte IHDR. The fixed offsets up to body + 12 rely on that
        // length, and the later branches rely on colour being set.
        if (!sawHeader) {
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13)
                return failed(why, "PNG does not start with its header");
            const std::uint32_t w = in.u32(body), h = in.u32(body + 4);
            const unsigned depth = in.u8(body + 8);
            colour = in.u8(body + 9);
            if (!sizeAllowed(w, h)) return failed(why, "PNG size out of range");
            const bool depthFits =
                (colour == 0 &&
                 (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16)) ||
                (colour == 3 && (depth == 1 || depth == 2 || depth == 4 || depth == 8)) ||
                ((colour == 2 || colour == 4 || colour == 6) && (depth == 8 || depth == 16));
            // Compression and filter method must be 0, and the interlace byte 0 or 1.
            if (!depthFits || in.u8(body + 10) != 0 || in.u8(body + 11) != 0 ||
                in.u8(body + 12) > 1)
                return failed(why, "PNG header describes no picture");
            header = ImageHeader{static_cast<int>(w), static_cast<int>(h)};
            sawHeader = true;
        } else if (std::memcmp(type, "IHDR", 4) == 0) {
            return failed(why, "PNG has two headers");
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            // Palette entries are three bytes each, so 256 entries give the limit of 768.
            if (length == 0 || length > 768 || length % 3 != 0)
                return failed(why, "PNG palette size wrong");
            sawPalette = true;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            sawData = true;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            // What the picture needs is judged at IEND, once the earlier chunks have been seen.
            // Colour type 3 stores palette indices, so it cannot do without a PLTE; for the other
            // types a palette is optional.
            if (!sawData) return failed(why, "PNG without picture data");
            if (colour == 3 && !sawPalette) return failed(why, "PNG without its palette");
            return header;
        }
        // Steps over body and checksum. Chunk types not named above are skipped this way, after
        // the same bounds and checksum tests.
        at = body + length + 4;
    }
}

// The Huffman table's code lengths must leave room for every code: stb
// builds its lookup from them without looking.
bool huffmanCountsFit(const unsigned* counts) {
    // code counts the codes used up so far, doubled for each extra bit. Counts 0, 1, 5 give 0,
    // then 1 of 4, then 2 + 5 = 7 of 8, which fits; three codes of one bit give 3 of 2 and fail.
    // Stopping at the first excess also keeps code small enough not to overflow.
    unsigned code = 0;
    for (int bits = 1; bits <= 16; ++bits) {
        code += counts[bits - 1];
        if (code > (1u << bits)) return false;
        code <<= 1;
    }
    return true;
}

std::optional<ImageHeader> checkJpeg(const ByteReader& in, std::string* why) {
    ImageHeader header;
    bool frame = false, progressive = false, scanned = false;
    // ids and quantOf are filled by the frame segment and looked up by each scan. The bool arrays
    // record which table slots have been defined so far, so a scan can rely just on tables that
    // precede it.
    unsigned components = 0, ids[4] = {}, quantOf[4] = {};
    bool dcTable[4] = {}, acTable[4] = {}, quant[4] = {};
    // Skips the two-byte start marker that checkImage has matched; the third byte it matched is
    // the 0xFF of the first marker here.
    std::size_t at = 2;
    for (;;) {
        if (!in.has(at, 2) || in.u8(at) != 0xFF) return failed(why, "JPEG marker expected");
        while (in.has(at + 1, 1) && in.u8(at + 1) == 0xFF) ++at;  // fill bytes
        if (!in.has(at, 2)) return failed(why, "JPEG cut short");
        const unsigned marker = in.u8(at + 1);
        at += 2;
        // The end marker carries no length, so it is handled before one is read. It counts as an
        // end only after at least one scan.
        if (marker == 0xD9) {
            if (!scanned) return failed(why, "JPEG without a scan");
            return header;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            return failed(why, "JPEG marker out of place");
        if (!in.has(at, 2)) return failed(why, "JPEG cut short");
        const std::size_t length = in.u16(at);
        // The length includes its own two bytes, so anything under 2 is impossible. Past this test
        // the whole segment, up to end, may be read.
        if (length < 2 || !in.has(at, length)) return failed(why, "JPEG segment runs past the end");
        const std::size_t body = at + 2, end = at + length;
        if (marker == 0xC4) {
            // One segment may hold several tables. Each is a slot byte, 16 counts and then one
            // byte per code: counts adding up to 12 take 17 + 12 = 29 bytes.
            for (std::size_t p = body; p < end;) {
                if (p + 17 > end) return failed(why, "JPEG Huffman table cut short");
                const unsigned kind = in.u8(p) >> 4, slot = in.u8(p) & 15;
                if (kind > 1 || slot > 3) return failed(why, "JPEG Huffman table slot wrong");
                unsigned counts[16], total = 0;
                for (int i = 0; i < 16; ++i) total += counts[i] = in.u8(p + 1 + i);
                if (total > 256 || !huffmanCountsFit(counts))
                    return failed(why, "JPEG Huffman code lengths wrong");
                p += 17 + total;
                if (p > end) return failed(why, "JPEG Huffman table cut short");
                (kind == 0 ? dcTable : acTable)[slot] = true;
            }
        } else if (marker == 0xDB) {
            for (std::size_t p = body; p < end;) {
                const unsigned precision = in.u8(p) >> 4, slot = in.u8(p) & 15;
                if (precision > 1 || slot > 3) return failed(why, "JPEG quantisation table wrong");
                // 64 entries of one or two bytes follow the slot byte, so a table takes 65 or 129
                // bytes.
                p += 1 + (precision ? 128 : 64);
                if (p > end) return failed(why, "JPEG quantisation table cut short");
                quant[slot] = true;
            }
        } else if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                   marker != 0xCC) {
            if (marker != 0xC0 && marker != 0xC1 && marker != 0xC2)
                return failed(why, "JPEG coding not supported");
            if (frame) return failed(why, "JPEG has two frames");
            if (length < 8) return failed(why, "JPEG frame cut short");
            components = in.u8(body + 5);
            const unsigned w = in.u16(body + 3), h = in.u16(body + 1);
            if (in.u8(body) != 8 || !sizeAllowed(w, h))
                return failed(why, "JPEG size or precision out of range");
            // Holding components to 4 or fewer keeps the loop below inside ids and quantOf. The
            // length must match exactly: three components need 8 + 9 = 17.
            if ((components != 1 && components != 3 && components != 4) ||
                length != 8 + 3 * std::size_t{components})
                return failed(why, "JPEG component count wrong");
            for (unsigned c = 0; c < components; ++c) {
                const std::size_t p = body + 6 + 3 * std::size_t{c};
                const unsigned hs = in.u8(p + 1) >> 4, vs = in.u8(p + 1) & 15;
                ids[c] = in.u8(p);
                quantOf[c] = in.u8(p + 2);
                // A quantisation slot above 3 is refused here because the scan branch uses it as
                // an index into quant.
                if (hs < 1 || hs > 4 || vs < 1 || vs > 4 || quantOf[c] > 3)
                    return failed(why, "JPEG component sampling wrong");
            }
            header = ImageHeader{static_cast<int>(w), static_cast<int>(h)};
            progressive = marker == 0xC2;
            frame = true;
        } else if (marker == 0xDD) {
            if (length != 4) return failed(why, "JPEG restart interval wrong");
        } else if (marker == 0xDA) {
            if (!frame) return failed(why, "JPEG scan before its frame");
            const unsigned count = length >= 3 ? in.u8(body) : 0;
            // For three components the length is 6 + 6 = 12, which puts tail at body + 7 with its
            // three bytes ending exactly at end.
            if (count < 1 || count > components || length != 6 + 2 * std::size_t{count})
                return failed(why, "JPEG scan components wrong");
            const std::size_t tail = body + 1 + 2 * std::size_t{count};
            const unsigned ss = in.u8(tail), se = in.u8(tail + 1);
            const unsigned ah = in.u8(tail + 2) >> 4, al = in.u8(tail + 2) & 15;
            if (progressive) {
                // A progressive scan carries either the DC coefficient alone (ss and se both 0) or
                // a band of AC coefficients for a single component.
                if (ss > se || se > 63 || ah > 13 || al > 13 || (ss == 0 && se != 0) ||
                    (ss != 0 && count != 1))
                    return failed(why, "JPEG progressive scan wrong");
            } else if (ss != 0 || se != 63 || ah != 0 || al != 0) {
                return failed(why, "JPEG baseline scan wrong");
            }
            for (unsigned i = 0; i < count; ++i) {
                const std::size_t p = body + 1 + 2 * std::size_t{i};
                unsigned c = 0;
                while (c < components && ids[c] != in.u8(p)) ++c;
                if (c == components) return failed(why, "JPEG scan names no component");
                const unsigned dc = in.u8(p + 1) >> 4, ac = in.u8(p + 1) & 15;
                // Which tables must exist depends on the scan. A baseline scan needs both kinds; a
                // progressive one needs a DC table for the first DC pass, none when it refines DC
                // (ah above 0), and an AC table for any AC band.
                const bool needsDc = !progressive || (ss == 0 && ah == 0);
                const bool needsAc = !progressive || ss != 0;
                // The slot is compared with 3 before it indexes the table arrays, as four bits can
                // hold up to 15.
                if (!quant[quantOf[c]] || (needsDc && (dc > 3 || !dcTable[dc])) ||
                    (needsAc && (ac > 3 || !acTable[ac])))
                    return failed(why, "JPEG scan uses a table never given");
            }
            // The entropy-coded data runs to the next marker that is not a
            // stuffed byte or a restart.
            std::size_t p = end;
            // Stops with p on the 0xFF of the next real marker. For FF FF D9 the first byte is
            // passed as fill and the second ends the search.
            for (;;) {
                if (!in.has(p, 2)) return failed(why, "JPEG cut short in a scan");
                if (in.u8(p) == 0xFF) {
                    const unsigned next = in.u8(p + 1);
                    if (next != 0x00 && next != 0xFF && !(next >= 0xD0 && next <= 0xD7)) break;
                }
                ++p;
            }
            scanned = true;
            // Resumes at the marker found; falling through to at = end would land in the coded
            // data.
            at = p;
            continue;
        } else if (marker == 0xDC || marker == 0xDE || marker == 0xDF) {
            return failed(why, "JPEG marker not supported");
        }
        at = end;
    }
}

}  // namespace

std::optional<ImageHeader> checkImage(const unsigned char* data, std::size_t size, std::string* why,
                                      bool checksums) {
    static const unsigned char PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const ByteReader in{data, size};
    // stb_image takes the length as an int, and decodeImage's cast depends on this limit.
    if (size > static_cast<std::size_t>(INT_MAX)) return failed(why, "file too large");
    if (in.has(0, 8) && std::memcmp(data, PNG_SIGNATURE, 8) == 0)
        return checkPng(in, why, checksums);
    if (in.has(0, 3) && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return checkJpeg(in, why);
    return failed(why, "neither PNG nor JPEG");
}

std::optional<DecodedImage> decodeImage(const unsigned char* data, std::size_t size,
                                        std::string* why, bool checksums) {
    const std::optional<ImageHeader> header = checkImage(data, size, why, checksums);
    if (!header) return std::nullopt;
    int w = 0, h = 0, channels = 0;
    // The final 4 asks for RGBA whatever the file holds; channels receives the file's own count
    // and is not used.
    unsigned char* pixels =
        stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 4);
    if (pixels == nullptr) {
        if (why != nullptr) *why = stbi_failure_reason();
        return std::nullopt;
    }
    std::optional<DecodedImage> image;
    // A decoded size that disagrees with the checked header gives no image. Otherwise the pixels
    // are copied, so stb's buffer can be freed below in both cases.
    if (w == header->width && h == header->height) {
        image.emplace();
        image->width = w;
        image->height = h;
        image->rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
    } else if (why != nullptr) {
        *why = "decoded size differs from the header";
    }
    stbi_image_free(pixels);
    return image;
}

}  // namespace tg
