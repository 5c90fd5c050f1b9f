#pragma once
#include "app/AppOptions.h"

// The desktop entry's id (org.rollguard.Rollguard.desktop), also the window's class and app id,
// so a desktop shell ties the window to the entry's icon.
inline constexpr char kDesktopId[] = "org.rollguard.Rollguard";

// Runs the game in a window (the script and screenshot options apply there too); returns the
// exit status.
int RunWindowed(const AppOptions& options);
