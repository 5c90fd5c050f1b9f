// The main menu over the demonstration board: the title and a column of six buttons, Play the
// largest; and the hide-menu mode's two buttons in the top-left corner.
#include "game/ControladorJoc.h"
#include "platform/core/Scene.h"
#include "scene/Screens.h"
#include "screen/DadesPantalla.h"
#include "texts/Literals.h"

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

    constexpr float w = 700;
    float y = 1230;
    OnClick(ctx.MakeButton("BtnJugar", &menu, Style::Centred(y, w, 170), Style::Primary, &li.BtnJugar, 72),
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
    y -= 30;
    for (const Entry& e : entries) {
        y -= Style::ButtonH;
        OnClick(
            ctx.MakeButton(e.name, &menu, Style::Centred(y, w, Style::ButtonH), e.colour, e.caption, Style::ButtonText),
            e.action);
        y -= Style::Gap;
    }

    // Hide-menu mode: bring the menu back, or switch the turning camera.
    rg::Button& show = ctx.MakeButton("BtnMostrarMenu", nullptr, {Style::Margin, 1780, 460, 110}, Style::Quiet,
                                      &li.BtnMostrarMenu, 48);
    OnClick(show, [&dp] { dp.MostrarMenu(); });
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
