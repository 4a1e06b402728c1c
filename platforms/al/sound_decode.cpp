/*
 * Vets an Ogg Vorbis file held in memory and then decodes it to interleaved 16-bit samples.
 * checkOgg walks the pages and the first two header packets without stb_vorbis, and
 * SoundStream::open hands the bytes to the decoder only after that walk succeeds. A SoundStream
 * then yields frames on demand through read() and can start over with rewind(). decodeSound drives
 * such a stream to its end and gathers the result in one vector. Failures travel back as an empty
 * result, with the reason in the caller's string when one was given.
 */
#include "al/sound_decode.h"

#include <climits>
#include <cstdint>
#include <cstring>

#define STB_VORBIS_HEADER_ONLY
#include "stb_vorbis.h"

namespace tg {

namespace {

inline constexpr std::size_t PAGE_HEADER = 27;
inline constexpr std::size_t IDENTIFICATION_SIZE = 30;
inline constexpr long MAX_SAMPLE_RATE = 192000;
// Room for the decoder of a stereo 48 kHz stream with the largest blocks.
inline constexpr std::size_t DECODER_ARENA_BYTES = 2 << 20;
// Effects are decoded whole: ten minutes of stereo 48 kHz is plainly not one.
inline constexpr std::size_t MAX_EFFECT_SAMPLES = 600 * 48000 * 2;

// Assembles the bytes by hand, so neither the machine's byte order nor the alignment of p matters.
// The casts come before the shifts because a byte promoted to int would overflow at << 24.
std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Ogg's checksum: CRC-32 with polynomial 0x04C11DB7, not reflected, over the
// page with its checksum field read as zero.
std::uint32_t pageChecksum(const unsigned char* page, std::size_t n) {
    // Built once, on the first call. Entry 1 shows the rule: 1 << 24 is shifted seven times to
    // reach the top bit, and the eighth step shifts that out and leaves 0x04C11DB7.
    static const auto table = [] {
        struct T {
            std::uint32_t v[256];
        } t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i << 24;
            for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
            t.v[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Bytes 22 to 25 hold the stored checksum itself, which checkOgg compares with this
        // result, so they count as zero here.
        const unsigned char b = (i >= 22 && i < 26) ? 0 : page[i];
        c = (c << 8) ^ table.v[((c >> 24) ^ b) & 0xFF];
    }
    return c;
}

std::optional<OggInfo> failed(std::string* why, const std::string& reason) {
    if (why != nullptr) *why = reason;
    return std::nullopt;
}

// The comment header: stb_vorbis sizes its comment list and each comment by
// the counts in it, unchecked, so every count must fit in the packet.
bool commentsFit(const std::vector<unsigned char>& packet) {
    // Skips the packet type byte and the six letters of "vorbis". From here on at never exceeds
    // packet.size(), which keeps the unsigned subtractions below from wrapping round.
    std::size_t at = 7;
    if (packet.size() < at + 4 || packet[0] != 3 || std::memcmp(&packet[1], "vorbis", 6) != 0)
        return false;
    auto field = [&](std::size_t& out) {
        if (packet.size() - at < 4) return false;
        out = le32(&packet[at]);
        at += 4;
        return true;
    };
    std::size_t vendor = 0, comments = 0;
    if (!field(vendor) || packet.size() - at < vendor) return false;
    at += vendor;
    // Each comment needs at least its own four-byte length, so 40 bytes left can hold at most 10
    // comments and a count of 11 is refused before the loop starts.
    if (!field(comments) || comments > (packet.size() - at) / 4) return false;
    for (std::size_t i = 0; i < comments; ++i) {
        std::size_t length = 0;
        if (!field(length) || packet.size() - at < length) return false;
        at += length;
    }
    return at < packet.size() && (packet[at] & 1) != 0;  // the framing bit
}

}  // namespace

// Each round checks one page, and at stays no greater than size, so size - at is the number of
// bytes left. The fixed header must fit before its fields are read, the segment table before it is
// summed, and the body before it is hashed or parsed. The only successful way out is a page
// flagged as last that ends exactly at size.
std::optional<OggInfo> checkOgg(const unsigned char* data, std::size_t size, std::string* why,
                                bool checksums) {
    // The decoder takes the length as an int, and SoundStream::open casts to it relying on this
    // limit.
    if (size > static_cast<std::size_t>(INT_MAX)) return failed(why, "file too large");
    OggInfo info;
    std::uint32_t serial = 0;
    std::vector<unsigned char> comments;
    bool commentsWhole = false;
    for (std::size_t at = 0, page = 0;; ++page) {
        if (size - at < PAGE_HEADER) return failed(why, "Ogg page cut short");
        const unsigned char* p = data + at;
        if (std::memcmp(p, "OggS", 4) != 0 || p[4] != 0)
            return failed(why, "Ogg page capture pattern missing");
        const unsigned flags = p[5];
        if (flags > 7) return failed(why, "Ogg page flags wrong");
        const std::size_t segments = p[26];
        if (size - at - PAGE_HEADER < segments) return failed(why, "Ogg segment table cut short");
        std::size_t body = 0;
        // The table gives the body's length as a sum of bytes: entries 255, 255 and 90 make 600.
        // With at most 255 entries the sum cannot overflow.
        for (std::size_t i = 0; i < segments; ++i) body += p[PAGE_HEADER + i];
        const std::size_t length = PAGE_HEADER + segments + body;
        if (size - at < length) return failed(why, "Ogg page runs past the end");
        if (checksums && pageChecksum(p, length) != le32(p + 22))
            return failed(why, "Ogg page checksum wrong");
        if (page == 0) {
            // The first page starts the stream and holds the identification
            // header alone.
            serial = le32(p + 14);
            const unsigned char* id = p + PAGE_HEADER + segments;
            if (flags != 2 || segments != 1 || p[PAGE_HEADER] != IDENTIFICATION_SIZE)
                return failed(why, "Ogg stream does not start with its header");
            if (id[0] != 1 || std::memcmp(id + 1, "vorbis", 6) != 0 || le32(id + 7) != 0)
                return failed(why, "not a Vorbis stream");
            info.channels = id[11];
            info.sampleRate = static_cast<long>(le32(id + 12));
            // The two block sizes are stored as powers of two in one byte. 0xB8 gives small = 8
            // and large = 11, or 256 and 2048 samples; the accepted range is 6 to 13, or 64 to
            // 8192.
            const unsigned small = id[28] & 15, large = id[28] >> 4;
            if (info.channels < 1 || info.channels > 2 || info.sampleRate < 1 ||
                info.sampleRate > MAX_SAMPLE_RATE || small < 6 || large > 13 || small > large ||
                (id[29] & 1) == 0)
                return failed(why, "Vorbis header out of range");
        } else if (le32(p + 14) != serial || (flags & 2)) {
            return failed(why, "Ogg file holds more than one stream");
        } else if (!commentsWhole) {
            // The second packet, the comment header, starts on the second page.
            const unsigned char* body = p + PAGE_HEADER + segments;
            // A packet runs on while its segments are 255 bytes long and ends at the first shorter
            // one, so one of exactly 510 bytes is stored as 255, 255, 0. If the page ends first,
            // comments keeps what it has and the next page continues it. Later segments on the
            // page belong to other packets and are not gathered.
            for (std::size_t i = 0; i < segments && !commentsWhole; ++i) {
                comments.insert(comments.end(), body, body + p[PAGE_HEADER + i]);
                body += p[PAGE_HEADER + i];
                commentsWhole = p[PAGE_HEADER + i] < 255;
            }
            if (commentsWhole && !commentsFit(comments))
                return failed(why, "Vorbis comment header damaged");
        }
        at += length;
        if (flags & 4) {
            if (at != size) return failed(why, "Ogg data after the end of the stream");
            if (!commentsWhole) return failed(why, "Vorbis comment header missing");
            return info;
        }
        if (at == size) return failed(why, "Ogg stream ends without its last page");
    }
}

std::unique_ptr<SoundStream> SoundStream::open(const unsigned char* data, std::size_t size,
                                               std::string* why, bool checksums) {
    if (!checkOgg(data, size, why, checksums)) return nullptr;
    std::unique_ptr<SoundStream> stream(new SoundStream);
    stream->arena_.resize(DECODER_ARENA_BYTES);
    // The decoder works inside this buffer, so arena_ must not be resized while decoder_ is in
    // use.
    stb_vorbis_alloc arena{stream->arena_.data(), static_cast<int>(stream->arena_.size())};
    int error = 0;
    stream->decoder_ = stb_vorbis_open_memory(data, static_cast<int>(size), &error, &arena);
    if (stream->decoder_ == nullptr) {
        if (why != nullptr) *why = "Vorbis headers do not decode";
        return nullptr;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(stream->decoder_);
    stream->channels_ = info.channels;
    stream->sampleRate_ = static_cast<int>(info.sample_rate);
    return stream;
}

SoundStream::~SoundStream() {
    // The destructor body runs before the members are destroyed, so arena_ still exists while the
    // decoder closes. decoder_ is null when open() gave up on the headers.
    if (decoder_ != nullptr) stb_vorbis_close(decoder_);
}

// The caller's buffer needs room for frames * channels_ shorts. The result counts frames, not
// single samples.
int SoundStream::read(short* out, int frames) {
    // Decoded as floats and converted here: stb's own conversion overflows
    // on the wild values a damaged packet decodes to.
    float_.resize(static_cast<std::size_t>(frames) * channels_);
    const int got = stb_vorbis_get_samples_float_interleaved(decoder_, channels_, float_.data(),
                                                             frames * channels_);
    for (std::size_t i = 0; i < static_cast<std::size_t>(got) * channels_; ++i) {
        const float v = float_[i] * 32768.0f;
        // Only NaN differs from itself, and it becomes silence. The limits are tested before the
        // cast, as casting an out-of-range float is undefined: 0.5 becomes 16384, while 1.0 scales
        // to 32768 and is held at 32767.
        out[i] = !(v == v)        ? 0
                 : v >= 32767.0f  ? 32767
                 : v <= -32768.0f ? -32768
                                  : static_cast<short>(v);
    }
    return got;
}

bool SoundStream::rewind() {
    return stb_vorbis_seek_start(decoder_) != 0;
}

std::optional<DecodedSound> decodeSound(const unsigned char* data, std::size_t size,
                                        std::string* why, bool checksums) {
    const std::unique_ptr<SoundStream> stream = SoundStream::open(data, size, why, checksums);
    if (!stream) return std::nullopt;
    DecodedSound sound;
    sound.channels = stream->channels();
    sound.sampleRate = stream->sampleRate();
    std::vector<short> chunk(static_cast<std::size_t>(4096 * sound.channels));
    for (;;) {
        const int got = stream->read(chunk.data(), 4096);
        if (got <= 0) break;
        const std::size_t n = static_cast<std::size_t>(got) * sound.channels;
        // Tested before the chunk is appended, so the vector never grows past the limit.
        if (sound.samples.size() + n > MAX_EFFECT_SAMPLES) {
            if (why != nullptr) *why = "sound too long for an effect";
            return std::nullopt;
        }
        sound.samples.insert(sound.samples.end(), chunk.begin(), chunk.begin() + n);
    }
    // Sound headers with no audio behind them count as a failure, so a successful result has at
    // least one frame.
    if (sound.samples.empty()) {
        if (why != nullptr) *why = "Vorbis data does not decode";
        return std::nullopt;
    }
    return sound;
}

}  // namespace tg
