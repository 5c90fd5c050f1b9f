/*
 * Asks the X server whether a window manager has left its mark on the root window, through Xlib
 * functions looked up at run time, so this code needs no link to Xlib. Each obstacle on the way,
 * such as another video driver or a symbol that is not found, counts as managed.
 */
#include "platform/window/WindowManagerProbe.h"

#include <SDL.h>
#include <SDL_syswm.h>  // with Xlib's declarations (its macros stay in this file)

namespace rg {

// Xlib is SDL's: its calls are looked up in the library SDL's X11 driver has loaded.
bool HasWindowManager(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11) && !defined(__EMSCRIPTEN__)
    SDL_SysWMinfo info;
    // SDL compares this version with its own before it fills the struct, so it has to be set
    // first.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    void* xlib = SDL_LoadObject("libX11.so.6");
    if (!xlib) return true;
    auto internAtom = reinterpret_cast<decltype(&XInternAtom)>(SDL_LoadFunction(xlib, "XInternAtom"));
    auto rootWindow = reinterpret_cast<decltype(&XDefaultRootWindow)>(SDL_LoadFunction(xlib, "XDefaultRootWindow"));
    auto getProperty = reinterpret_cast<decltype(&XGetWindowProperty)>(SDL_LoadFunction(xlib, "XGetWindowProperty"));
    auto xfree = reinterpret_cast<decltype(&XFree)>(SDL_LoadFunction(xlib, "XFree"));
    bool managed = true;
    if (internAtom && rootWindow && getProperty && xfree) {
        Display* display = info.info.x11.display;
        // With True the atom is only looked up, not created: None means that no client has ever
        // named it.
        const Atom check = internAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        managed = check != None &&
                  getProperty(display, rootWindow(display), check, 0, 1, False, AnyPropertyType, &type, &format, &count,
                              &after, &data) == Success &&
                  type != None && count == 1;
        // Xlib allocates the property data, so it goes back through XFree, before the library
        // handle is released.
        if (data) xfree(data);
    }
    SDL_UnloadObject(xlib);
    return managed;
#else
    (void)window;
    return true;
#endif
}

}  // namespace rg
