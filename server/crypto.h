#pragma once

// The few cryptographic pieces the server needs, from OpenSSL's libcrypto and
// the kernel's random source.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tg::server {

// `bytes` random bytes from getrandom, as lower-case hex; none if the kernel
// cannot give them.
std::optional<std::string> randomHex(std::size_t bytes);
std::optional<std::uint32_t> randomSeed();

std::string sha256Hex(std::string_view data);
std::string hmacSha256Hex(std::string_view key, std::string_view data);
// Equal texts, in time that does not depend on where they differ.
bool constantTimeEqual(std::string_view a, std::string_view b);

}  // namespace tg::server
