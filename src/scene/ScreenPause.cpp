// The pause screen: a card over the dimmed game with Continue first and largest.
#include "game/ControladorJoc.h"
#include "platform/core/Scene.h"
#include "scene/Screens.h"
#include "screen/DadesPantalla.h"
#include "texts/Literals.h"

// Builds the pause panel once, hidden, and leaves its root in dp and its captions in li.
// Rectangles are in screen coordinates, not relative to the card.
void BuildPause(SceneContext& ctx) {
    DadesPantalla& dp = *ctx.dp;
    Literals& li = *ctx.li;
    ControladorJoc& cj = *ctx.cj;

    // 800 wide at x 140 centres the card on the 1080 screen; it spans y 690 to 1500.
    constexpr rg::UiRect card{140, 690, 800, 810};
    rg::GameObject& pause = ModalPanel(ctx, "PantallaPausa", card);
    dp.PantallaPausa = &pause;
    ctx.Name("PantallaPausa", &pause);
    li.TitolPausa = &ctx.Label("TitolPausa", &pause, {card.x, 1350, card.w, 120}, Style::Title);
    li.TitolPausa->bold = true;

    constexpr float w = 600;
    // y grows upwards, so Continue is on top; the rows below step by 150, ButtonH 125 plus Gap 25.
    OnClick(Primary(ctx.MakeButton("BtnContinuar", &pause, Style::Centred(1180, w, 150), Style::Primary,
                                   &li.BtnContinuar, 60)),
            [&cj] { cj.Continuar(); });
    OnClick(ctx.MakeButton("BtnReiniciarPausa", &pause, Style::Centred(1030, w, Style::ButtonH), Style::Secondary,
                           &li.BtnReiniciarPausa, Style::ButtonText),
            [&cj] { cj.Reiniciar_Click(); });
    // BuildScreens builds the instructions after this panel, so they draw over it.
    OnClick(ctx.MakeButton("BtnInstruccionsPausa", &pause, Style::Centred(880, w, Style::ButtonH), Style::Secondary,
                           &li.BtnInstruccionsPausa, Style::ButtonText),
            [&dp] { dp.ObrirInstruccions(); });
    OnClick(ctx.MakeButton("BtnMenuPrincipalPausa", &pause, Style::Centred(730, w, Style::ButtonH), Style::Quiet,
                           &li.BtnMenuPrincipalPausa, Style::ButtonText),
            [&cj] { cj.MainMenu_Click(); });
    // Left active, the dimmed root would take the touches of the whole screen.
    pause.SetActive(false);
}
