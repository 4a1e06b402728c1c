/*
 * Random values, digests and keyed digests are made as raw bytes and leave as lower-case hex,
 * except the seed, which leaves as a number. When the kernel's random source fails, the caller
 * gets an empty optional and must check for it before using the value.
 */
#include "crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <vector>

namespace tg::server {

namespace {

// Each byte becomes two digits, high half first: 0xAF gives "af", so a 32-byte digest gives 64
// characters.
std::string hex(const unsigned char* data, std::size_t size) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

bool fillRandom(unsigned char* data, std::size_t size) {
    std::size_t done = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on from what is already filled.
    while (done < size) {
        const ssize_t n = getrandom(data + done, size - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::optional<std::string> randomHex(std::size_t bytes) {
    std::vector<unsigned char> data(bytes);
    if (!fillRandom(data.data(), data.size())) return std::nullopt;
    return hex(data.data(), data.size());
}

std::optional<std::uint32_t> randomSeed() {
    unsigned char data[4];
    if (!fillRandom(data, sizeof data)) return std::nullopt;
    // First byte highest: 0, 0, 1, 2 gives 258. The casts keep the shift by 24 out of signed int.
    return static_cast<std::uint32_t>(data[0]) << 24 | static_cast<std::uint32_t>(data[1]) << 16 |
           static_cast<std::uint32_t>(data[2]) << 8 | static_cast<std::uint32_t>(data[3]);
}

std::string sha256Hex(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr);
    return hex(digest, size);
}

std::string hmacSha256Hex(std::string_view key, std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest, &size);
    return hex(digest, size);
}

bool constantTimeEqual(std::string_view a, std::string_view b) {
    // CRYPTO_memcmp takes one length for both sides, so unequal lengths are settled first.
    if (a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace tg::server
