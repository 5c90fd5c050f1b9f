#pragma once
// Everything one run of the game needs, headless or windowed: the engine context (the run's
// clock, input, services, ads, log, scenes), settings, prefs, device services, the engine with the
// scene "Game", and the frame step. The runtime's context is current while it lives (until a newer
// CurrentContext is made) and during each of its frames.
#include <memory>
#include <string>

#include "app/AppOptions.h"
#include "app/replay/GameRecorder.h"
#include "app/runtime/Settings.h"
#include "platform/core/Engine.h"
#include "platform/core/EngineContext.h"

namespace rg {
class PrefsStore;
class Http;
class FontFaces;
}  // namespace rg

class VerifiedBoard;
struct DeviceBackends;

class GameRuntime {
public:
    // Fails (returns null, with a message in `error`) only for unusable options or settings.
    // With `replayStart`, the game is built as a replay's recorded scene load had it.
    static std::unique_ptr<GameRuntime> Create(const AppOptions& options, std::string& error,
                                               const rg::replay::Header* replayStart = nullptr);
    ~GameRuntime();

    rg::Engine& Engine() { return *engine_; }
    rg::EngineContext& Context() { return *context_; }
    const Settings& GetSettings() const { return settings_; }
    void Frame(float unscaledSeconds);
    void Frame(float unscaledSeconds, const rg::FrameInput& input);
    bool QuitRequested() const;
    // The game of this run as a watching program reads it: whether it is over (from the loss of
    // the last ball on) and its time in milliseconds.
    bool GameOver() const;
    int GameMilliseconds() const;
    // A text of the game by key, in the run's language; empty before the scene has started.
    std::string Text(const std::string& key) const;
    GameRecorder& Recorder() { return *recorder_; }
    // The faces its labels are laid out with.
    rg::FontFaces& Fonts() { return *fonts_; }
    // The verified board this run takes part in; null when it does not (a replay played).
    VerifiedBoard* Verified() { return verified_.get(); }

private:
    GameRuntime();
    bool Init(const AppOptions& options, std::string& error, const rg::replay::Header* replayStart);
    void MakeVerifiedBoard(const AppOptions& options, bool playingReplay);

    // First: the rest is made and destroyed with this run's context current.
    std::unique_ptr<rg::EngineContext> context_;
    std::unique_ptr<rg::CurrentContext> current_;
    Settings settings_;
    std::unique_ptr<rg::PrefsStore> prefs_;
    std::unique_ptr<rg::Http> http_;
    std::unique_ptr<DeviceBackends> devices_;
    std::unique_ptr<rg::FontFaces> fonts_;
    std::unique_ptr<GameRecorder> recorder_;
    std::unique_ptr<VerifiedBoard> verified_;
    std::unique_ptr<rg::Engine> engine_;
};
