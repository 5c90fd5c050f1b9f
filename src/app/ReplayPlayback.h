#pragma once
// Plays a replay file headless: the game is built as it was at the recorded scene load, every
// recorded frame runs with its frame time and input, and one dump is printed when it ends.
// With a seed to verify, a replay that was not played with that seed, that used a test aid, or
// that a different build recorded is refused with its reason.
#include "app/AppOptions.h"

int RunHeadlessReplay(const AppOptions& options);
