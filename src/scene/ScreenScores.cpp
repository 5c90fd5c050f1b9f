// The Top 100: a tall card with the title, the leaderboard's rich text (rank and name, then the
// date and the time at fixed stops), Refresh and Close; where the service offers the verified
// board, a row under the list switches to it, chooses one of its rows and watches that game, and
// tabs above its rows choose its list (all time, this week, this month, the day's).
#include <memory>

#include "platform/core/Scene.h"
#include "scene/SceneIndex.h"
#include "scene/Screens.h"
#include "screen/DadesPantalla.h"
#include "screen/VerifiedBoardView.h"
#include "texts/Literals.h"

namespace {

constexpr float kVerifiedRowY = 660, kVerifiedRowH = 110;
constexpr float kSmallestRunShare = 0.72f;  // of the rows' text size: the dates' smaller size
constexpr float kVerifiedRowsBottom = kVerifiedRowY + kVerifiedRowH + 20;
constexpr float kRowsTop = 1620, kTabH = 90, kTabGap = 12;

// The verified board's controls, named for the tools only once the board is offered: a run
// without it lists exactly what it listed before.
void BuildVerifiedRow(SceneContext& ctx, rg::GameObject& panel) {
    SceneIndex& index = *ctx.index;
    const size_t objectsBefore = index.objects.size(), labelsBefore = index.labels.size();

    rg::GameObject& holder = ctx.scene.CreateObject("VerifiedBoardView");
    VerifiedBoardView& view = holder.AddComponent<VerifiedBoardView>();
    view.PantallaPuntuacions = &panel;
    view.TextPuntuacions = ctx.dp->TextPuntuacions;
    view.BtnActualitzarPuntuacions = ctx.dp->BtnActualitzarPuntuacions;
    view.rowsBottomWhenOffered = kVerifiedRowsBottom;
    rg::Text& rows = ctx.Label("TextPuntuacionsVerificades", &panel, {80, 660, 920, 960}, 36, rg::TextAlign::TopCenter);
    rows.richText = true;
    rows.scrollable = true;
    rows.smallestRunShare = kSmallestRunShare;
    rows.gameObject().SetActive(false);
    ctx.Name("TextPuntuacionsVerificades", &rows);
    view.TextPuntuacionsVerificades = &rows;

    rg::Button& toggle = ctx.MakeButton("BtnTaulerVerificat", &panel, {80, kVerifiedRowY, 300, kVerifiedRowH},
                                        Style::Secondary, &view.TextBtnTaulerVerificat, 40);
    OnClick(toggle, [&view] { view.CanviarTauler(); });
    view.BtnTaulerVerificat = &toggle.gameObject();
    // Arrows as captions: the same in every language.
    rg::Text* arrow = nullptr;
    rg::Button& previous = ctx.MakeButton("BtnVerificadaAnterior", &panel, {400, kVerifiedRowY, 110, kVerifiedRowH},
                                          Style::Quiet, &arrow, 48);
    arrow->text = "<";
    rg::Button& next = ctx.MakeButton("BtnVerificadaSeguent", &panel, {525, kVerifiedRowY, 110, kVerifiedRowH},
                                      Style::Quiet, &arrow, 48);
    arrow->text = ">";
    OnClick(previous, [&view] { view.TriarFila(-1); });
    OnClick(next, [&view] { view.TriarFila(1); });
    view.BtnVerificadaAnterior = &previous.gameObject();
    view.BtnVerificadaSeguent = &next.gameObject();
    rg::Button& watch = ctx.MakeButton("BtnVeureVerificada", &panel, {650, kVerifiedRowY, 350, kVerifiedRowH},
                                       Style::Primary, &view.TextBtnVeureVerificada, 40);
    OnClick(watch, [&view] { view.VeureFila(); });
    view.BtnVeureVerificada = &watch.gameObject();
    // The verified board's lists as tabs above its rows.
    static constexpr const char* kTabNames[] = {"BtnVistaSempre", "BtnVistaSetmana", "BtnVistaMes", "BtnVistaDia"};
    constexpr float tabW = (920 - 3 * kTabGap) / 4;
    for (size_t i = 0; i < view.BtnVistes.size(); ++i) {
        const float x = 80 + static_cast<float>(i) * (tabW + kTabGap);
        rg::Button& tab = ctx.MakeButton(kTabNames[i], &panel, {x, kRowsTop - kTabH, tabW, kTabH}, Style::Quiet,
                                         &view.TextBtnVistes[i], 34);
        const auto shown = static_cast<VerifiedBoard::View>(i);
        OnClick(tab, [&view, shown] { view.TriarVista(shown); });
        view.BtnVistes[i] = &tab.gameObject();
        tab.gameObject().SetActive(false);
    }
    view.tabsHeight = kTabH + 20;
    view.tabColour = Style::Quiet;
    view.chosenTabColour = Style::Secondary;
    for (rg::GameObject* control :
         {view.BtnTaulerVerificat, view.BtnVerificadaAnterior, view.BtnVerificadaSeguent, view.BtnVeureVerificada})
        control->SetActive(false);

    auto objects = std::make_shared<std::vector<SceneIndex::Entry<rg::GameObject>>>(
        index.objects.begin() + static_cast<std::ptrdiff_t>(objectsBefore), index.objects.end());
    auto labels = std::make_shared<std::vector<SceneIndex::Entry<rg::Text>>>(
        index.labels.begin() + static_cast<std::ptrdiff_t>(labelsBefore), index.labels.end());
    labels->push_back({"BtnTaulerVerificatText", view.TextBtnTaulerVerificat});
    labels->push_back({"BtnVeureVerificadaText", view.TextBtnVeureVerificada});
    for (size_t i = 0; i < view.TextBtnVistes.size(); ++i)
        labels->push_back({std::string(kTabNames[i]) + "Text", view.TextBtnVistes[i]});
    index.objects.resize(objectsBefore);
    index.labels.resize(labelsBefore);
    view.joinIndex = [&index, objects, labels] {
        index.objects.insert(index.objects.end(), objects->begin(), objects->end());
        index.labels.insert(index.labels.end(), labels->begin(), labels->end());
    };
}

}  // namespace

void BuildScores(SceneContext& ctx) {
    DadesPantalla& dp = *ctx.dp;
    Literals& li = *ctx.li;

    // Top edge between the HUD's time and its second row; the bottom edge below the game-over
    // card's lowest button, which the scores cover when opened from there.
    constexpr rg::UiRect card{Style::Margin, 380, 1000, 1370};
    rg::GameObject& panel = ModalPanel(ctx, "PantallaPuntuacions", card);
    dp.PantallaPuntuacions = &panel;
    ctx.Name("PantallaPuntuacions", &panel);
    li.TitolPuntuacions = &ctx.Label("TitolPuntuacions", &panel, {card.x, 1630, card.w, 110}, Style::PanelTitle);
    li.TitolPuntuacions->bold = true;
    dp.TextPuntuacions = &ctx.Label("TextPuntuacions", &panel, {80, 660, 920, 960}, 36, rg::TextAlign::TopLeft);
    dp.TextPuntuacions->richText = true;
    dp.TextPuntuacions->scrollable = true;                     // a hundred rows: drag or wheel to see them all
    dp.TextPuntuacions->smallestRunShare = kSmallestRunShare;  // the dates stay readable
    ctx.Name("TextPuntuacions", dp.TextPuntuacions);

    constexpr rg::UiRect left{80, 505, 450, Style::ButtonH};
    constexpr rg::UiRect right{550, 505, 450, Style::ButtonH};
    rg::Button& refresh = ctx.MakeButton("BtnActualitzarPuntuacions", &panel, left, Style::Secondary,
                                         &li.BtnActualitzarPuntuacions, Style::ButtonText);
    OnClick(refresh, [&dp] { dp.ActualitzaPuntuacionsPeticio(); });
    OnClick(refresh, [] {
        if (VerifiedBoard* board = VerifiedBoard::Active(); board && board->Shown()) board->FetchTop();
    });  // the verified rows are refreshed too when they show
    dp.BtnActualitzarPuntuacions = &refresh.gameObject();
    OnClick(Primary(ctx.MakeButton("BtnTancarPuntuacions", &panel, right, Style::Quiet, &li.BtnTancarPuntuacions,
                                   Style::ButtonText)),
            [&dp] { dp.TancarPuntuacions(); });
    // No operation resets the online scores: the button exists for its caption and stays hidden.
    rg::Button& reset =
        ctx.MakeButton("BtnReiniciarPuntuacions", &panel, left, Style::Quiet, &li.BtnReiniciarPuntuacions, 40);
    dp.BtnReiniciarPuntuacions = &reset.gameObject();
    dp.BtnReiniciarPuntuacions->SetActive(false);
    BuildVerifiedRow(ctx, panel);
    panel.SetActive(false);
}
