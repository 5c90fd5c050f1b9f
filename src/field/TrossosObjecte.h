#pragma once
// Debris: scatters its pieces at random sizes in the broken object's material, plays the
// break animation, and removes itself when the animation ends.
#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/render/Material.h"

class ControladorJoc;
namespace rg {
class Animator;
class GameObject;
}  // namespace rg

class TrossosObjecte : public rg::ComponentOf<TrossosObjecte> {
public:
    enum class TipusObjecte : int32_t { Cub = 0, GameobjectBonus = 1, Bola = 2 };

    ControladorJoc* cj = nullptr;
    rg::Animator* an = nullptr;
    rg::MaterialPtr material;
    TipusObjecte tipus = TipusObjecte::Cub;
    std::vector<rg::GameObject*> trossosObjecte;  // template: the pieces

    void Awake() override;
    void Start() override;
    void OnAnimationEvent(const std::string& operation) override;
    void RemapReferences(const rg::CloneMap& map) override;

    void Destruir();
};
