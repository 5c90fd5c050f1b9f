/*
 * Opens a shared dialog with a question and an action supplied by the caller, and closes it from
 * the yes, no and background buttons or the back action. No and background are wired once in
 * Start; yes is rewired by each PosaMenu.
 */
#include "screen/MenuConfirmacio.h"

#include "game/ControladorJoc.h"
#include "game/Utils.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UiComponents.h"

void MenuConfirmacio::Awake() { cj = Utils::InstanciarCJ(); }

void MenuConfirmacio::Start() {
    if (btnNo) btnNo->onClick.AddListener([this] { DestruirPantalla(); });
    if (btnFons) btnFons->onClick.AddListener([this] { DestruirPantalla(); });
}

void MenuConfirmacio::PosaMenu(Literals::TipusMenuConfirmacio enumMenu, Accio accioAFer) {
    cj->li->CanviaTipusMenuConfirmacioPer(enumMenu);
    if (btnSi) {
        // Without this, a yes would also run the actions of earlier questions.
        for (const int id : escoltesSi_) btnSi->onClick.RemoveListener(id);
        escoltesSi_ = {btnSi->onClick.AddListener([accioAFer] { accioAFer(); }),
                       btnSi->onClick.AddListener([this] { DestruirPantalla(); })};
    }
    // Paired with TornarAccioBackAnterior in DestruirPantalla, which each way of closing goes
    // through.
    cj->SetAccioBack(AccioDestruirPantalla());
    if (pantallaConfirmacio) pantallaConfirmacio->SetActive(true);
}

void MenuConfirmacio::DestruirPantalla() {
    if (pantallaConfirmacio) pantallaConfirmacio->SetActive(false);
    cj->TornarAccioBackAnterior();
}

Accio MenuConfirmacio::AccioDestruirPantalla() {
    return {"DestruirPantalla", [this] { DestruirPantalla(); }};
}
