#pragma once
// The ball: moves in the board plane at exactly the controller's speed, keeps both horizontal
// velocity components at least a threshold in size, breaks the cubes it touches, collects
// pickups, and is lost with debris when it leaves the board.
#include <glm/vec3.hpp>

#include "platform/core/Component.h"
#include "platform/render/Material.h"

class ControladorJoc;
namespace rg {
class Rigidbody;
class Renderer;
class GameObject;
}  // namespace rg

class Bola : public rg::ComponentOf<Bola> {
public:
    ControladorJoc* cj = nullptr;
    rg::Rigidbody* rb = nullptr;
    rg::Renderer* mr = nullptr;
    rg::MaterialPtr materialDefault;     // template
    rg::MaterialPtr materialIrrompible;  // template
    rg::MaterialPtr mat1;
    rg::MaterialPtr mat2;
    // The velocity at the end of the last frame step; only to tell a wall's bounce (presentation).
    glm::vec3 velocitatVista{0.0f};

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnTriggerEnter(rg::GameObject& other) override;
    void OnDestroy() override;

    bool ForaDeLimits() const;
    void CorregirVelocitatSiCal();
    void AdaptarDireccioALaNovaVelocitat();
    void PosarMaterialDefault();
    void PosarMaterialIrrompible();
    void PosarAnimacio();
};
