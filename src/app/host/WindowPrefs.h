#pragma once
// The window's size and full-screen state, remembered in the prefs between runs.
#include <chrono>
#include <optional>

#include "app/AppOptions.h"
#include "platform/window/WindowSize.h"

namespace rg {
class PrefsStore;
class Window;
}  // namespace rg

struct WindowState {
    rg::WindowSize size;
    bool fullscreen = false;
    friend bool operator==(const WindowState&, const WindowState&) = default;
};

namespace WindowPrefs {
inline constexpr const char* kWidth = "WindowWidth";
inline constexpr const char* kHeight = "WindowHeight";
inline constexpr const char* kFullscreen = "WindowFullscreen";

// The remembered state; a size missing or out of range is no size.
std::optional<rg::WindowSize> RememberedSize(const rg::PrefsStore& prefs);
bool RememberedFullscreen(const rg::PrefsStore& prefs);

// What the first window takes: the command line first, then what was remembered (fitted again
// when it is larger than the display's usable area `usable`, 0 x 0 when unknown), else the
// largest 9:16 size that fits the display.
WindowState Choose(const AppOptions& options, const rg::PrefsStore& prefs, rg::WindowSize usable);

// Writes the keys whose value differs from `state`.
void Remember(rg::PrefsStore& prefs, const WindowState& state);
}  // namespace WindowPrefs

// Puts the window in the remembered (or asked for) state, and remembers the changes the player
// makes in the prefs of the game played: once the state has held still for a moment (not at
// every step of a drag), and at exit.
class WindowMemory {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kSettle{500};

    WindowMemory(rg::Window& window, const rg::PrefsStore& prefs, const AppOptions& options, Clock::time_point now);
    // `prefs` null: no game is played (one is watched), nothing is written.
    void Update(Clock::time_point now, rg::PrefsStore* prefs);
    void Save(rg::PrefsStore* prefs);

private:
    WindowState Current() const;
    rg::Window& window_;
    WindowState saved_, seen_;
    Clock::time_point changedAt_;
};
