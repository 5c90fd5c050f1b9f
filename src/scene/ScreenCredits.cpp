// The credits: contact and music author, the version, and Close.
#include "platform/core/Scene.h"
#include "scene/Screens.h"
#include "screen/DadesPantalla.h"
#include "texts/Literals.h"

// Builds the credits panel, stores its pointers in the screen data and the texts component, and
// leaves it hidden.
void BuildCredits(SceneContext& ctx) {
    DadesPantalla& dp = *ctx.dp;
    Literals& li = *ctx.li;

    constexpr rg::UiRect card{140, 690, 800, 810};
    rg::GameObject& panel = ModalPanel(ctx, "PantallaCredits", card);
    dp.PantallaCredits = &panel;
    ctx.Name("PantallaCredits", &panel);
    // The card spans y 690 to 1500; this title takes 1350 to 1470, and the credits text below it
    // ends at 1330.
    li.TitolCredits = &ctx.Label("TitolCredits", &panel, {card.x, 1350, card.w, 120}, Style::PanelTitle);
    li.TitolCredits->bold = true;
    li.TextCredits = &ctx.Label("TextCredits", &panel, {180, 1000, 720, 330}, Style::Body, rg::TextAlign::TopCenter);
    li.TextCredits->richText = true;
    li.TextVersio = &ctx.Label("TextVersio", &panel, {180, 900, 720, 70}, Style::Small);
    li.TextVersio->color = Style::Caption;
    // The lambda refers to the component itself, not to ctx, so it does not depend on the context
    // outliving the build.
    OnClick(Primary(ctx.MakeButton("BtnTancarCredits", &panel, Style::Centred(730, 600, Style::ButtonH),
                                   Style::Secondary, &li.BtnTancarCredits, Style::ButtonText)),
            [&dp] { dp.TancarCredits(); });
    panel.SetActive(false);
}
