#pragma once
#include "app/AppOptions.h"

// Runs the game with no window, sound or GPU, driven by the script; returns the exit status.
int RunHeadless(const AppOptions& options);
