#pragma once
// A replay played in the game's window with its playback controls (see ReplayOverlay): from
// `rollguard --replay FILE`, and from the game-over screen for the game just ended.
#include <string>

#include "app/AppOptions.h"
#include "replay/Replay.h"

namespace rg {
class Window;
class FrameRenderer;
}  // namespace rg

enum class WatchEnd { Left, Quit, Failed };

// Plays `replay` until the viewer leaves (Escape or the leave control), or the window closes.
// With a screenshot file in the options, the picture is taken paused halfway through instead.
WatchEnd WatchInWindow(rg::Window& window, rg::FrameRenderer& renderer, const AppOptions& options,
                       rg::replay::Replay replay, std::string& error);
