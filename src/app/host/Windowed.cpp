// The game in a window: the host's step (the same as the page's) after the window's input, and
// its drawing. A script, when given, drives the first frames (the window's pointer and keys are
// ignored meanwhile); then, unless a screenshot was asked for, the game goes on interactively
// until it quits.
#include <chrono>
#include <iostream>
#include <optional>

#include "app/driver/ScriptRunner.h"
#include "app/driver/ScriptSource.h"
#include "app/host/FramePacing.h"
#include "app/host/Host.h"
#include "app/host/WindowPrefs.h"
#include "app/host/Windowed.h"
#include "app/replay/ReplayWatch.h"
#include "app/runtime/DataFiles.h"
#include "app/runtime/GameRuntime.h"
#include "app/runtime/StateFiles.h"
#include "platform/Facades.h"
#include "platform/audio/MusicPlayer.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/FrameRenderer.h"
#include "platform/window/Window.h"
#include "replay/ReplayFile.h"

namespace {

using Clock = std::chrono::steady_clock;

// Where the window's state of the game played now is kept (see StateFiles); null while one is watched.
rg::PrefsStore* PlayedPrefs(Host& host) {
    return host.Playing() ? &StateFiles::WindowState(*rg::Application::Get().prefs) : nullptr;
}

void Draw(rg::Window& window, rg::FrameRenderer& renderer, const HostFrame& frame, double clock) {
    int w = 0, h = 0;
    window.DrawableSize(w, h);
    DrawHostFrame(renderer, frame, w, h, clock);
    window.SetTextInput(frame.textInput);
}

bool WriteScreenshot(rg::FrameRenderer& renderer, const std::string& file, std::string& error) {
    const rg::PixelRect picture = renderer.Picture();
    return rg::WritePng(file, picture.w, picture.h, renderer.ReadPicture(), error);
}

// A watched game's picture: paused halfway through the game.
void StepToHalfway(ReplayWatch& watch) {
    watch.Pace().SetSpeed(2);
    while (!watch.Ended() && watch.Progress().playedMs * 2 < watch.Progress().totalMs) watch.Frame(1.0f / 60, {});
    watch.Pace().TogglePause();
    watch.Frame(0, {});
}

std::unique_ptr<Host> MakeHost(const AppOptions& options, std::string& error) {
    if (options.replayFile.empty()) {
        AppOptions runtimeOptions = options;
        runtimeOptions.deferAudioDevice = true;  // opened once the first frame is on screen
        runtimeOptions.canWatchLastGame = true;
        return Host::Play(runtimeOptions, error);
    }
    std::optional<rg::replay::Replay> replay = rg::replay::ReadFile(options.replayFile, error);
    if (!replay) return nullptr;
    return Host::Watch(options, std::move(*replay), error);
}

}  // namespace

int RunWindowed(const AppOptions& options) {
    std::string error;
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
    rg::FrameRenderer renderer;
    std::unique_ptr<Host> host;
    if (window) rg::Log::Debug("drawing with OpenGL " + window->GlDescription());
    if (!window || !renderer.Init(error) || !(host = MakeHost(options, error))) {
        std::cerr << "rollguard: " << error << "\n";
        return 2;
    }
    std::optional<WindowMemory> memory;
    if (!screenshot && host->Playing()) memory.emplace(*window, *PlayedPrefs(*host), options, Clock::now());
    Pacer pacer(PacedFrameRate(screenshot, options.fps, window->SwapWaitsForDisplay()));
    int framesShown = 0;
    auto present = [&] {
        window->SwapBuffers();
        // The music waits until the first frame is on screen and the next one is drawn.
        if (++framesShown == 2) rg::InitAudioDevice();  // silent music, with a warning, without a device
        pacer.Wait();
    };

    bool scriptOk = true;
    if (script && host->Playing()) {
        ScriptRunner runner(*host->Playing(), std::cout, std::cerr, [&] {
            window->PollEvents(false);
            Draw(*window, renderer, host->Shown(), rg::Time::realtimeSinceStartup());
            present();
        });
        scriptOk = runner.Run(*script);
    } else if (screenshot && host->Watching()) {
        StepToHalfway(*host->Watching());
    } else if (screenshot) {
        host->Playing()->Frame(1.0f / 60.0f);
    }

    if (screenshot) {  // drawn at a fixed phase of the caret's blinking
        Draw(*window, renderer, host->Shown(), 0);
        if (!WriteScreenshot(renderer, options.screenshotFile, error)) {
            std::cerr << "rollguard: " << error << "\n";
            return 2;
        }
        return scriptOk ? 0 : 1;
    }

    Clock::time_point last = Clock::now();
    while (!host->Ended()) {
        window->PollEvents(true);
        if (host->Ended()) break;
        const Clock::time_point now = Clock::now();
        const HostFrame frame = host->Step(std::chrono::duration<float>(now - last).count());
        last = now;
        if (!frame.game) {  // a new runtime: its making is no time of its first frame
            last = Clock::now();
            continue;
        }
        Draw(*window, renderer, frame, rg::Time::realtimeSinceStartup());
        present();
        if (memory) memory->Update(now, PlayedPrefs(*host));
    }
    if (memory) memory->Save(PlayedPrefs(*host));
    return scriptOk ? 0 : 1;
}
