/*
 * Draws the verified board on the scores screen and switches between it and the ordinary list.
 * Update reads the active VerifiedBoard and rewrites visibility, captions, title, rows and tabs
 * from its state, so the button handlers change the board or chosen_ and then redraw. chosen_ is a
 * zero-based index into the board's top list, shared by the row drawing, the scrolling and the
 * replay request. Nothing on the screen is changed until the board is offered for the first time.
 */
#include "screen/VerifiedBoardView.h"

#include <algorithm>
#include <cctype>

#include "game/ControladorJoc.h"
#include "game/Utils.h"
#include "platform/Facades.h"
#include "platform/core/GameObject.h"
#include "platform/ui/RichText.h"
#include "platform/ui/UiComponents.h"
#include "screen/Colors.h"
#include "texts/Literals.h"

namespace {

constexpr const char* kChosenColour = "#FFD24A";
// The order must follow the numeric values of VerifiedBoard::View, because WriteTabs compares the
// same index with ShownView.
constexpr const char* kTabCaptionKeys[] = {"BtnVistaSempre", "BtnVistaSetmana", "BtnVistaMes", "BtnVistaDia"};

void Show(rg::GameObject* o, bool sn) {
    if (o && o->ActiveSelf() != sn) o->SetActive(sn);
}

std::string Wrap(const std::string& colour, const std::string& s) { return "<color=" + colour + ">" + s + "</color>"; }

// The bound is checked inside the loop, so a string that is too short gives false. The cast is
// needed because isdigit is undefined for negative char values.
bool Digits(const std::string& s, size_t from, size_t count) {
    for (size_t i = from; i < from + count; ++i)
        if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

}  // namespace

void VerifiedBoardView::Awake() { cj = Utils::InstanciarCJ(); }

// Reads the first ten characters as year-month-day and ignores the rest: "2024-03-09" becomes
// "09/03/24". Other shapes give an empty string; digits and dashes are checked, not the range of
// month or day.
std::string VerifiedBoardView::DateText(const std::string& d) {
    if (!Digits(d, 0, 4) || d.size() < 10 || d[4] != '-' || !Digits(d, 5, 2) || d[7] != '-' || !Digits(d, 8, 2))
        return {};
    return d.substr(8, 2) + "/" + d.substr(5, 2) + "/" + d.substr(2, 2);
}

namespace {

std::string RowLine(int place, const VerifiedBoard::Entry& row, bool picked, bool own) {
    const std::string date = VerifiedBoardView::DateText(row.date);
    // The date gets its own colour on ordinary rows alone; on a chosen or own row it would hide
    // the colour wrapped around the line.
    std::string line = std::to_string(place) + ". " + rg::EscapeMarkup(row.name) + "<pos=62%><size=-15>" +
                       (own || picked ? date : Wrap(Colors::colorData, date)) + "</size></pos><pos=81%>" +
                       Utils::DateTimeToString(Utils::IntToDateTime(row.timeMs)) + "</pos>";
    // The choice takes precedence over the highlight, so the player's own row looks like any other
    // chosen row while it is picked.
    if (picked) line = "<b>" + Wrap(kChosenColour, line) + "</b>";
    else if (own) line = Wrap(Colors::colorHighlightedPuntuacioLima, line);
    return line + "\n";
}

}  // namespace

// Places are printed from 1 while chosen counts from 0, so chosen = 2 marks the line that starts
// with "3.". An index outside the list marks none.
std::string VerifiedBoardView::RowsText(const std::vector<VerifiedBoard::Entry>& rows, int chosen,
                                        const std::string& nomUsuari) {
    std::string text;
    for (size_t i = 0; i < rows.size(); ++i)
        text += RowLine(static_cast<int>(i) + 1, rows[i], static_cast<int>(i) == chosen, rows[i].name == nomUsuari);
    return text;
}

std::string VerifiedBoardView::RankText(const VerifiedBoard::RankAnswer& rank, const std::string& heading,
                                        const std::string& nomUsuari) {
    // No rank or no rows gives an empty string, which WriteRows takes as having no rank section to
    // show.
    if (rank.rank <= 0 || rank.rows.empty()) return {};
    // The leading line break leaves a blank line between the list and this section; WriteRows
    // strips it when there is no list above.
    std::string text = "\n<b>" + rg::EscapeMarkup(heading) + ": " + std::to_string(rank.rank) + "</b>\n";
    // These rows print the rank they carry, not their position here, and those without a positive
    // rank are skipped. None is drawn as chosen.
    for (const VerifiedBoard::Entry& row : rank.rows)
        if (row.rank > 0) text += RowLine(row.rank, row, false, row.name == nomUsuari);
    return text;
}

void VerifiedBoardView::JoinOnce() {
    // The resizing below must run once: a second pass would take tabsHeight off the verified list
    // again.
    if (joined_) return;
    joined_ = true;
    if (joinIndex) joinIndex();
    // The switch takes a row under the lists.
    for (rg::Text* rows : {TextPuntuacions, TextPuntuacionsVerificades}) {
        if (!rows) continue;
        auto* rt = rows->gameObject().GetComponent<rg::RectTransform>();
        // Raises the bottom edge and keeps the top: with y = 100, h = 500 and a new bottom of 160,
        // h becomes 440 and the top stays at 600. A list already high enough is left alone.
        if (rt && rowsBottomWhenOffered > rt->rect.y) {
            rt->rect.h -= rowsBottomWhenOffered - rt->rect.y;
            rt->rect.y = rowsBottomWhenOffered;
        }
        // Only the height shrinks here, so the bottom stays and the top comes down to make room
        // for the tabs.
        if (rt && rows == TextPuntuacionsVerificades) rt->rect.h -= tabsHeight;
    }
}

// The two lists exclude each other through shown. The row buttons also need a non-empty list, and
// the replay button needs a platform that can play it.
void VerifiedBoardView::ShowControls(bool offered, bool shown, bool rows) {
    Show(BtnTaulerVerificat, offered);
    if (TextPuntuacions) Show(&TextPuntuacions->gameObject(), !shown);
    if (TextPuntuacionsVerificades) Show(&TextPuntuacionsVerificades->gameObject(), shown);
    Show(BtnVerificadaAnterior, shown && rows);
    Show(BtnVerificadaSeguent, shown && rows);
    Show(BtnVeureVerificada, shown && rows && rg::Application::CanWatchLastGame());
    for (rg::GameObject* tab : BtnVistes) Show(tab, shown);
}

void VerifiedBoardView::FollowChosenRow() {
    if (!TextPuntuacionsVerificades) return;
    rg::Text& t = *TextPuntuacionsVerificades;
    const auto* rt = t.gameObject().GetComponent<rg::RectTransform>();
    // Every line ends in a line break, the rank's below the list too.
    const auto lines = std::count(t.text.begin(), t.text.end(), '\n');
    if (!rt || t.contentHeight <= 0 || lines == 0) return;
    // Takes all lines as equally tall. With 50 lines in a height of 1000, each is 20; row 30 spans
    // 600 to 620, so a view 400 high at offset 0 scrolls to 220, just enough to show it.
    const float line = t.contentHeight / static_cast<float>(lines);
    const float top = line * static_cast<float>(chosen_);
    if (top < t.scrollOffset) t.scrollOffset = top;
    if (top + line > t.scrollOffset + rt->rect.h) t.scrollOffset = top + line - rt->rect.h;
}

void VerifiedBoardView::WriteRows(const VerifiedBoard& board) {
    if (!TextPuntuacionsVerificades || !cj || !cj->li) return;
    rg::Text& t = *TextPuntuacionsVerificades;
    if (!board.Top()) {
        t.text = cj->li->GetLiteral("TextCarregantPuntuacions");
        t.alignment = rg::TextAlign::TopCenter;
        return;
    }
    const auto& rows = *board.Top();
    // A new list can be shorter than the old one, so the choice is pulled back into range. The
    // inner max keeps the upper bound at 0 for an empty list, as clamp needs bounds in order.
    chosen_ = std::clamp(chosen_, 0, std::max(0, static_cast<int>(rows.size()) - 1));
    const std::string rank =
        board.YourRank() ? RankText(*board.YourRank(), cj->li->GetLiteral("TextElTeuLloc"), cj->nomUsuari) : "";
    t.alignment = rows.empty() && rank.empty() ? rg::TextAlign::TopCenter : rg::TextAlign::TopLeft;
    // The rank follows the list if there is one, stands alone without its leading line break if
    // not, and a message appears when both are missing.
    if (!rows.empty()) t.text = RowsText(rows, chosen_, cj->nomUsuari) + rank;
    else if (!rank.empty()) t.text = rank.substr(1);
    else t.text = cj->li->GetLiteral(board.TopFailed() ? "TextTaulerNoDisponible" : "NoHiHaPuntuacions");
}

// Uses cj->li without a check; Update calls it only after testing both pointers, and the same
// holds for Title.
void VerifiedBoardView::WriteTabs(const VerifiedBoard& board) {
    for (size_t i = 0; i < TextBtnVistes.size(); ++i) {
        if (!TextBtnVistes[i]) continue;
        TextBtnVistes[i]->text = cj->li->GetLiteral(kTabCaptionKeys[i]);
        const bool chosen = static_cast<size_t>(board.ShownView()) == i;
        TextBtnVistes[i]->bold = chosen;
        if (auto* image = BtnVistes[i] ? BtnVistes[i]->GetComponent<rg::Image>() : nullptr)
            image->color = chosen ? chosenTabColour : tabColour;
    }
}

std::string VerifiedBoardView::Title(const VerifiedBoard& board) const {
    if (!board.Shown()) return cj->li->GetLiteral("TitolPuntuacions");
    switch (board.ShownView()) {
        case VerifiedBoard::View::Week: return cj->li->GetLiteral("TitolPuntuacionsSetmana");
        case VerifiedBoard::View::Month: return cj->li->GetLiteral("TitolPuntuacionsMes");
        case VerifiedBoard::View::Day: {
            std::string title = cj->li->GetLiteral("TitolPuntuacionsDia");
            const std::string date = DateText(board.Day());
            // The date replaces the "{0}" mark in the literal; a text without the mark is used
            // unchanged.
            const size_t at = title.find("{0}");
            if (at != std::string::npos) title.replace(at, 3, date);
            return title;
        }
        default: return cj->li->GetLiteral("TitolPuntuacionsVerificades");
    }
}

void VerifiedBoardView::Update() {
    VerifiedBoard* board = VerifiedBoard::Active();
    const bool offered = board && board->Offered();
    if (!offered) return;  // the screen stays exactly as without the board
    JoinOnce();
    const bool open = PantallaPuntuacions && PantallaPuntuacions->ActiveInHierarchy();
    // wasOpen_ still holds the previous Update's value, so this runs on opening and not on each
    // frame; the player can then switch views freely. It precedes the fetch so that the Shown test
    // there sees the day's list selected.
    if (open && !wasOpen_ && board->DailyGame()) {  // the day's game is ranked on the day's list
        board->Show(true);
        board->ShowView(VerifiedBoard::View::Day);
        chosen_ = 0;
    }
    if (open && !wasOpen_ && board->Shown()) board->FetchTop();  // a fresh list each time it opens
    wasOpen_ = open;
    const bool shown = board->Shown();
    const bool rows = board->Top() && !board->Top()->empty();
    ShowControls(true, shown, rows);
    if (TextBtnTaulerVerificat && cj && cj->li)
        TextBtnTaulerVerificat->text = cj->li->GetLiteral(shown                    ? "BtnTaulerTots"
                                                          : board->TicketRefused() ? "BtnTaulerVerificatSenseTiquet"
                                                                                   : "BtnTaulerVerificat");
    if (cj && cj->li && cj->li->TitolPuntuacions)  // the board in view names itself
        cj->li->TitolPuntuacions->text = Title(*board);
    // Passed on at each Update, so a change of name reaches the board without a separate notice.
    if (cj) board->SetPlayerName(cj->nomUsuari);
    if (TextBtnVeureVerificada && cj && cj->li) {
        const VerifiedBoard::Watching w = board->WatchState();
        TextBtnVeureVerificada->text =
            cj->li->GetLiteral(w == VerifiedBoard::Watching::Loading  ? "TextCarregantRepeticio"
                               : w == VerifiedBoard::Watching::Failed ? "TextRepeticioNoDisponible"
                                                                      : "BtnVeureVerificada");
    }
    if (shown) WriteRows(*board);
    if (shown && cj && cj->li) WriteTabs(*board);
    // The refresh waits for the list of the board shown.
    if (auto* refresh = BtnActualitzarPuntuacions ? BtnActualitzarPuntuacions->GetComponent<rg::Button>() : nullptr)
        if (shown || wasShown_)
            refresh->interactable = shown ? !board->TopPending() : !cj || !cj->puntuacionsPendentsDeMostrar;
    // Keeps the refresh button under this method's control for one Update after leaving the
    // verified board, enough to set it by the ordinary list's pending state. After that it is left
    // alone.
    wasShown_ = shown;
}

void VerifiedBoardView::CanviarTauler() {
    VerifiedBoard* board = VerifiedBoard::Active();
    if (!board || !board->Offered()) return;
    board->Show(!board->Shown());
    // The index and scroll position belonged to the other list, so both start again from the top.
    chosen_ = 0;
    if (TextPuntuacionsVerificades) TextPuntuacionsVerificades->scrollOffset = 0;
    // Redraws at once instead of waiting for the next frame.
    Update();
}

// Ignored unless the verified board is on view, since the tabs belong to it.
void VerifiedBoardView::TriarVista(VerifiedBoard::View view) {
    VerifiedBoard* board = VerifiedBoard::Active();
    if (!board || !board->Shown()) return;
    board->ShowView(view);
    chosen_ = 0;
    if (TextPuntuacionsVerificades) TextPuntuacionsVerificades->scrollOffset = 0;
    Update();
}

void VerifiedBoardView::TriarFila(int step) {
    VerifiedBoard* board = VerifiedBoard::Active();
    if (!board || !board->Top() || board->Top()->empty()) return;
    const int last = static_cast<int>(board->Top()->size()) - 1;
    // Stops at the ends instead of wrapping: on the last row, a step of 1 changes nothing.
    chosen_ = std::clamp(chosen_ + step, 0, last);
    // The text must be rewritten first, because FollowChosenRow counts its lines.
    WriteRows(*board);
    FollowChosenRow();
}

void VerifiedBoardView::VeureFila() {
    VerifiedBoard* board = VerifiedBoard::Active();
    // chosen_ was clamped against the list last drawn, and the board may hold a shorter one by
    // now. The test also covers an empty list, where 0 >= 0 returns.
    if (!board || !board->Top() || chosen_ >= static_cast<int>(board->Top()->size())) return;
    board->Watch((*board->Top())[static_cast<size_t>(chosen_)].id);
}
