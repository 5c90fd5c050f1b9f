#include "platform/core/Engine.h"

#include "platform/core/Time.h"
#include "platform/input/Input.h"

namespace rg {

Engine::Engine(std::unique_ptr<PhysicsWorld> physics) : physics_(std::move(physics)) {
    Scene::SetCurrent(&scene_);
    Physics::SetWorld(physics_.get());
}

Engine::~Engine() {
    Physics::SetWorld(nullptr);
    if (Scene::Current() == &scene_) Scene::SetCurrent(nullptr);
}

bool Engine::LoadFirstScene(const std::string& name) {
    physics_->Clear();
    ui_.Reset();
    const bool ok = scene_.BuildNow(name);
    builtLoads_ = scene_.LoadCount();
    return ok;
}

void Engine::Frame(float unscaledSeconds) {
    Scene::SetCurrent(&scene_);
    Time::BeginFrame(unscaledSeconds);

    for (auto& [handle, poll] : polls_) poll();
    ui_.ProcessInput(scene_);

    scene_.RunStarts();

    physics_->Simulate(scene_, Time::deltaTime(), [this](GameObject& a, GameObject& b) {
        scene_.DispatchTrigger(a, b);
        scene_.DispatchTrigger(b, a);
    });

    scene_.RunUpdates();
    scene_.RunRoutines();
    scene_.EndOfFrame();
    if (scene_.LoadCount() != builtLoads_) {  // the scene was rebuilt: the old bodies are gone
        builtLoads_ = scene_.LoadCount();
        physics_->Clear();
        ui_.Reset();
    }
    Input::EndFrame();
}

}  // namespace rg
