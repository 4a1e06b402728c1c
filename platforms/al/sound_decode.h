#pragma once

// Ogg Vorbis sounds, checked before stb_vorbis reads them. stb_vorbis trusts
// the page and packet sizes it finds, so a damaged or cut-off file makes it
// read outside the buffer or compute with nonsense. Every page is checked
// first: its capture pattern, its segment table and body inside the file,
// its checksum, one stream from its first page to its last; and the Vorbis
// identification header. Plain C++ on stb: no sound device needed.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct stb_vorbis;

namespace tg {

struct OggInfo {
    int channels = 0;
    long sampleRate = 0;  // samples a second
};

// The stream's format when every page holds together; otherwise none, with
// the reason in *why. Checksums can be left out for the fuzzers.
std::optional<OggInfo> checkOgg(const unsigned char* data, std::size_t size, std::string* why,
                                bool checksums = true);

struct DecodedSound {
    int channels = 0;
    int sampleRate = 0;
    std::vector<short> samples;  // interleaved
};

// Checks, then decodes the whole sound; none (with *why) when damaged.
std::optional<DecodedSound> decodeSound(const unsigned char* data, std::size_t size,
                                        std::string* why, bool checksums = true);

// A decoder over checked bytes (which must outlive it). stb_vorbis takes all
// its memory from the stream's own arena, so a file it gives up on half way
// through its headers leaks nothing and no file can ask for more than that.
class SoundStream {
public:
    // Checks, then opens; null (with *why) when damaged.
    static std::unique_ptr<SoundStream> open(const unsigned char* data, std::size_t size,
                                             std::string* why, bool checksums = true);
    ~SoundStream();
    SoundStream(const SoundStream&) = delete;
    SoundStream& operator=(const SoundStream&) = delete;

    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    // Up to `frames` frames of interleaved samples; 0 at the end.
    int read(short* out, int frames);
    bool rewind();

private:
    SoundStream() = default;
    std::vector<char> arena_;
    std::vector<float> float_;
    stb_vorbis* decoder_ = nullptr;
    int channels_ = 0, sampleRate_ = 0;
};

}  // namespace tg
