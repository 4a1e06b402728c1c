#pragma once

namespace tg {

// `tillgrove --headless --script FILE ...` and `tillgrove --catalogue`: runs
// the real game on the headless platform and prints one line per event.
// Returns the process exit status.
int runHeadless(int argc, char** argv);

}  // namespace tg
