#include "platform/core/Engine.h"

#include "platform/Facades.h"
#include "platform/ads/AdsSdk.h"
#include "platform/device/Vibrator.h"
#include "platform/http/Http.h"

namespace rg {

Engine::Engine(EngineContext& context, std::unique_ptr<PhysicsWorld> physics, GlyphSource* glyphs)
    : context_(context), physics_(std::move(physics)), layout_(glyphs) {
    context_.scenes.current = &scene_;
    context_.physics = physics_.get();
    physics_->Bind(scene_);
    scene_.SetKeyFocus(&ui_.KeyFocus());
}

Engine::~Engine() {
    if (context_.physics == physics_.get()) context_.physics = nullptr;
    if (context_.scenes.current == &scene_) context_.scenes.current = nullptr;
}

bool Engine::LoadFirstScene(const std::string& name) {
    ForgetOldScene();
    const bool ok = scene_.BuildNow(name);
    builtLoads_ = scene_.LoadCount();
    return ok;
}

void Engine::Frame(float unscaledSeconds) { Frame(unscaledSeconds, context_.input.TakePending()); }

// The frame, in its one order.
void Engine::Frame(float unscaledSeconds, const FrameInput& input) {
    context_.scenes.current = &scene_;
    context_.clock.BeginFrame(unscaledSeconds);

    PollDevices();              // 1. web replies, vibration patterns, the ads SDK's events
    ApplyInjectedInput(input);  // 2. the window's or the driver's input becomes this frame's
    LetOverlayTakeInput();      // 3. a rewarded video on screen takes all of it
    ui_.ProcessInput(scene_, context_.input.current,
                     context_.clock.unscaledDelta);  // 4. UI events: presses, clicks, focus, typing, scrolling
    scene_.RunStarts();                              // 5. starts of the components created since the last frame
    StepPhysics();                                   // 6. fixed physics steps, each followed by its contact events
    scene_.RunUpdates();                             // 7. frame steps
    scene_.RunRoutines();                            // 8. waiting routines
    layout_.Run(scene_);                             // 9. UI layout: shown texts, scroll limits, focus
    ui_.RefreshFocus(scene_);                        //    and the keyboard focus on the screens now open
    EndOfFrame();                                    // 10. destruction and scene load
    // 11. drawing is the caller's (the windowed game), from the scene as it is now.
}

void Engine::PollDevices() {
    const Services& services = context_.application.services;
    if (services.http) services.http->Poll();
    if (services.vibrator) services.vibrator->Update();
    if (services.ads) services.ads->Update(context_.clock.unscaledDelta);
}

void Engine::ApplyInjectedInput(const FrameInput& input) {
    context_.input.current = input;
    // A lost focus reaches the game here, in the frame's order, so a replay repeats it exactly.
    if (input.focusLost && context_.application.focusLost) context_.application.focusLost();
    // Like the SDK's own events, the driver's outcome of a video reaches the game here.
    if (input.adOutcome == AdOutcome::Finish) context_.rewardedVideo.Finish();
    if (input.adOutcome == AdOutcome::Close) context_.rewardedVideo.Close();
}

// While the video covers the screen a press goes to its close control, and the scene sees no
// input at all: no pointer edges, no back key, no navigation keys, no typing, no wheel, no driver click.
void Engine::LetOverlayTakeInput() {
    AdsSdk* ads = context_.application.services.ads;
    if (!ads || !ads->OverlayActive()) return;
    FrameInput& in = context_.input.current;
    if (in.wentDown) ads->HandleClick(in.pointer.x, in.pointer.y);
    in.held = in.wentDown = in.wentUp = in.back = false;
    in.typed.clear();
    in.backspaces = 0;
    in.wheel = 0;
    in.keys.clear();
    in.clickObject = 0;
}

void Engine::StepPhysics() {
    physics_->Simulate(scene_, context_.clock.delta, [this](GameObject& a, GameObject& b) {
        scene_.DispatchTrigger(a, b);
        scene_.DispatchTrigger(b, a);
    });
}

void Engine::EndOfFrame() {
    scene_.EndOfFrame();
    if (scene_.LoadCount() != builtLoads_) {  // the scene was rebuilt: the old bodies are gone
        builtLoads_ = scene_.LoadCount();
        ForgetOldScene();
    }
}

void Engine::ForgetOldScene() {
    physics_->Clear();
    ui_.Reset();
    layout_.Reset();
}

}  // namespace rg
