#pragma once

// The rules for a player's display name and for where registrations come
// from: a name is taken in Unicode NFKC with its blanks trimmed, checked
// against the name rule, and kept unique by a key that ignores case; a few
// words that would pass for the game's own staff are refused. Registrations
// are counted per address and per address block.

#include <string>

namespace tg::server {

struct NameCheck {
    std::string name;   // the name as it is kept and shown
    std::string key;    // what two names must not share (lower case)
    std::string error;  // why the name cannot be used; "" when it can
};

NameCheck checkName(const std::string& raw);

// The block an address belongs to for the registration limit: its /24 for
// IPv4 (an IPv4-mapped IPv6 address counts as IPv4), its /64 for IPv6, the
// address itself for anything else.
std::string addressBlock(const std::string& address);

}  // namespace tg::server
