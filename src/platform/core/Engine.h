#pragma once
// The engine: one scene, its physics world and the UI, stepped one frame at a time by Frame,
// which spells out the frame's order. Headless and windowed runs call the same Frame; they
// differ only in where the FrameInput comes from and whether the caller draws afterwards.
// The engine runs in the context it is given: its scene and physics world are that context's,
// and its steps read and write that context's clock, input and services.
#include <memory>
#include <string>

#include "platform/core/EngineContext.h"
#include "platform/core/Scene.h"
#include "platform/input/FrameInput.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiSystem.h"

namespace rg {

class GlyphSource;

class Engine {
public:
    // `glyphs` measures the UI's text in the layout step (null: content heights are not measured).
    Engine(EngineContext& context, std::unique_ptr<PhysicsWorld> physics, GlyphSource* glyphs = nullptr);
    ~Engine();

    Scene& GetScene() { return scene_; }
    PhysicsWorld& GetPhysics() { return *physics_; }
    // What the UI layout step of the last frame decided.
    const UiLayoutResult& Layout() const { return layout_.Last(); }
    const UiFocus& KeyFocus() const { return ui_.KeyFocus(); }

    // Builds the named scene at once (application start).
    bool LoadFirstScene(const std::string& name);
    // One frame with the input gathered in the context since the last one.
    void Frame(float unscaledSeconds);
    void Frame(float unscaledSeconds, const FrameInput& input);

private:
    void PollDevices();
    void ApplyInjectedInput(const FrameInput& input);
    void LetOverlayTakeInput();
    void StepPhysics();
    void EndOfFrame();
    void ForgetOldScene();

    EngineContext& context_;
    Scene scene_;
    std::unique_ptr<PhysicsWorld> physics_;
    UiSystem ui_;
    UiLayout layout_;
    int64_t builtLoads_ = 0;
};

}  // namespace rg
