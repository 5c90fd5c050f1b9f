#pragma once
// The verified board on the Top 100 screen: a switch between the two boards (shown only where the
// service offers the verified one), the verified board's lists (all time, this week, this month,
// the day's) as tabs above its rows with one of them chosen, the control that watches the chosen
// row's game, and the player's own rank under the list when the list does not hold the name.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "scores/VerifiedBoard.h"

class ControladorJoc;
namespace rg {
class GameObject;
class Text;
}  // namespace rg

class VerifiedBoardView : public rg::ComponentOf<VerifiedBoardView> {
public:
    ControladorJoc* cj = nullptr;
    rg::GameObject* PantallaPuntuacions = nullptr;
    rg::Text* TextPuntuacions = nullptr;             // the peer board's rows
    rg::Text* TextPuntuacionsVerificades = nullptr;  // the verified board's rows
    rg::GameObject* BtnTaulerVerificat = nullptr;    // the switch
    rg::GameObject* BtnVerificadaAnterior = nullptr;
    rg::GameObject* BtnVerificadaSeguent = nullptr;
    rg::GameObject* BtnVeureVerificada = nullptr;
    rg::GameObject* BtnActualitzarPuntuacions = nullptr;  // refreshes whichever board shows
    rg::Text* TextBtnTaulerVerificat = nullptr;
    rg::Text* TextBtnVeureVerificada = nullptr;
    // The lists' tabs, in the order of VerifiedBoard::View.
    std::array<rg::GameObject*, 4> BtnVistes{};
    std::array<rg::Text*, 4> TextBtnVistes{};
    float tabsHeight = 0;  // taken from the top of the verified rows once the board is offered
    rg::Color tabColour, chosenTabColour;
    // Where the rows go once the switch takes its place below them.
    float rowsBottomWhenOffered = 0;
    // Names the controls for the tools once the board is offered (before, the scene is as without it).
    std::function<void()> joinIndex;

    void Awake() override;
    void Update() override;

    void CanviarTauler();  // the switch
    void TriarVista(VerifiedBoard::View view);
    void TriarFila(int step);
    void VeureFila();

    int FilaTriada() const { return chosen_; }
    // The rows as the Top 100 shows them, the chosen one marked.
    static std::string RowsText(const std::vector<VerifiedBoard::Entry>& rows, int chosen,
                                const std::string& nomUsuari);
    // The player's rank under the list: the heading, then the rows around it with their places.
    static std::string RankText(const VerifiedBoard::RankAnswer& rank, const std::string& heading,
                                const std::string& nomUsuari);
    // "YYYY-MM-DDTHH:MM:SSZ" as "DD/MM/YY"; "" for anything else.
    static std::string DateText(const std::string& date);

private:
    void JoinOnce();
    void ShowControls(bool offered, bool shown, bool rows);
    void WriteRows(const VerifiedBoard& board);
    void WriteTabs(const VerifiedBoard& board);
    std::string Title(const VerifiedBoard& board) const;
    void FollowChosenRow();

    bool joined_ = false;
    bool wasOpen_ = false;
    bool wasShown_ = false;
    int chosen_ = 0;
};
