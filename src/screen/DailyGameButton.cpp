/*
 * Polls the active VerifiedBoard on each Update and derives from its daily state whether the
 * button shows, where it sits, which notice is displayed and whether it can be pressed. A press
 * merely passes the request to the board through Jugar; a later Update finds the start ready and
 * launches the game through the controller. Nothing is touched until there is a button or a notice
 * to show, and from then on the controls follow the state in both directions.
 */
#include "screen/DailyGameButton.h"

#include "game/ControladorJoc.h"
#include "game/Utils.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UiComponents.h"
#include "scores/VerifiedBoard.h"
#include "texts/Literals.h"

namespace {

void Show(rg::GameObject* o, bool sn) {
    if (o && o->ActiveSelf() != sn) o->SetActive(sn);
}

// Rectangles are the screen's, not the parent's: the caption moves with its button.
void MoveBy(rg::GameObject& o, float dx) {
    // The same shift goes to each descendant, since moving a parent's rectangle does not carry its
    // children along.
    if (auto* rt = o.GetComponent<rg::RectTransform>()) rt->rect.x += dx;
    for (rg::GameObject* child : o.transform.Children()) MoveBy(*child, dx);
}

void MoveTo(rg::GameObject* o, float x) {
    // The target is turned into a shift: from x = 100 to a target of 40, the button and its
    // children all move by -60.
    if (auto* rt = o ? o->GetComponent<rg::RectTransform>() : nullptr) MoveBy(*o, x - rt->rect.x);
}

// The line that says why the day's game is not played; "" when nothing is amiss.
const char* NoticeKey(VerifiedBoard::Daily state) {
    switch (state) {
        case VerifiedBoard::Daily::NotOffered: return "AvisPartidaDiariaNoOferta";
        case VerifiedBoard::Daily::Refused: return "AvisPartidaDiariaRefusada";
        case VerifiedBoard::Daily::NoReply: return "AvisPartidaDiariaSenseResposta";
        default: return "";
    }
}

}  // namespace

void DailyGameButton::Awake() { cj = Utils::InstanciarCJ(); }

void DailyGameButton::JoinOnce() {
    if (joined_) return;
    joined_ = true;
    if (joinIndex) joinIndex();
}

void DailyGameButton::Place(bool shown) {
    // Works on changes of visibility only. Starting from false, a first call with false moves
    // nothing. When the button hides, Exit returns to the centre if it is active.
    if (placed_ == shown) return;
    placed_ = shown;
    const bool exitShown = BtnSortir && BtnSortir->ActiveSelf();
    MoveTo(BtnPartidaDiaria, exitShown ? leftX : centredX);
    if (exitShown) MoveTo(BtnSortir, shown ? rightX : centredX);
}

void DailyGameButton::Update() {
    VerifiedBoard* board = VerifiedBoard::Active();
    if (!board) return;
    const VerifiedBoard::Daily state = board->DailyState();
    const std::string notice = NoticeKey(state);
    const bool shown = board->Offered() && state != VerifiedBoard::Daily::NotOffered;
    // Once joined, this exit no longer applies, so a button or notice that has been shown can be
    // hidden again below.
    if (!shown && notice.empty() && !joined_) return;  // the menu stays exactly as without the board
    JoinOnce();
    Place(shown);
    Show(BtnPartidaDiaria, shown);
    if (cj && cj->li) {
        if (TextBtnPartidaDiaria)
            TextBtnPartidaDiaria->text = cj->li->GetLiteral(
                state == VerifiedBoard::Daily::Asking ? "TextCarregantPuntuacions" : "BtnPartidaDiaria");
        if (AvisPartidaDiaria && !notice.empty()) AvisPartidaDiaria->text = cj->li->GetLiteral(notice);
    }
    if (AvisPartidaDiaria) Show(&AvisPartidaDiaria->gameObject(), !notice.empty());
    // Asking and Ready disable the button, so it cannot be pressed again between the request and
    // the start of the game.
    if (auto* button = BtnPartidaDiaria ? BtnPartidaDiaria->GetComponent<rg::Button>() : nullptr)
        button->interactable = state != VerifiedBoard::Daily::Asking && state != VerifiedBoard::Daily::Ready;
    if (board->TakeDailyStart() && cj) cj->Jugar();
}

void DailyGameButton::Jugar() {
    if (VerifiedBoard* board = VerifiedBoard::Active()) board->PlayDaily();
}
