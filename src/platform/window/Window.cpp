/*
 * Owns the game's SDL window, its OpenGL context and its controllers, and turns SDL events into
 * calls on Input. Open builds everything, falling back to offscreen drawing when no display can be
 * used. After that PollEvents drains the event queue, maps pointer positions through ToReference
 * into the letterboxed picture, and ends by reading the sticks. Two pieces of state cut across the
 * methods: textInput_ decides whether keys type or navigate, and windowedSize_ keeps the size
 * outside full screen while Fullscreen() is true.
 */
#include "platform/window/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include "platform/Facades.h"
#include "platform/input/FrameInput.h"
#include "platform/input/StickRepeat.h"
#include "platform/render/Gl.h"
#include "platform/window/WindowManagerProbe.h"

namespace rg {

// Owns the SDL objects, with flags for the subsystems that came up, so a half-finished Open can be
// undone by the same Close as a complete one.
struct Window::Handles {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool videoUp = false;
    bool controllersUp = false;
    std::vector<SDL_GameController*> controllers;
    StickRepeat stick;
    ~Handles() { Close(); }
    // Releases in reverse order of creation: controllers before their subsystem, the context
    // before its window, video last. Every handle and flag is cleared, so a second call does
    // nothing; that happens when a failed attempt in Open closes and the destructor closes again.
    void Close() {
        for (SDL_GameController* c : controllers) SDL_GameControllerClose(c);
        controllers.clear();
        if (controllersUp) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        controllersUp = false;
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        if (videoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        context = nullptr;
        window = nullptr;
        videoUp = false;
    }
};

namespace {

// A variable that is set but empty counts as no display.
bool HasDisplay() {
#ifdef __EMSCRIPTEN__
    return true;  // the page's canvas
#else
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
#endif
}

// The window's icon from a PNG file; a file that cannot be read leaves the default with a warning.
void SetIcon(SDL_Window* window, const std::string& file) {
    int w = 0, h = 0, channels = 0;
    // Four channels are forced whatever the PNG holds, to match the 32 bits per pixel and the
    // pitch of w * 4 given to the surface below.
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load(file.c_str(), &w, &h, &channels, 4), stbi_image_free);
    if (!pixels) {
        Log::Warning("window icon " + file + " could not be read: " + stbi_failure_reason());
        return;
    }
    // The surface borrows the decoded pixels instead of copying them, so it has to be freed before
    // `pixels` goes out of scope.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.get(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

// Keys that move over the screen. While an input field takes typing, only Tab and Return do
// (Space and the arrows belong to the text then).
std::optional<NavKey> NavKeyOf(const SDL_Keysym& key, bool typing) {
    // The first switch answers in both modes, the second only when nothing is being typed. Space
    // during typing therefore yields no key here, and its character arrives through SDL_TEXTINPUT
    // instead.
    switch (key.sym) {
        case SDLK_TAB: return (key.mod & KMOD_SHIFT) ? NavKey::Previous : NavKey::Next;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return NavKey::Press;
        default: break;
    }
    if (typing) return std::nullopt;
    switch (key.sym) {
        case SDLK_SPACE: return NavKey::Press;
        case SDLK_UP: return NavKey::Up;
        case SDLK_DOWN: return NavKey::Down;
        case SDLK_LEFT: return NavKey::Left;
        case SDLK_RIGHT: return NavKey::Right;
        default: return std::nullopt;
    }
}

// Controller buttons: A presses, B is back, Start pauses, the d-pad moves.
std::optional<KeyPress> PressOf(uint8_t button) {
    // Only B sets the first field. A button without a case yields nothing, and PollEvents then
    // sends no press.
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return KeyPress{false, NavKey::Press};
        case SDL_CONTROLLER_BUTTON_B: return KeyPress{true, NavKey::Press};
        case SDL_CONTROLLER_BUTTON_START: return KeyPress{false, NavKey::Pause};
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return KeyPress{false, NavKey::Up};
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return KeyPress{false, NavKey::Down};
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return KeyPress{false, NavKey::Left};
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return KeyPress{false, NavKey::Right};
        default: return std::nullopt;
    }
}

}  // namespace

// Returns null with `error` filled when neither the display nor the offscreen driver gives a
// window with a context. A missing icon or missing controllers do not make it fail.
std::unique_ptr<Window> Window::Open(const WindowOptions& o, std::string& error) {
    std::unique_ptr<Window> w(new Window());
    w->h_ = std::make_unique<Handles>();
    Handles& h = *w->h_;

    // May run twice, with different video drivers. A failed run leaves the handles closed, so the
    // next one initialises SDL afresh and picks up the changed SDL_VIDEODRIVER.
    auto attempt = [&](std::string& why) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            why = SDL_GetError();
            return false;
        }
        h.videoUp = true;
#ifdef __EMSCRIPTEN__
        // OpenGL ES 3.0, which is WebGL2.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
#endif
        // GL attributes apply to windows and contexts made after they are set, so all of them come
        // before SDL_CreateWindow.
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
        if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
        // Zero or negative sizes become 1. No window exists yet to tell its display, so display 0
        // is asked for its bounds; if that query fails, the requested size stays.
        WindowSize size{std::max(o.width, 1), std::max(o.height, 1)};
        if (SDL_Rect usable; o.fitToDisplay && SDL_GetDisplayUsableBounds(0, &usable) == 0)
            size = FitPortrait(usable.w, usable.h, size);
        h.window =
            SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h, flags);
        if (!h.window) {
            // The reason is copied before Close, whose own SDL calls could replace SDL's last
            // error.
            why = SDL_GetError();
            h.Close();
            return false;
        }
        h.context = SDL_GL_CreateContext(h.window);
        if (!h.context) {
            why = SDL_GetError();
            h.Close();
            return false;
        }
        return true;
    };

    // One pointer: the mouse makes no touches, and mouse events made from touches are dropped.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // SDL reads the class from the environment when it makes the window; a value given there wins.
    if (!o.appId.empty()) {
        setenv("SDL_VIDEO_X11_WMCLASS", o.appId.c_str(), 0);
        setenv("SDL_VIDEO_WAYLAND_WMCLASS", o.appId.c_str(), 0);
    }
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    // Without a display the offscreen driver is chosen up front. Pointing `chosen` at it also
    // keeps the fallback below from repeating an attempt with the same driver.
    if (!chosen && !HasDisplay()) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        chosen = "offscreen";
    }
    std::string why;
    bool ok = attempt(why);
    if (!ok && !(chosen && std::string(chosen) == "offscreen")) {
        Log::Warning("no window on the display (" + why + "); drawing offscreen");
        // The overwrite flag is 1 here, unlike above: a driver named in the environment has just
        // failed and must give way. If this attempt fails too, `why` holds its reason and no
        // longer the first one.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ok = attempt(why);
    }
    if (!ok) {
#ifdef __EMSCRIPTEN__
        error = "cannot draw: this browser offers no WebGL2 (" + why + ")";
#else
        error = "cannot open a window with OpenGL 3.3: " + why;
#endif
        return nullptr;
    }
    // Asks SDL which driver is really in use, as it may have picked one itself. The offscreen_
    // flag taken from it steers SwapBuffers and SwapWaitsForDisplay.
    w->driver_ = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    w->offscreen_ = w->driver_ == "offscreen";
    // Needs a current context, which SDL_GL_CreateContext has left in place.
    w->SetVsync(o.vsync);
    if (!o.iconFile.empty()) SetIcon(h.window, o.iconFile);
    // Controllers are optional: without the subsystem the game plays with keys and pointer.
    h.controllersUp = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!h.controllersUp) Log::Info(std::string("no game controllers: ") + SDL_GetError());
    SDL_GetWindowSize(h.window, &w->windowedSize_.w, &w->windowedSize_.h);
    // Must be known before SetFullscreen, which chooses between SDL's full screen and CoverDisplay
    // by it.
    w->managed_ = HasWindowManager(h.window);
    if (o.fullscreen) w->SetFullscreen(true);
    // SDL can start with text input already on; from here on it runs only when SetTextInput asks
    // for it.
    SDL_StopTextInput();
    return w;
}

Window::~Window() {
    // The handles are destroyed after this body, so SDL video is still up for the call.
    if (textInput_) SDL_StopTextInput();
}

std::string Window::GlDescription() const {
    // glGetString gives null when no context is current; a question mark then takes the place of
    // the text.
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return std::string(version ? version : "?") + " on " + (renderer ? renderer : "?") + " (" + driver_ + ")";
}

void Window::SetVsync(bool on) {
#ifdef __EMSCRIPTEN__
    (void)on;  // the browser paces the frames; a swap interval here would retime its main loop
#else
    if (on) {
        // Interval -1 lets a late frame swap at once instead of waiting for the next refresh.
        // Where it is refused, the plain interval 1 is used.
        if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);  // adaptive when offered
    } else {
        SDL_GL_SetSwapInterval(0);
    }
#endif
}

void Window::SwapBuffers() {
    SDL_GL_SwapWindow(h_->window);
    // The offscreen driver's swap neither shows nor waits: without a finish the software renderer
    // queues frame after frame, and memory grows with every one.
    if (offscreen_) glFinish();
}

// Reads the interval in force, not the one requested, so a refused vsync reports false. The
// adaptive -1 counts as waiting.
bool Window::SwapWaitsForDisplay() const { return !offscreen_ && SDL_GL_GetSwapInterval() != 0; }
void Window::MakeCurrent() { SDL_GL_MakeCurrent(h_->window, h_->context); }

void Window::SetTextInput(bool on) {
    // Repeated calls with the same value do not reach SDL. The flag also decides in PollEvents
    // whether Backspace erases or goes back, and which keys navigate.
    if (on == textInput_) return;
    textInput_ = on;
    if (on) SDL_StartTextInput();
    else SDL_StopTextInput();
}

void Window::ToggleFullscreen() { SetFullscreen(!Fullscreen()); }

void Window::SetFullscreen(bool on) {
    if (on == Fullscreen()) return;
    // Must run before the switch: once Fullscreen() is true, Size() only returns this stored
    // value.
    if (on) windowedSize_ = Size();
    if (managed_) SDL_SetWindowFullscreen(h_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    else CoverDisplay(on);
}

// Imitates full screen for a window without a window manager, by making it borderless and as large
// as its display. SetFullscreen has already saved the size; the position is saved here.
void Window::CoverDisplay(bool on) {
    SDL_Window* window = h_->window;
    if (on) {
        SDL_Rect bounds{};
        // A negative display index, SDL's error value, falls back to display 0. If the bounds are
        // unavailable, the return comes before coversDisplay_ is set, and the window stays
        // windowed.
        if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &bounds) != 0) return;
        SDL_GetWindowPosition(window, &windowedX_, &windowedY_);
        SDL_SetWindowBordered(window, SDL_FALSE);
        SDL_SetWindowPosition(window, bounds.x, bounds.y);
        SDL_SetWindowSize(window, bounds.w, bounds.h);
        SDL_RaiseWindow(window);
    } else {
        SDL_SetWindowBordered(window, SDL_TRUE);
        SDL_SetWindowSize(window, windowedSize_.w, windowedSize_.h);
        SDL_SetWindowPosition(window, windowedX_, windowedY_);
    }
    // SDL still regards a covering window as an ordinary one, so this flag is the only record that
    // Fullscreen() has of it.
    coversDisplay_ = on;
}

bool Window::Fullscreen() const {
    // The desktop flag includes the bit of SDL's exclusive full screen, so the non-zero test
    // matches both kinds.
    return coversDisplay_ || (SDL_GetWindowFlags(h_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

WindowSize Window::Size() const {
    // In full screen this is the remembered windowed size, not the area on the screen;
    // DrawableSize gives the real pixels.
    if (Fullscreen()) return windowedSize_;
    WindowSize size;
    SDL_GetWindowSize(h_->window, &size.w, &size.h);
    return size;
}

void Window::Resize(WindowSize size) {
    windowedSize_ = size;
    if (Fullscreen()) return;  // taken when the window leaves full screen
    SDL_SetWindowSize(h_->window, size.w, size.h);
    // Set after the size, because SDL centres using the window's current dimensions.
    SDL_SetWindowPosition(h_->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

WindowSize Window::UsableDisplaySize() const {
    SDL_Rect usable{};
    const int display = std::max(SDL_GetWindowDisplayIndex(h_->window), 0);
    // When the bounds cannot be read, the caller gets a default WindowSize.
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) return {};
    return {usable.w, usable.h};
}

void Window::DrawableSize(int& w, int& h) const { SDL_GL_GetDrawableSize(h_->window, &w, &h); }

// In drawable pixels, worked out anew on each call so that it follows resizes. A 1920 x 1080
// drawable gives a picture 607 wide and 1080 high at x 656, y 0.
PixelRect Window::Picture() const {
    int w = 0, h = 0;
    DrawableSize(w, h);
    return Letterbox(w, h);
}

// Takes window points with y down and returns reference pixels with y up. With a 540 x 960 window
// on a 1080 x 1920 drawable, (270, 240) becomes pixel (540, 480) and then reference (540, 1440).
glm::vec2 Window::ToReference(float windowX, float windowY) const {
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(h_->window, &ww, &wh);
    DrawableSize(dw, dh);
    // Guards the divisions below against a window that has no area.
    if (ww <= 0 || wh <= 0 || dw <= 0 || dh <= 0) return {0, 0};
    // Window points to drawable pixels: they differ on high-DPI screens.
    const float px = windowX * static_cast<float>(dw) / static_cast<float>(ww);
    const float py = windowY * static_cast<float>(dh) / static_cast<float>(wh);
    glm::vec2 ref;
    DrawableToReference(Letterbox(dw, dh), dh, px, py, ref.x, ref.y);
    return ref;
}

// With feedInput false the queue is still drained, and quitting, F11, size changes and controllers
// coming or going are still handled; only the calls on Input are held back.
void Window::PollEvents(bool feedInput) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: Application::Quit(); break;
            case SDL_APP_WILLENTERBACKGROUND:
                if (feedInput) Input::LoseFocus();
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && feedInput) Input::LoseFocus();
                // A size from before the latest change of state (full screen and back within one
                // batch of events) is not the window's.
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && !Fullscreen() &&
                    WindowSize{e.window.data1, e.window.data2} == Size())
                    windowedSize_ = {e.window.data1, e.window.data2};
                break;
            case SDL_KEYDOWN:
                // F11 is tested ahead of feedInput, so it works in either case. The empty branch
                // after it swallows the other keys while input is not fed.
                if (e.key.keysym.sym == SDLK_F11 && !e.key.repeat) {
                    ToggleFullscreen();
                } else if (!feedInput) {
                } else if ((e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) && !e.key.repeat) {
                    Input::PressBack();
                } else if (e.key.keysym.sym == SDLK_BACKSPACE) {
                    // It erases while a field takes typing, and is the back key otherwise.
                    if (textInput_) Input::Backspace();
                    else if (!e.key.repeat) Input::PressBack();
                } else if (const auto key = NavKeyOf(e.key.keysym, textInput_)) {
                    // Held arrows and Tab repeat; a held press does not.
                    if (!e.key.repeat || *key != NavKey::Press) Input::PressKey(*key);
                }
                break;
            case SDL_CONTROLLERDEVICEADDED:
                // SDL also sends this event for controllers plugged in before the subsystem
                // started, so Open needs no scan of its own. Here `which` is a device index.
                if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) h_->controllers.push_back(c);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                std::erase_if(h_->controllers, [&e](SDL_GameController* c) {
                    // On removal `which` is an instance id, not the index used when adding, so
                    // each open controller is asked for its own id.
                    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) != e.cdevice.which) return false;
                    SDL_GameControllerClose(c);
                    return true;
                });
                break;
            case SDL_CONTROLLERBUTTONDOWN:
                if (const auto press = PressOf(e.cbutton.button); press && feedInput) Input::Press(*press);
                break;
            case SDL_TEXTINPUT:
                if (feedInput && textInput_) Input::TypeText(e.text.text);
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (feedInput && e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                    const glm::vec2 p = ToReference(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                    Input::PointerDown(p.x, p.y);
                }
                break;
            case SDL_MOUSEMOTION:
                // While a finger holds the pointer, mouse motion must not pull it away.
                if (feedInput && e.motion.which != SDL_TOUCH_MOUSEID && finger_ < 0) {
                    const glm::vec2 p = ToReference(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
                    Input::PointerMove(p.x, p.y);
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (feedInput && e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                    const glm::vec2 p = ToReference(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                    // The move comes first so that the release is judged at its own position:
                    // UiSystem::ProcessInput clicks a button only if the pointer is still over it.
                    Input::PointerMove(p.x, p.y);
                    Input::PointerUp();
                }
                break;
            case SDL_MOUSEWHEEL:
                // preciseY keeps fractions of a notch. A flipped wheel has its sign turned back,
                // so a reported 1 counts as -1.
                if (feedInput && e.wheel.which != SDL_TOUCH_MOUSEID)
                    Input::Wheel(e.wheel.preciseY * (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                if (!feedInput) break;
                // Finger positions are fractions of the window.
                int ww = 0, wh = 0;
                SDL_GetWindowSize(h_->window, &ww, &wh);
                const glm::vec2 p =
                    ToReference(e.tfinger.x * static_cast<float>(ww), e.tfinger.y * static_cast<float>(wh));
                const auto id = static_cast<long long>(e.tfinger.fingerId);
                // The first finger down becomes the pointer, and finger_ holds its id, or -1 for
                // none. A second finger matches no branch here, so its moves and its lifting are
                // ignored.
                if (e.type == SDL_FINGERDOWN && finger_ < 0) {
                    finger_ = id;
                    Input::PointerDown(p.x, p.y);
                } else if (id == finger_ && e.type == SDL_FINGERMOTION) {
                    Input::PointerMove(p.x, p.y);
                } else if (id == finger_ && e.type == SDL_FINGERUP) {
                    finger_ = -1;
                    Input::PointerMove(p.x, p.y);
                    Input::PointerUp();
                }
                break;
            }
            default: break;
        }
    }
    // A stick held still sends no events, so its position is read on every call, after the queue
    // is empty.
    if (feedInput) PollSticks();
}

// The left stick of the first controller that is deflected moves like the arrows.
void Window::PollSticks() {
    float x = 0, y = 0;
    // Picks the stick with the largest |x| + |y|; on a tie the earlier controller stays. Of (0.2,
    // 0) and (-0.5, 0.4) the second wins with 0.9 against 0.2.
    for (SDL_GameController* c : h_->controllers) {
        const float cx = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX) / 32767.0f;
        const float cy = -SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY) / 32767.0f;  // SDL's y points down
        if (std::fabs(cx) + std::fabs(cy) > std::fabs(x) + std::fabs(y)) x = cx, y = cy;
    }
    // Update is called even when all sticks rest or none exists, with (0, 0) then, and with the
    // time in seconds.
    if (const auto key = h_->stick.Update(x, y, static_cast<double>(SDL_GetTicks64()) / 1000.0)) Input::PressKey(*key);
}

}  // namespace rg
