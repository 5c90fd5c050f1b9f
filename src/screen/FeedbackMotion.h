#pragma once
// The motion that answers the game's events, drawn on top of the simulation: a new or landed
// cube squashes, a cube a ball hits flashes, a lost ball flashes the board's edges, a collected
// pickup bursts in its colour, the timer pulses when a record is passed, and a refused cube
// shows a red preview that shakes where it would have gone. It only sets presentation offsets
// (Renderer::visualScale, visualOffset, flash; RectTransform::visualScale) and moves its own
// objects, which have no collider and no tag: no body moves, no rule state changes. It runs on
// the unscaled clock, so an answer ends on time in a pause or after a game over.
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/Component.h"
#include "platform/render/Material.h"

struct GameEvent;
class GestionarCubs;
namespace rg {
class GameObject;
class Text;
}  // namespace rg

class FeedbackMotion : public rg::ComponentOf<FeedbackMotion> {
public:
    // Seconds each answer lasts.
    static constexpr float kSquash = 0.16f, kHitFlash = 0.08f, kEdgeFlash = 0.25f, kBurst = 0.3f, kPulse = 0.3f,
                           kRefused = 0.25f;

    // Scene: where a refused cube would have gone, and what answers draw on.
    GestionarCubs* gc = nullptr;
    rg::Text* timer = nullptr;
    std::vector<rg::GameObject*> burst;  // small spheres sharing burstMaterial
    rg::MaterialPtr burstMaterial;
    std::vector<rg::GameObject*> edges;  // the board's four edge strips, sharing edgeMaterial
    rg::MaterialPtr edgeMaterial;
    rg::GameObject* refused = nullptr;  // the red preview cube
    rg::MaterialPtr refusedMaterial;

    void Answer(const GameEvent& event);
    void Update() override;

    // Answers still running, for tests: cubes squashing or flashing, and the others by name.
    size_t CubesAnswered() const { return cubes_.size(); }
    bool Running(float age, float length) const { return age >= 0 && age < length; }
    float BurstAge() const { return burstAge_; }
    float EdgeAge() const { return edgeAge_; }
    float RefusedAge() const { return refusedAge_; }
    float PulseAge() const { return pulseAge_; }

private:
    struct CubeAnswer {
        uint64_t id;
        float age;
        bool squash;  // else a flash
    };
    void Show(float dt);
    void ShowCubes(float dt);
    void ShowBurst();
    void ShowEdges();
    void ShowRefused();
    void ShowPulse();

    std::vector<CubeAnswer> cubes_;
    float burstAge_ = -1, edgeAge_ = -1, refusedAge_ = -1, pulseAge_ = -1;
    glm::vec3 burstAt_{0.0f}, refusedAt_{0.0f};
};
