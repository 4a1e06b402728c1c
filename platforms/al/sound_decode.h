#pragma once

// Ogg Vorbis sounds, checked before stb_vorbis reads them. stb_vorbis trusts
// the page and packet sizes it finds, so a damaged or cut-off file makes it
// read outside the buffer or compute with nonsense. Every page is checked
// first: its capture pattern, its segment table and body inside the file,
// its checksum, one stream from its first page to its last; and the Vorbis
// identification header. Plain C++ on stb: no sound device needed.

#include <cstddef>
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

// Checks, then opens a stream over the bytes (which must outlive it); null
// (with *why) when damaged. Close with stb_vorbis_close.
stb_vorbis* openSoundStream(const unsigned char* data, std::size_t size, std::string* why);

}  // namespace tg
