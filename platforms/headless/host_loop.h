#pragma once

// The host's side of the frame loop on the headless platform, shared by the
// scripted runner, tests, benchmarks, the soak and the fuzzers, so they all
// drive the game the way a host does.

#include <functional>

#include "headless/headless_platform.h"
#include "shell/boot.h"
#include "shell/game.h"

namespace tg {

// For startGame's beforeInit: every mode switch is recorded as "mode N".
std::function<void(Game&)> noteModes(HeadlessPlatform& platform);

// The keyboard's and pad's focus moves and presses waiting for the next
// update: a press is pointer 0 down on the focused button, let go before the
// update after.
void applyGameInput(HeadlessPlatform& platform, Game& game);
// One frame of dt seconds: the waiting input, update, render, and the clock moves on by dt.
void runFrame(HeadlessPlatform& platform, Game& game, double dt);

// Answers what the game asked for since the last call: a reset request
// resets the game before the next frame. False once it has asked to quit.
bool answerRequests(HeadlessPlatform& platform, Game& game);

// runFrame, then answerRequests.
bool runHostFrame(HeadlessPlatform& platform, Game& game, double dt);

}  // namespace tg
