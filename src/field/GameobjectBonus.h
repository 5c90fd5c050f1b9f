#pragma once
// A bonus pickup: a small coloured ball that rolls across the board at its own speed and
// shows its kind; lost with debris when it leaves the board.
#include "field/Bonuses.h"
#include "platform/core/Component.h"

class ControladorJoc;
namespace rg {
class Rigidbody;
class Renderer;
class GameObject;
}  // namespace rg

class GameobjectBonus : public rg::ComponentOf<GameobjectBonus> {
public:
    Bonuses::Bonus enumBonus = Bonuses::Bonus::Triplicar;
    ControladorJoc* cj = nullptr;
    rg::Rigidbody* rb = nullptr;
    rg::Renderer* mr = nullptr;
    int velocitat = 0;  // hundredths of a board unit per second
    // The symbol mode's child of the template and its outline child (see BonusKinds).
    static constexpr const char* kNomSimbol = "Simbol";
    static constexpr const char* kNomContorn = "Contorn";

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnTriggerEnter(rg::GameObject& other) override;

    void CorregirVelocitatSiCal();
    void AdaptaDireccioALaNovaVelocitat();
    void PosarAnimacio();

private:
    void MostrarSimbol();
};
