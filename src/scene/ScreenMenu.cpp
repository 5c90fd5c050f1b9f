// The main menu around the demonstration board: the title, Play above the board and the other
// five buttons below it (the day's game beside Exit where the verified board is offered); and the
// hide-menu mode's two buttons in the top-left corner.
#include <iterator>
#include <memory>

#include "game/ControladorJoc.h"
#include "platform/Facades.h"
#include "platform/core/Scene.h"
#include "scene/SceneIndex.h"
#include "scene/Screens.h"
#include "screen/DadesPantalla.h"
#include "screen/DailyGameButton.h"
#include "texts/Literals.h"

namespace {

// The day's game's button, in the last row of buttons (`y`), and its notice under them; named for
// the tools only once either shows.
void BuildDailyGame(SceneContext& ctx, rg::GameObject& menu, rg::GameObject* exit, float y, float w, float left,
                    float columnGap) {
    SceneIndex& index = *ctx.index;
    const size_t objectsBefore = index.objects.size(), labelsBefore = index.labels.size();
    DailyGameButton& daily = ctx.scene.CreateObject("DailyGameButton").AddComponent<DailyGameButton>();
    daily.BtnSortir = exit;
    daily.leftX = left;
    daily.rightX = left + w + columnGap;
    daily.centredX = (Layout::ScreenW - w) / 2;
    rg::Button& button = ctx.MakeButton("BtnPartidaDiaria", &menu, {daily.centredX, y, w, Style::ButtonH},
                                        Style::Secondary, &daily.TextBtnPartidaDiaria, Style::ButtonText);
    OnClick(button, [&daily] { daily.Jugar(); });
    daily.BtnPartidaDiaria = &button.gameObject();
    daily.BtnPartidaDiaria->SetActive(false);
    rg::Text& notice = ctx.Label("AvisPartidaDiaria", &menu, {40, y - 55, Layout::ScreenW - 80, 50}, Style::Small);
    notice.color = Style::Caption;
    notice.gameObject().SetActive(false);
    ctx.Name("AvisPartidaDiaria", &notice);
    daily.AvisPartidaDiaria = &notice;

    auto objects = std::make_shared<std::vector<SceneIndex::Entry<rg::GameObject>>>(
        index.objects.begin() + static_cast<std::ptrdiff_t>(objectsBefore), index.objects.end());
    auto labels = std::make_shared<std::vector<SceneIndex::Entry<rg::Text>>>(
        index.labels.begin() + static_cast<std::ptrdiff_t>(labelsBefore), index.labels.end());
    labels->push_back({"BtnPartidaDiariaText", daily.TextBtnPartidaDiaria});
    index.objects.resize(objectsBefore);
    index.labels.resize(labelsBefore);
    daily.joinIndex = [&index, objects, labels] {
        index.objects.insert(index.objects.end(), objects->begin(), objects->end());
        index.labels.insert(index.labels.end(), labels->begin(), labels->end());
    };
}

}  // namespace

void BuildMenu(SceneContext& ctx) {
    DadesPantalla& dp = *ctx.dp;
    Literals& li = *ctx.li;
    ControladorJoc& cj = *ctx.cj;

    rg::GameObject& menu = ctx.Rect("PantallaMenuPrincipal", nullptr, {0, 0, Layout::ScreenW, Layout::ScreenH});
    dp.PantallaMenuPrincipal = &menu;
    ctx.Name("PantallaMenuPrincipal", &menu);

    rg::Text& shadow = ctx.Label("TitolOmbra", &menu, {16, 1552, Layout::ScreenW - 16, 190}, 150);
    shadow.text = "Rollguard";
    shadow.bold = true;
    shadow.color = {0, 0, 0, 0.45f};
    rg::Text& title = ctx.Label("Titol", &menu, {0, 1560, Layout::ScreenW - 16, 190}, 150);
    title.text = "Rollguard";
    title.bold = true;

    // The menu frames the turning board: Play between the title and the board, the other
    // buttons in two columns below it, so the board stays in view at every turn.
    OnClick(
        Primary(ctx.MakeButton("BtnJugar", &menu, Style::Centred(1330, 700, 170), Style::Primary, &li.BtnJugar, 72)),
        [&cj] { cj.Jugar(); });
    struct Entry {
        const char* name;
        rg::Text** caption;
        rg::Color colour;
        std::function<void()> action;
    };
    const Entry entries[] = {
        {"BtnInstruccions", &li.BtnInstruccions, Style::Secondary, [&dp] { dp.ObrirInstruccions(); }},
        {"BtnPuntuacions", &li.BtnPuntuacions, Style::Secondary, [&dp] { dp.ObrirPuntuacions(); }},
        {"BtnCredits", &li.BtnCredits, Style::Secondary, [&dp] { dp.ObrirCredits(); }},
        {"BtnOcultarMenu", &li.BtnOcultarMenu, Style::Quiet, [&dp] { dp.OcultarMenu(); }},
        {"BtnSortir", &li.BtnSortir, Style::Quiet, [&cj] { cj.SortirJoc_Click(); }},
    };
    constexpr float w = 440, columnGap = 40, top = Layout::MenuBoardRect.y - 40;
    constexpr float left = (Layout::ScreenW - 2 * w - columnGap) / 2;
    const size_t count = std::size(entries);
    rg::GameObject* exit = nullptr;
    float lastRowY = 0;
    for (size_t i = 0; i < count; ++i) {
        const float y = top - static_cast<float>(i / 2 + 1) * Style::ButtonH - static_cast<float>(i / 2) * Style::Gap;
        const bool alone = i == count - 1 && count % 2 == 1;
        const float x = alone ? (Layout::ScreenW - w) / 2 : left + static_cast<float>(i % 2) * (w + columnGap);
        const Entry& e = entries[i];
        rg::Button& button =
            ctx.MakeButton(e.name, &menu, {x, y, w, Style::ButtonH}, e.colour, e.caption, Style::ButtonText);
        OnClick(button, e.action);
        lastRowY = y;
        if (e.caption != &li.BtnSortir) continue;
        exit = &button.gameObject();
        // Exit is not offered where there is nothing to quit to.
        if (!rg::Application::CanQuit()) button.gameObject().SetActive(false);
    }
    BuildDailyGame(ctx, menu, exit, lastRowY, w, left, columnGap);

    // A one-line notice under the title when the launcher's local Top 100 did not start.
    li.AvisServeiLocal = &ctx.Label("AvisServeiLocal", &menu, {40, 1506, Layout::ScreenW - 80, 48}, Style::Small);
    li.AvisServeiLocal->color = Style::Caption;
    ctx.Name("AvisServeiLocal", &li.AvisServeiLocal->gameObject());
    li.AvisServeiLocal->gameObject().SetActive(!Literals::AvisMenuSettings().clau.empty());

    // Hide-menu mode: bring the menu back, or switch the turning camera.
    rg::Button& show = ctx.MakeButton("BtnMostrarMenu", nullptr, {Style::Margin, 1780, 460, 110}, Style::Quiet,
                                      &li.BtnMostrarMenu, 48);
    OnClick(Primary(show), [&dp] { dp.MostrarMenu(); });
    dp.BtnMostrarMenu = &show.gameObject();
    dp.BtnMostrarMenu->SetActive(false);

    const rg::UiRect turnRect{520, 1780, 110, 110};
    rg::Button& turn = ctx.MakeButton("BtnActivarGirCamera", nullptr, turnRect, Style::Quiet);
    OnClick(turn, [&cj] { cj.ActivaONoGirCamera(); });
    rg::Image& glyph =
        ctx.Picture("IconaGirCamera", &turn.gameObject(),
                    {turnRect.x + 25, turnRect.y + 25, turnRect.w - 50, turnRect.h - 50}, rg::Color::White());
    glyph.shape = rg::ImageShape::Ring;
    dp.BtnActivarGirCamera = &turn.gameObject();
    dp.BtnActivarGirCamera->SetActive(false);
}
