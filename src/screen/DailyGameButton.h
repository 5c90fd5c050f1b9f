#pragma once
// The main menu's button for the day's game: shown where the verified board is offered (in the
// last row of buttons, beside Exit when there is one), it asks for the day's ticket and starts the
// game once the ticket is in hand. Why the day's game cannot be played shows in one line under the
// buttons; a service without the day's board hides the button.
#include <functional>

#include "platform/core/Component.h"

class ControladorJoc;
namespace rg {
class GameObject;
class Text;
}  // namespace rg

class DailyGameButton : public rg::ComponentOf<DailyGameButton> {
public:
    ControladorJoc* cj = nullptr;
    rg::GameObject* BtnPartidaDiaria = nullptr;
    rg::Text* TextBtnPartidaDiaria = nullptr;
    rg::Text* AvisPartidaDiaria = nullptr;
    rg::GameObject* BtnSortir = nullptr;  // shares the row with the button when it shows
    float leftX = 0, rightX = 0, centredX = 0;
    // Names the controls for the tools once they first show (before, the menu is as without them).
    std::function<void()> joinIndex;

    void Awake() override;
    void Update() override;
    void Jugar();  // the button

private:
    void JoinOnce();
    void Place(bool shown);

    bool joined_ = false;
    bool placed_ = false;
};
