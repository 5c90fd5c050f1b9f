#pragma once
// A placed cube: locks onto the board when it reaches it, stays loose while stacked, and
// leaves debris when it is destroyed.
#include "platform/core/Component.h"

class ControladorJoc;
namespace rg {
class Rigidbody;
class Collider;
class Renderer;
}  // namespace rg

class Cub : public rg::ComponentOf<Cub> {
public:
    ControladorJoc* cj = nullptr;
    rg::Rigidbody* rb = nullptr;
    rg::Collider* cl = nullptr;
    rg::Renderer* mr = nullptr;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void PosarAnimacio();
};
