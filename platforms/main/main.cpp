// The `tillgrove` program: the desktop game, or with --headless (or
// --catalogue) the same game on the recording platform for tests and tools.

#include <cstdio>
#include <cstring>

#include "headless/script_runner.h"
#ifdef TG_WITH_DESKTOP
#include "sdl/desktop_host.h"
#endif

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0 || std::strcmp(argv[i], "--catalogue") == 0)
            return tg::runHeadless(argc, argv);
    }
#ifdef TG_WITH_DESKTOP
    return tg::runDesktop(argc, argv);
#else
    std::fprintf(stderr, "tillgrove: built without the desktop host; run with --headless\n");
    return 2;
#endif
}
