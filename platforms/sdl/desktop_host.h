#pragma once

namespace tg {

// The desktop game: a window, the frame loop, sound, input and storage.
// Returns the process exit status.
int runDesktop(int argc, char** argv);

}  // namespace tg
