#pragma once
// The engine's frame, written once:
//   1. input: device polls (web replies, vibrator, ads), then UI events from the pointer
//   2. starts of components created since the last frame
//   3. physics steps, each followed by its contact-begin events
//   4. frame steps (Update)
//   5. waiting routines
//   6. end-of-frame destruction and scene load
// Drawing is the caller's, after Frame returns.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Scene.h"
#include "platform/physics/Physics.h"
#include "platform/ui/UiSystem.h"

namespace rg {

class Engine {
public:
    explicit Engine(std::unique_ptr<PhysicsWorld> physics);
    ~Engine();

    Scene& GetScene() { return scene_; }
    PhysicsWorld& GetPhysics() { return *physics_; }

    // Builds the named scene at once (application start).
    bool LoadFirstScene(const std::string& name);
    void Frame(float unscaledSeconds);
    // Runs at the start of every frame's input step; returns a handle for RemoveFramePoll.
    int AddFramePoll(std::function<void()> poll) {
        polls_.push_back({nextPoll_, std::move(poll)});
        return nextPoll_++;
    }
    void RemoveFramePoll(int handle) {
        std::erase_if(polls_, [handle](const auto& p) { return p.first == handle; });
    }

private:
    Scene scene_;
    std::unique_ptr<PhysicsWorld> physics_;
    UiSystem ui_;
    std::vector<std::pair<int, std::function<void()>>> polls_;
    int nextPoll_ = 1;
    int64_t builtLoads_ = 0;
};

}  // namespace rg
