#pragma once
// The engine's state for one run of the application, in one object: the clock, the input, the
// application's flags and device services, the ads SDK, the log, the scene registry with the
// current scene, the physics world, the random generator, the UI's keyboard focus, and slots
// for what the layers above keep per run (PerRun).
//
// The static facades (platform/Facades.h, Scene::Current, AdsSdk::Instance) read and write the
// current context. A CurrentContext makes a context current for its lifetime and then gives the
// place back; outside of any, the process's own context is current (tools, benchmarks, tests of
// single pieces). A fresh context is a fresh run: nothing is reset.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "platform/Facades.h"
#include "platform/ads/AdsSdk.h"
#include "platform/core/Assert.h"
#include "platform/input/FrameInput.h"

namespace rg {

class Scene;
class PhysicsWorld;

struct ClockState {
    float delta = 0, unscaledDelta = 0, scale = 1;
    double time = 0;
    int64_t frames = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

    // Begins a frame of the given unscaled duration (the engine's time step).
    void BeginFrame(float unscaledSeconds) {
        unscaledDelta = unscaledSeconds;
        delta = unscaledSeconds * scale;
        time += delta;
        ++frames;
    }
};

struct InputState {
    FrameInput pending;  // fed between frames
    FrameInput current;  // the frame's

    // What gathered since the last call; the pointer's position and held state carry over.
    FrameInput TakePending() {
        FrameInput taken = pending;
        pending = FrameInput{};
        pending.pointer = taken.pointer;
        pending.held = taken.held;
        return taken;
    }
};

struct ApplicationState {
    bool quit = false;
    bool canQuit = true;
    bool quitLeavesPage = false;  // a page: quitting goes back in the browser's history
    bool canWatchLastGame = false;
    bool watchLastGame = false;
    std::string language;
    Services services;
    std::function<void()> focusLost;
};

struct LogState {
    Log::Sink sink = Log::WriteToStderr;
    LogLevel minimum = LogLevel::Info;
};

struct SceneRegistry {
    std::map<std::string, std::function<void(Scene&)>> builders;
    Scene* current = nullptr;
};

class EngineContext {
public:
    // The log starts as the current context's log is now (its sink and level): a run logs where
    // the program that starts it does, until the run sets its own.
    EngineContext();
    ~EngineContext();
    EngineContext(const EngineContext&) = delete;
    EngineContext& operator=(const EngineContext&) = delete;

    static EngineContext& Current();

    // The T this context keeps for the layers above, made (value-initialised) on first use.
    template <class T>
    T& PerRun() {
        return per_run::Filled<T>(perRun_[&per_run::kKey<T>]);
    }

    ClockState clock;
    InputState input;
    ApplicationState application;
    AdsSdk ads;
    RewardedVideo rewardedVideo;
    LogState log;
    AssertHandler assertHandler = nullptr;  // null: the default handler
    SceneRegistry scenes;
    PhysicsWorld* physics = nullptr;
    std::mt19937_64 random{0x5eed5eedULL};
    std::mt19937_64 sideRandom{0x5eed5eedULL};  // Random::SideRange's own stream
    uint64_t httpCompletions = 0;               // web replies completed so far, in order

private:
    enum ProcessContextTag { kProcess };
    explicit EngineContext(ProcessContextTag);

    friend std::shared_ptr<void>& per_run::CurrentSlot(const void* key);

    std::map<const void*, std::shared_ptr<void>> perRun_;
};

// Makes `context` current until destroyed. Scopes may end in any order: the current context is
// always the one of the newest scope still alive.
class CurrentContext {
public:
    explicit CurrentContext(EngineContext& context);
    ~CurrentContext();
    CurrentContext(const CurrentContext&) = delete;
    CurrentContext& operator=(const CurrentContext&) = delete;

    EngineContext& Context() const { return context_; }

private:
    friend class EngineContext;
    EngineContext& context_;
    CurrentContext* older_;
    CurrentContext* newer_ = nullptr;
};

}  // namespace rg
