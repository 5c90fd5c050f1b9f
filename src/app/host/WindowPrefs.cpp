/*
 * Chooses the window's first size and full-screen state, applies them and later stores what the
 * player changed. WindowMemory compares the live window with two states: a difference from `seen_`
 * restarts the waiting time, and a difference from `saved_` means there is something to write.
 */
#include "app/host/WindowPrefs.h"

#include "platform/prefs/PrefsStore.h"
#include "platform/window/Window.h"

namespace WindowPrefs {

std::optional<rg::WindowSize> RememberedSize(const rg::PrefsStore& prefs) {
    const rg::WindowSize size{prefs.GetInt(kWidth), prefs.GetInt(kHeight)};
    if (!rg::UsableWindowSize(size)) return std::nullopt;
    return size;
}

bool RememberedFullscreen(const rg::PrefsStore& prefs) { return prefs.GetInt(kFullscreen) != 0; }

WindowState Choose(const AppOptions& options, const rg::PrefsStore& prefs, rg::WindowSize usable) {
    WindowState state;
    if (options.windowSizeGiven) {
        state.size = {options.width, options.height};
    } else if (const auto remembered = RememberedSize(prefs)) {
        state.size = rg::FitsDisplay(*remembered, usable.w, usable.h)
                         ? *remembered
                         : rg::FitPortrait(usable.w, usable.h, *remembered);
    } else {
        state.size = rg::FitPortrait(usable.w, usable.h);
    }
    // A size given on the command line also sets aside the remembered full screen, which would
    // otherwise override that size. The full-screen option still applies.
    state.fullscreen = options.fullscreen || (!options.windowSizeGiven && RememberedFullscreen(prefs));
    return state;
}

void Remember(rg::PrefsStore& prefs, const WindowState& state) {
    // Without the HasKey test, a value equal to what GetInt gives for a missing key would not be
    // stored.
    if (prefs.GetInt(kWidth) != state.size.w || !prefs.HasKey(kWidth)) prefs.SetInt(kWidth, state.size.w);
    if (prefs.GetInt(kHeight) != state.size.h || !prefs.HasKey(kHeight)) prefs.SetInt(kHeight, state.size.h);
    if (RememberedFullscreen(prefs) != state.fullscreen || !prefs.HasKey(kFullscreen))
        prefs.SetInt(kFullscreen, state.fullscreen ? 1 : 0);
}

}  // namespace WindowPrefs

WindowMemory::WindowMemory(rg::Window& window, const rg::PrefsStore& prefs, const AppOptions& options,
                           Clock::time_point now)
    : window_(window), changedAt_(now) {
    saved_ = WindowPrefs::Choose(options, prefs, window.UsableDisplaySize());
    if (window.Size() != saved_.size) window.Resize(saved_.size);
    window.SetFullscreen(saved_.fullscreen);
    // Reads back what the window really took. If that differs from `saved_`, Update stores it
    // after kSettle even though the player changed nothing.
    seen_ = Current();
}

void WindowMemory::Update(Clock::time_point now, rg::PrefsStore* prefs) {
    const WindowState current = Current();
    if (current != seen_) {
        seen_ = current;
        changedAt_ = now;
    }
    // With changes at 0 and 300 ms, the write comes at the first update after 800 ms. A window
    // back in its saved state by then writes nothing.
    if (prefs && current != saved_ && now - changedAt_ > kSettle) Save(prefs);
}

void WindowMemory::Save(rg::PrefsStore* prefs) {
    if (!prefs) return;
    saved_ = Current();
    WindowPrefs::Remember(*prefs, saved_);
}

WindowState WindowMemory::Current() const { return {window_.Size(), window_.Fullscreen()}; }
