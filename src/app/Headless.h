#pragma once
#include "app/AppOptions.h"

// Runs the game with no window, sound or GPU, driven by the script; returns the exit status.
int RunHeadless(const AppOptions& options);
// Runs the game in a window (the script and screenshot options apply there too).
int RunWindowed(const AppOptions& options);
