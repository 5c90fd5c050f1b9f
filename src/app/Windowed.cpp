// The game in a window: the same runtime as the headless driver, plus the window's input and the
// drawing after every frame. A script, when given, drives the first frames (the window's pointer
// and keys are ignored meanwhile); then, unless a screenshot was asked for, the game goes on
// interactively until it quits.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <optional>
#include <thread>

#include "app/DataFiles.h"
#include "app/FramePacing.h"
#include "app/GameRuntime.h"
#include "app/RealTimeLedger.h"
#include "app/ReplayPlayback.h"
#include "app/ScriptRunner.h"
#include "app/ScriptSource.h"
#include "app/StateFiles.h"
#include "app/WindowPrefs.h"
#include "app/Windowed.h"
#include "app/WindowedReplay.h"
#include "platform/app/Application.h"
#include "platform/audio/MusicPlayer.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/FrameRenderer.h"
#include "platform/window/Window.h"
#include "replay/ReplayFile.h"

namespace {

using Clock = std::chrono::steady_clock;

// Puts the window in the remembered (or asked for) state, and remembers the changes the player
// makes: once the size has held still for a moment (not at every step of a drag), and at exit.
class WindowMemory {
public:
    WindowMemory(rg::Window& window, rg::PrefsStore& prefs, const AppOptions& options)
        : window_(window), prefs_(prefs) {
        saved_ = WindowPrefs::Choose(options, prefs, window.UsableDisplaySize());
        if (window.Size() != saved_.size) window.Resize(saved_.size);
        window.SetFullscreen(saved_.fullscreen);
    }
    void Update(Clock::time_point now) {
        const WindowState current = Current();
        if (current != seen_) {
            seen_ = current;
            changedAt_ = now;
        }
        if (current != saved_ && now - changedAt_ > kSettle) Save();
    }
    void Save() {
        const WindowState current = Current();
        if (current == saved_) return;
        WindowPrefs::Remember(prefs_, current);
        saved_ = current;
    }

private:
    static constexpr std::chrono::milliseconds kSettle{500};
    WindowState Current() const { return {window_.Size(), window_.Fullscreen()}; }
    rg::Window& window_;
    rg::PrefsStore& prefs_;
    WindowState saved_, seen_;
    Clock::time_point changedAt_ = Clock::now();
};

// A game played in the window (the one just ended, or a verified board's row); then a new run of
// the game begins at the main menu, with the Top 100's verified board open again when `backToTop`.
// False when the window closed meanwhile.
bool WatchThenGoOn(rg::Window& window, rg::FrameRenderer& renderer, std::unique_ptr<GameRuntime>& runtime,
                   std::optional<WindowMemory>& memory, const AppOptions& runtimeOptions, const AppOptions& options,
                   rg::replay::Replay game, bool backToTop) {
    memory->Save();
    memory.reset();
    runtime.reset();  // this run ends here; a new one begins at the main menu after the viewing
    rg::Log::Info("Watching the game: Space pauses, 1, 2 and 4 set the speed, Escape leaves");
    std::string error;
    const WatchEnd end = WatchInWindow(window, renderer, options, std::move(game), error);
    if (end == WatchEnd::Failed) rg::Log::Warning("The game cannot be played again: " + error);
    if (end == WatchEnd::Quit) return false;
    AppOptions again = runtimeOptions;
    again.mode = "menu";
    again.deferAudioDevice = false;
    runtime = GameRuntime::Create(again, error);
    if (!runtime) {
        rg::Log::Error("The game cannot go on: " + error);
        return false;
    }
    if (backToTop) ReturnToVerifiedTop(*runtime);
    memory.emplace(window, StateFiles::WindowState(*rg::Application::Get().prefs), options);
    return true;
}

}  // namespace

int RunWindowed(const AppOptions& options) {
    std::optional<rg::replay::Replay> replay;
    std::string error;
    if (!options.replayFile.empty()) {
        replay = rg::replay::ReadFile(options.replayFile, error);
        if (!replay) {
            std::cerr << "rollguard: " << error << "\n";
            return 2;
        }
    }
    ScriptSource scriptSource;
    if (!scriptSource.Open(options.scriptFile, error)) {
        std::cerr << "rollguard: " << error << "\n";
        return 2;
    }
    std::istream* script = scriptSource.Stream();
    const bool screenshot = !options.screenshotFile.empty();

    // A screenshot is the window's picture at the size asked for (540 x 960 by default), whatever
    // the display or the remembered size.
    rg::WindowOptions windowOptions;
    windowOptions.appId = kDesktopId;
    windowOptions.width = options.width;
    windowOptions.height = options.height;
    windowOptions.fitToDisplay = !screenshot && !options.windowSizeGiven;
    windowOptions.fullscreen = options.fullscreen && !screenshot;
    windowOptions.vsync = options.fps == 0 && !screenshot;
    if (const auto icon = FindDataFile("icon.png")) windowOptions.iconFile = icon->string();
    auto window = rg::Window::Open(windowOptions, error);
    if (!window) {
        std::cerr << "rollguard: " << error << "\n";
        return 2;
    }
    rg::Log::Debug("drawing with OpenGL " + window->GlDescription());
    rg::FrameRenderer renderer;
    if (!renderer.Init(error)) {
        std::cerr << "rollguard: " << error << "\n";
        return 2;
    }
    if (replay) {
        const WatchEnd end = WatchInWindow(*window, renderer, options, std::move(*replay), error);
        if (end == WatchEnd::Failed) std::cerr << "rollguard: " << error << "\n";
        return end == WatchEnd::Failed ? 2 : 0;
    }
    AppOptions runtimeOptions = options;
    runtimeOptions.deferAudioDevice = true;  // opened once the first frame is on screen
    runtimeOptions.canWatchLastGame = true;
    auto runtime = GameRuntime::Create(runtimeOptions, error);
    if (!runtime) {
        std::cerr << "rollguard: " << error << "\n";
        return 2;
    }
    std::optional<WindowMemory> memory;
    if (!screenshot) memory.emplace(*window, StateFiles::WindowState(*rg::Application::Get().prefs), options);
    Pacer pacer(PacedFrameRate(screenshot, options.fps, window->SwapWaitsForDisplay()));

    // `clock` drives blinking (the caret); a screenshot is drawn at a fixed phase.
    auto draw = [&](double clock) {
        int w = 0, h = 0;
        window->DrawableSize(w, h);
        renderer.Draw(runtime->Engine().GetScene(), w, h, clock);
        window->SetTextInput(runtime->Engine().Layout().inputFocused);
    };
    int framesShown = 0;
    auto present = [&] {
        window->SwapBuffers();
        // The music waits until the first frame is on screen and the next one is drawn.
        if (++framesShown == 2) rg::InitAudioDevice();  // silent music, with a warning, without a device
        pacer.Wait();
    };

    bool scriptOk = true;
    if (script) {
        ScriptRunner runner(*runtime, std::cout, std::cerr, [&] {
            window->PollEvents(false);
            draw(rg::Time::realtimeSinceStartup());
            present();
        });
        scriptOk = runner.Run(*script);
    } else if (screenshot) {
        runtime->Frame(1.0f / 60.0f);
    }

    if (screenshot) {
        draw(0);
        const rg::PixelRect picture = renderer.Picture();
        if (!rg::WritePng(options.screenshotFile, picture.w, picture.h, renderer.ReadPicture(), error)) {
            std::cerr << "rollguard: " << error << "\n";
            return 2;
        }
        return scriptOk ? 0 : 1;
    }

    Clock::time_point last = Clock::now();
    RealTimeLedger ledger;
    while (!runtime->QuitRequested()) {
        window->PollEvents(true);
        if (runtime->QuitRequested()) break;
        const Clock::time_point now = Clock::now();
        const float dt = ledger.FrameSeconds(std::chrono::duration<float>(now - last).count(), rg::Time::timeScale(),
                                             runtime->Recorder().GamesBegun());
        last = now;
        runtime->Frame(dt);
        bool fromTop = false;
        if (std::optional<rg::replay::Replay> game = TakeReplayToWatch(*runtime, fromTop)) {
            if (!WatchThenGoOn(*window, renderer, runtime, memory, runtimeOptions, options, std::move(*game), fromTop))
                break;
            last = Clock::now();
            ledger = {};
            continue;
        }
        draw(rg::Time::realtimeSinceStartup());
        present();
        memory->Update(now);
    }
    if (memory) memory->Save();
    return scriptOk ? 0 : 1;
}
