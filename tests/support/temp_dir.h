#pragma once

#include "headless/scratch_directory.h"

namespace tg {

// A fresh directory for one test, removed with everything in it afterwards.
class TempDir : public ScratchDirectory {
public:
    TempDir() : ScratchDirectory("tg-test-") {}
};

}  // namespace tg
