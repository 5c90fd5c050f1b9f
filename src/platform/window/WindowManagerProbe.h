#pragma once
// Full screen on X11 is the window manager's job; on a bare X server nobody does it.
struct SDL_Window;

namespace rg {

// False only for a window on an X server where no window manager announces itself (the
// _NET_SUPPORTING_WM_CHECK property of the root window); true elsewhere, or when it cannot tell.
bool HasWindowManager(SDL_Window* window);

}  // namespace rg
