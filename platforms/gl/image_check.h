#pragma once

// PNG and JPEG pictures, checked before stb_image decodes them. stb_image
// follows the file's own counts and tables, so a damaged header or a cut-off
// file makes it read outside the buffer. The structure is walked first (PNG
// chunks with their checksums, JPEG segments and Huffman and quantisation
// tables), sizes are held to sane limits, and only then does stb decode.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tg {

inline constexpr int MAX_IMAGE_SIDE = 8192;              // pixels
inline constexpr long MAX_IMAGE_PIXELS = 4096L * 4096L;  // 64 MiB as RGBA

struct ImageHeader {
    int width = 0, height = 0;
};

// The picture's size when its structure holds together; otherwise none, with
// the reason in *why. Checksums can be left out for the fuzzers, which would
// otherwise never get past them.
std::optional<ImageHeader> checkImage(const unsigned char* data, std::size_t size, std::string* why,
                                      bool checksums = true);

struct DecodedImage {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;  // width * height * 4, top row first
};

// Checks, then decodes to RGBA; none (with *why) for anything damaged.
std::optional<DecodedImage> decodeImage(const unsigned char* data, std::size_t size,
                                        std::string* why, bool checksums = true);

}  // namespace tg
