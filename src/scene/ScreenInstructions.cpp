// The instructions: a tall card with the title, the rich text of the rules and bonus colours,
// and Close.
#include "platform/core/Scene.h"
#include "scene/Screens.h"
#include "screen/DadesPantalla.h"
#include "texts/Literals.h"

void BuildInstructions(SceneContext& ctx) {
    DadesPantalla& dp = *ctx.dp;
    Literals& li = *ctx.li;

    constexpr rg::UiRect card{Style::Margin, 470, 1000, 1280};  // top edge between the HUD's time and its second row
    rg::GameObject& panel = ModalPanel(ctx, "PantallaInstruccions", card, Style::Sheet);
    dp.PantallaInstruccions = &panel;
    ctx.Name("PantallaInstruccions", &panel);
    li.TitolInstruccions = &ctx.Label("TitolInstruccions", &panel, {card.x, 1630, card.w, 110}, Style::PanelTitle);
    li.TitolInstruccions->bold = true;
    li.TextInstruccions = &ctx.Label("TextInstruccions", &panel, {90, 660, 900, 960}, 46, rg::TextAlign::TopLeft);
    li.TextInstruccions->richText = true;
    li.TextInstruccions->darkHalo = {0.86f, 0.88f, 0.93f, 0.95f};  // the black bonus's name reads on the sheet
    OnClick(Primary(ctx.MakeButton("BtnTancarInstruccions", &panel, Style::Centred(505, 600, Style::ButtonH),
                                   Style::Secondary, &li.BtnTancarInstruccions, Style::ButtonText)),
            [&dp] { dp.TancarInstruccions(); });
    panel.SetActive(false);
}
