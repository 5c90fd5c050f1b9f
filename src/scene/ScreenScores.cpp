// The Top 100: a tall card with the title, the leaderboard's rich text (rank and name, then the
// date and the time at fixed stops), Refresh and Close.
#include "platform/core/Scene.h"
#include "scene/SceneIndex.h"
#include "scene/Screens.h"
#include "screen/DadesPantalla.h"
#include "texts/Literals.h"

void BuildScores(SceneContext& ctx) {
    DadesPantalla& dp = *ctx.dp;
    Literals& li = *ctx.li;

    constexpr rg::UiRect card{Style::Margin, 470, 1000, 1280};  // top edge between the HUD's time and its second row
    rg::GameObject& panel = ModalPanel(ctx, "PantallaPuntuacions", card);
    dp.PantallaPuntuacions = &panel;
    ctx.Name("PantallaPuntuacions", &panel);
    li.TitolPuntuacions = &ctx.Label("TitolPuntuacions", &panel, {card.x, 1630, card.w, 110}, Style::PanelTitle);
    li.TitolPuntuacions->bold = true;
    dp.TextPuntuacions = &ctx.Label("TextPuntuacions", &panel, {80, 660, 920, 960}, 36, rg::TextAlign::TopLeft);
    dp.TextPuntuacions->richText = true;
    dp.TextPuntuacions->scrollable = true;  // a hundred rows: drag or wheel to see them all
    ctx.Name("TextPuntuacions", dp.TextPuntuacions);

    constexpr rg::UiRect left{80, 505, 450, Style::ButtonH};
    constexpr rg::UiRect right{550, 505, 450, Style::ButtonH};
    rg::Button& refresh = ctx.MakeButton("BtnActualitzarPuntuacions", &panel, left, Style::Secondary,
                                         &li.BtnActualitzarPuntuacions, Style::ButtonText);
    OnClick(refresh, [&dp] { dp.ActualitzaPuntuacionsPeticio(); });
    dp.BtnActualitzarPuntuacions = &refresh.gameObject();
    OnClick(Primary(ctx.MakeButton("BtnTancarPuntuacions", &panel, right, Style::Quiet, &li.BtnTancarPuntuacions,
                                   Style::ButtonText)),
            [&dp] { dp.TancarPuntuacions(); });
    // No operation resets the online scores: the button exists for its caption and stays hidden.
    rg::Button& reset =
        ctx.MakeButton("BtnReiniciarPuntuacions", &panel, left, Style::Quiet, &li.BtnReiniciarPuntuacions, 40);
    dp.BtnReiniciarPuntuacions = &reset.gameObject();
    dp.BtnReiniciarPuntuacions->SetActive(false);
    panel.SetActive(false);
}
