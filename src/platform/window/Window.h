#pragma once
// The game's window over SDL2 with an OpenGL 3.3 core context. The 9:16 picture is letterboxed
// inside the drawable surface (high-DPI aware); mouse and touch are one pointer mapped into the
// 1080 x 1920 reference space (origin bottom-left) and fed to rg::Input with the back key
// (Escape, and Backspace when no field takes typing), typed text and Backspace, and the navigation keys: Tab, the
// arrows, Return and Space, and game controllers' A, B, Start, d-pad and left stick. F11 toggles full screen (with or
// without a window manager). With no display the window opens on SDL's offscreen driver (EGL on Mesa's software
// renderer), which needs no X server.
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "platform/window/Letterbox.h"
#include "platform/window/WindowSize.h"

namespace rg {

struct WindowOptions {
    int width = 540, height = 960;  // window size in screen points
    bool fitToDisplay = false;      // shrink to fit the display's usable area, keeping 9:16
    bool fullscreen = false;
    std::string title = "Rollguard";
    bool vsync = true;
    bool resizable = true;
    std::string iconFile;  // a PNG for the window's icon; "" = none
    std::string appId;     // the window's class (X11) and app id (Wayland); "" = the program's name
};

class Window {
public:
    // Null, with a message, when no window and GL context could be made on any driver.
    static std::unique_ptr<Window> Open(const WindowOptions& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Handles the pending events. Quit always reaches Application::Quit; pointer, keys, text and
    // focus loss reach the game only when `feedInput` is set (a script drives the game otherwise).
    void PollEvents(bool feedInput);
    void SwapBuffers();
    void MakeCurrent();  // this window's GL context becomes the current one
    void SetVsync(bool on);
    // Text input (the on-screen keyboard on phones) while an input field has the focus.
    void SetTextInput(bool on);
    void ToggleFullscreen();
    void SetFullscreen(bool on);
    bool Fullscreen() const;
    // The window's size in screen points (while in full screen: the size it goes back to).
    WindowSize Size() const;
    void Resize(WindowSize size);
    // The usable area (without panels) of the display that holds the window; 0 x 0 when unknown.
    WindowSize UsableDisplaySize() const;

    void DrawableSize(int& w, int& h) const;
    PixelRect Picture() const;  // the letterboxed picture in drawable pixels
    // A point of the window (screen points, origin top-left) in reference pixels.
    glm::vec2 ToReference(float windowX, float windowY) const;
    bool Offscreen() const { return offscreen_; }
    // Whether SwapBuffers waits for the display (vsync on a real screen); when it does not, the
    // caller has to pace its frames itself.
    bool SwapWaitsForDisplay() const;
    const std::string& VideoDriver() const { return driver_; }
    std::string GlDescription() const;

private:
    Window() = default;
    void PollSticks();
    void CoverDisplay(bool on);
    struct Handles;
    std::unique_ptr<Handles> h_;
    bool offscreen_ = false;
    bool textInput_ = false;
    long long finger_ = -1;    // the touch that acts as the pointer
    WindowSize windowedSize_;  // the size to go back to from full screen
    // Without a window manager (a bare X server) nobody acts on a full-screen request: the window
    // covers the display itself, from where it was.
    bool managed_ = true;
    bool coversDisplay_ = false;
    int windowedX_ = 0, windowedY_ = 0;
    std::string driver_;
};

}  // namespace rg
