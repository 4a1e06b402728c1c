#include "headless/script_runner.h"

#include <cstdio>

namespace tg {

int runHeadless(int /*argc*/, char** /*argv*/) {
    std::fprintf(stderr, "tillgrove: the scripted runner is not built yet\n");
    return 2;
}

}  // namespace tg
