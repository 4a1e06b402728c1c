#pragma once

// Big-endian reads from a file held in memory, for the checks that run before
// stb sees a file: `has` first, then the reads it allows.

#include <cstddef>
#include <cstdint>

namespace tg {

struct ByteReader {
    const unsigned char* data;
    std::size_t size;
    bool has(std::size_t at, std::size_t n) const { return at <= size && n <= size - at; }
    unsigned u8(std::size_t at) const { return data[at]; }
    unsigned u16(std::size_t at) const { return (data[at] << 8) | data[at + 1]; }
    int s16(std::size_t at) const { return static_cast<std::int16_t>(u16(at)); }
    std::uint32_t u32(std::size_t at) const {
        return (static_cast<std::uint32_t>(u16(at)) << 16) | u16(at + 2);
    }
};

}  // namespace tg
