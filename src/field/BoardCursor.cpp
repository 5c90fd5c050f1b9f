#include "field/BoardCursor.h"

#include <algorithm>

#include "field/GestionarCubs.h"
#include "game/ControladorJoc.h"
#include "game/Utils.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiComponents.h"
#include "platform/ui/UiFocus.h"

void BoardCursor::Awake() { cj = Utils::InstanciarCJ(); }

// The board takes the focus only during play; the preview the cursor showed goes when it leaves.
void BoardCursor::Update() {
    if (target) target->enabled = cj->estat == ControladorJoc::Estat::Jugant;
    const bool actiu = Actiu();
    if (mostravaPrevisualitzacio_ && !actiu && !cj->pointerADins && cj->gc) cj->gc->MostrarCubSilueta(false);
    mostravaPrevisualitzacio_ = actiu;
    MostrarMarc(actiu);
}

// The frame over the cell: the board square on screen holds the 10 x 10 cells as the board
// camera shows them in play.
void BoardCursor::MostrarMarc(bool sn) {
    if (!marc) return;
    marc->SetActive(sn);
    const auto* area = target ? target->gameObject().GetComponent<rg::RectTransform>() : nullptr;
    auto* rt = marc->GetComponent<rg::RectTransform>();
    if (!sn || !area || !rt) return;
    const float w = area->rect.w / 10, h = area->rect.h / 10;
    rt->rect = {area->rect.x + static_cast<float>(col) * w, area->rect.y + static_cast<float>(row) * h, w, h};
}

void BoardCursor::OnKey(rg::NavKey key) {
    switch (key) {
        case rg::NavKey::Up: row = std::min(row + 1, 9); break;
        case rg::NavKey::Down: row = std::max(row - 1, 0); break;
        case rg::NavKey::Left: col = std::max(col - 1, 0); break;
        case rg::NavKey::Right: col = std::min(col + 1, 9); break;
        case rg::NavKey::Press: cj->DeixarCub(PosCella()); break;
        default: break;
    }
}

bool BoardCursor::Actiu() const {
    const rg::UiFocus* focus = gameObject().GetScene().KeyFocus();
    return focus && focus->Shown() && target && target->enabled && focus->FocusedId() == target->gameObject().Id();
}

glm::vec3 BoardCursor::PosCella() const {
    return {static_cast<float>(col) - 4.5f, 0.5f, static_cast<float>(row) - 4.5f};
}
