#pragma once

// Prefixes and pieces of strings: the host's award message and the gear
// sliders' names are read with them.

#include <string>
#include <vector>

namespace tg {

// True when str begins with start (always for an empty start).
bool starts(const std::string& str, const std::string& start);

// Pieces between separators; an empty first piece (a separator at the very
// start) is dropped, a trailing separator adds nothing, empty pieces between
// adjacent separators remain. An empty separator gives the whole string.
std::vector<std::string> split(const std::string& str, const std::string& pat);

}  // namespace tg
