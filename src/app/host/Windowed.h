#pragma once
#include "app/AppOptions.h"

// Runs the game in a window (the script and screenshot options apply there too); returns the
// exit status.
int RunWindowed(const AppOptions& options);
