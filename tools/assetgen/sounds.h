#pragma once

#include <string>

#include "audio.h"

namespace assetgen {

// The samples of one sound of the pack, by its asset path.
Samples synthesiseSound(const std::string& name);

}  // namespace assetgen
