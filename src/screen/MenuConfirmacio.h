#pragma once
// The one reusable yes/no dialog: asks the question of a kind, runs the caller's action on
// yes, takes over the back key while open and gives it back when it closes.
#include <vector>

#include "game/Accio.h"
#include "platform/core/Component.h"
#include "texts/Literals.h"

class ControladorJoc;
namespace rg {
class GameObject;
class Button;
}  // namespace rg

class MenuConfirmacio : public rg::ComponentOf<MenuConfirmacio> {
public:
    ControladorJoc* cj = nullptr;
    rg::GameObject* pantallaConfirmacio = nullptr;
    rg::Button* btnSi = nullptr;
    rg::Button* btnNo = nullptr;
    rg::Button* btnFons = nullptr;

    void Awake() override;
    void Start() override;

    void PosaMenu(Literals::TipusMenuConfirmacio enumMenu, Accio accioAFer);
    void DestruirPantalla();
    Accio AccioDestruirPantalla();

private:
    // The yes listeners the last PosaMenu attached; the button's other listeners (its sound) stay.
    std::vector<int> escoltesSi_;
};
