#pragma once

// A submission's text read back in a test, which fails where it does not read.

#include <gtest/gtest.h>

#include <string>

#include "contract/submission.h"

namespace tg {

inline PullSubmission decodedSubmission(const std::string& json) {
    PullSubmission s;
    std::string error;
    EXPECT_TRUE(decodeSubmission(json, s, error)) << error;
    return s;
}

}  // namespace tg
