#pragma once

// The stages of a pull. Hosts and tools switch on these; the names are for
// what leaves the game as text (script lines, the browser's state hook).

namespace tg {

// None: no pull set up (before the first update of a visit, or after
// leaving). Racing and Replay are the running pull: the recording is made
// while racing and shown in the replay.
enum class PullState { None, Prerace, Counting, Racing, Replay, Postrace };

// "none", "prerace", "counting", "racing", "replay" or "postrace".
const char* pullStateName(PullState state);

// From the green light until the result board.
inline bool pullStarted(PullState state) {
    return state == PullState::Racing || state == PullState::Replay;
}

}  // namespace tg
