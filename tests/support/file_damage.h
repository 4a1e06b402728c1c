#pragma once

// Reproducible damage to copies of asset files, of the kinds a failing disk,
// a cut-off download or a careless edit leave: cuts, flipped bytes, zeroed
// and overwritten blocks, a scrambled header. Optionally the damaged file's
// checksums (PNG chunks, Ogg pages) are made right again, so a test reaches
// the decoder behind the checksum and not only the checksum itself.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace tg::damage {

using Bytes = std::vector<unsigned char>;

struct Kind {
    const char* name;
    bool cuts;  // the file is shorter than it was
};

inline const Kind KINDS[] = {
    {"empty", true},
    {"cut at 1/2", true},
    {"cut at 7/8", true},
    {"last 64 bytes cut", true},
    {"8 bytes flipped", false},
    {"256 bytes zeroed", false},
    {"512 bytes random", false},
    {"header scrambled", false},
};

// Damage number `kind` (an index into KINDS), with positions drawn from seed.
inline Bytes apply(const Bytes& file, std::size_t kind, std::uint32_t seed) {
    Bytes out = file;
    std::mt19937 random(seed);
    auto at = [&](std::size_t span) {
        return out.size() > span
                   ? std::uniform_int_distribution<std::size_t>(0, out.size() - span - 1)(random)
                   : 0;
    };
    switch (kind) {
        case 0:
            out.clear();
            break;
        case 1:
            out.resize(out.size() / 2);
            break;
        case 2:
            out.resize(out.size() / 8 * 7);
            break;
        case 3:
            out.resize(out.size() > 64 ? out.size() - 64 : 0);
            break;
        case 4:
            for (int i = 0; i < 8 && !out.empty(); ++i)
                out[at(0)] ^= static_cast<unsigned char>(1u << (random() % 8));
            break;
        case 5: {
            const std::size_t from = at(256);
            std::fill(out.begin() + from, out.begin() + std::min(out.size(), from + 256), 0);
            break;
        }
        case 6: {
            const std::size_t from = at(512);
            for (std::size_t i = from; i < std::min(out.size(), from + 512); ++i)
                out[i] = static_cast<unsigned char>(random());
            break;
        }
        case 7:
            for (std::size_t i = 4; i < std::min<std::size_t>(out.size(), 48); ++i)
                if (random() % 3 == 0) out[i] = static_cast<unsigned char>(random());
            break;
    }
    return out;
}

inline std::uint32_t be32(const Bytes& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// Rewrites every whole PNG chunk's CRC to match its (damaged) contents.
inline void fixPngChecksums(Bytes& b) {
    for (std::size_t at = 8; at + 12 <= b.size();) {
        const std::uint64_t length = be32(b, at);
        if (at + 12 + length > b.size()) break;
        std::uint32_t c = 0xFFFFFFFFu;
        for (std::size_t i = at + 4; i < at + 8 + length; ++i) {
            c ^= b[i];
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        c ^= 0xFFFFFFFFu;
        const std::size_t crc = at + 8 + length;
        for (int i = 0; i < 4; ++i) b[crc + i] = static_cast<unsigned char>(c >> (24 - 8 * i));
        at = crc + 4;
    }
}

// Rewrites every whole Ogg page's checksum to match its (damaged) contents.
inline void fixOggChecksums(Bytes& b) {
    for (std::size_t at = 0; at + 27 <= b.size();) {
        if (!std::equal(b.begin() + at, b.begin() + at + 4, "OggS")) break;
        const std::size_t segments = b[at + 26];
        if (at + 27 + segments > b.size()) break;
        std::size_t length = 27 + segments;
        for (std::size_t i = 0; i < segments; ++i) length += b[at + 27 + i];
        if (at + length > b.size()) break;
        for (int i = 22; i < 26; ++i) b[at + i] = 0;
        std::uint32_t c = 0;
        for (std::size_t i = at; i < at + length; ++i) {
            c ^= std::uint32_t{b[i]} << 24;
            for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
        }
        for (int i = 0; i < 4; ++i) b[at + 22 + i] = static_cast<unsigned char>(c >> (8 * i));
        at += length;
    }
}

inline Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The pack's files whose names end in one of the extensions, sorted.
inline std::vector<std::filesystem::path> packFiles(const std::filesystem::path& pack,
                                                    const std::vector<std::string>& extensions) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(pack, error);
         !error && it != std::filesystem::recursive_directory_iterator(); ++it)
        if (it->is_regular_file() && std::find(extensions.begin(), extensions.end(),
                                               it->path().extension().string()) != extensions.end())
            files.push_back(it->path());
    std::sort(files.begin(), files.end());
    return files;
}

// One randomly damaged pack: a quarter of the pack's files, each damaged one
// of the KINDS of ways, all chosen by the seed. Whole files, by path.
struct DamagedFile {
    std::filesystem::path path;
    std::size_t kind;
    Bytes bytes;
};
inline std::vector<DamagedFile> randomPack(const std::filesystem::path& pack, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<DamagedFile> out;
    for (const auto& f : packFiles(pack, {".png", ".jpg", ".ogg", ".ttf", ".obj", ".bai"})) {
        if (random() % 4 != 0) continue;
        const std::size_t kind = random() % std::size(KINDS);
        out.push_back({f, kind, apply(readFile(f), kind, static_cast<std::uint32_t>(random()))});
    }
    return out;
}

}  // namespace tg::damage
