// The confirmation dialog: a dark veil over the whole screen (a touch on it answers No) and a
// box with the title, the question, Yes and No. The box takes its own touches.
#include "platform/core/Scene.h"
#include "scene/Screens.h"
#include "screen/MenuConfirmacio.h"
#include "texts/Literals.h"

void BuildDialog(SceneContext& ctx) {
    MenuConfirmacio& mc = *ctx.mc;
    Literals& li = *ctx.li;

    rg::GameObject& dialog = ctx.Rect("pantallaConfirmacio", nullptr, {0, 0, Layout::ScreenW, Layout::ScreenH});
    mc.pantallaConfirmacio = &dialog;
    dialog.GetComponent<rg::RectTransform>()->modal = true;
    ctx.Name("pantallaConfirmacio", &dialog);
    rg::GameObject& veil = ctx.Rect("btnFons", &dialog, {0, 0, Layout::ScreenW, Layout::ScreenH});
    veil.AddComponent<rg::Image>().color = {0, 0, 0, 0.65f};
    mc.btnFons = &veil.AddComponent<rg::Button>();
    SceneContext::AnswerPresses(*mc.btnFons);
    ctx.Name("btnFons", &veil);

    constexpr rg::UiRect box{110, 690, 860, 560};
    ctx.Panel("Caixa", &dialog, box, {0.11f, 0.12f, 0.17f, 1});
    li.TextTitolConfirmacio = &ctx.Label("TextTitolConfirmacio", &dialog, {150, 1120, 780, 100}, 60);
    li.TextTitolConfirmacio->bold = true;
    li.TextConfirmacio = &ctx.Label("TextConfirmacio", &dialog, {150, 890, 780, 220}, Style::Body);
    li.TextConfirmacio->richText = true;
    // Every question here loses something on Yes (a game, a score, the program): No is the keys'
    // first choice, so Return keeps what there is.
    mc.btnSi = &ctx.MakeButton("btnSi", &dialog, {150, 730, 370, 130}, Style::Primary, &li.BtnSi, 58);
    mc.btnNo = &Primary(ctx.MakeButton("btnNo", &dialog, {560, 730, 370, 130}, Style::Secondary, &li.BtnNo, 58));
    dialog.SetActive(false);
}
