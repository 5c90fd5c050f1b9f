// Every screen of the scene: the HUD over the game view, the main menu and its hidden mode,
// pause, game over with the save form, instructions, Top 100, credits, the mute and vibration
// buttons and the confirmation dialog. Later elements draw over earlier ones.
#include "game/ControladorJoc.h"
#include "field/GestionarCubs.h"
#include "platform/core/Scene.h"
#include "scene/SceneContext.h"
#include "scene/SceneIndex.h"
#include "screen/DadesPantalla.h"
#include "screen/MenuConfirmacio.h"
#include "texts/Literals.h"

namespace {

constexpr rg::Color kPanel{0.08f, 0.09f, 0.12f, 0.92f};
constexpr rg::Color kButton{0.22f, 0.45f, 0.75f, 1};
constexpr rg::Color kButtonQuiet{0.3f, 0.32f, 0.38f, 1};
constexpr rg::Color kButtonWarm{0.85f, 0.45f, 0.2f, 1};
constexpr float kFull = 1080;

rg::UiRect Row(float y, float h = 130, float w = 760) { return {(kFull - w) / 2, y, w, h}; }

void Click(rg::Button& b, std::function<void()> fn) { b.onClick.AddListener(std::move(fn)); }

void BuildHud(SceneContext& ctx) {
    DadesPantalla& dp = *ctx.dp;
    Literals& li = *ctx.li;
    ControladorJoc& cj = *ctx.cj;

    rg::GameObject& fons = ctx.Rect("Fons", nullptr, {0, 0, 1080, 1920});
    fons.GetComponent<rg::RectTransform>()->behindScene = true;
    fons.AddComponent<rg::Image>().color = {0.30f, 0.53f, 0.68f, 1};
    dp.Fons = &fons;

    rg::GameObject& area = ctx.Rect("AreaSpawnCubs", nullptr, Layout::BoardRect);
    dp.AreaSpawnCubs = &area;
    ctx.gc->areaSpawnCubs = &area;

    rg::GameObject& click = ctx.Rect("AreaClickablePosarCub", nullptr, Layout::BoardRect);
    rg::PointerArea& pointer = click.AddComponent<rg::PointerArea>();
    pointer.onPointerDown.AddListener([&cj] { cj.AreaClickablePosarCub_OnPointerDown(); });
    pointer.onPointerUp.AddListener([&cj] { cj.AreaClickablePosarCub_OnPointerUp(); });
    dp.AreaClickablePosarCub = &click;
    cj.areaClickablePosarCub = &click;

    rg::GameObject& hud = ctx.Rect("UIPartida", nullptr, {0, 0, 1080, 1920});
    dp.UIPartida = &hud;
    ctx.Name("UIPartida", &hud);

    // Top band: time, record to beat, speed.
    li.TextTemps = &ctx.Label("TextTemps", &hud, {40, 1800, 320, 60}, 40);
    dp.Temps = &ctx.Label("Temps", &hud, {40, 1720, 320, 80}, 72);
    li.TextTempsABatir = &ctx.Label("TextTempsABatir", &hud, {380, 1800, 420, 60}, 36);
    dp.TextTempsABatir = li.TextTempsABatir;
    dp.TempsABatir = &ctx.Label("TempsABatir", &hud, {380, 1720, 420, 80}, 60);
    li.TextVelocitat = &ctx.Label("TextVelocitat", &hud, {820, 1800, 220, 60}, 40);
    dp.Velocitat = &ctx.Label("Velocitat", &hud, {820, 1720, 220, 80}, 64);
    li.TextNouRecord = &ctx.Label("NewRecord", &hud, {240, 1640, 600, 70}, 56);
    dp.NewRecord = li.TextNouRecord;
    li.TextNouRecord->color = {0.75f, 1, 0, 1};

    // Bonus wheels under the top band.
    struct Wheel {
        const char* name;
        const char* caption;
        rg::Image** field;
        rg::Text** label;
        rg::Color colour;
    };
    const Wheel wheels[] = {
        {"RodaTempsBonusCubsIlimitats", "TextRodaCubsIlimitats", &dp.RodaTempsBonusCubsIlimitats,
         &li.TextRodaCubsIlimitats, {0, 0.86f, 1, 1}},
        {"RodaTempsBonusBarreres", "TextRodaBarreres", &dp.RodaTempsBonusBarreres, &li.TextRodaBarreres,
         {1, 1, 0, 1}},
        {"RodaTempsBonusPlujaCubs", "TextRodaPlujaCubs", &dp.RodaTempsBonusPlujaCubs, &li.TextRodaPlujaCubs,
         {0.56f, 1, 0.17f, 1}},
        {"RodaTempsBonusAlentir", "TextRodaAlentir", &dp.RodaTempsBonusAlentir, &li.TextRodaAlentir,
         {1, 0.61f, 0.24f, 1}},
        {"RodaTempsBonusCubsIrrompibles", "TextRodaCubsIrrompibles", &dp.RodaTempsBonusCubsIrrompibles,
         &li.TextRodaCubsIrrompibles, {0.75f, 0.75f, 0.75f, 1}},
    };
    float x = 40;
    for (const Wheel& w : wheels) {
        rg::Image& wheel = ctx.Picture(w.name, &hud, {x + 50, 1500, 100, 100}, w.colour);
        wheel.shape = rg::ImageShape::Circle;
        wheel.fillMethod = rg::FillMethod::Radial;
        *w.field = &wheel;
        *w.label = &ctx.Label(w.caption, &wheel.gameObject(), {x, 1465, 200, 34}, 24);
        ctx.Name(w.name, &wheel);
        x += 200;
    }

    // Bottom band: cube stock.
    dp.RodaCarregantCub = nullptr;
    rg::Image& barFrame = ctx.Picture("MarcBarra", &hud, {140, 300, 800, 60}, {0.15f, 0.15f, 0.18f, 1});
    barFrame.shape = rg::ImageShape::RoundedRect;
    barFrame.cornerRadius = 30;
    dp.BarraCarregantCub = &ctx.Picture("BarraCarregantCub", &hud, {140, 300, 800, 60}, {0.6f, 0.6f, 0.6f, 1});
    dp.BarraCarregantCub->fillMethod = rg::FillMethod::Horizontal;
    dp.BarraCarregantCub->shape = rg::ImageShape::RoundedRect;
    dp.BarraCarregantCub->cornerRadius = 30;
    ctx.Name("BarraCarregantCub", dp.BarraCarregantCub);
    dp.TextCubsDisponibles = &ctx.Label("TextCubsDisponibles", &hud, {340, 370, 400, 70}, 56);

    dp.textDebug = &ctx.Label("textDebug", nullptr, {0, 0, 1080, 40}, 24);
    dp.textDebug->gameObject().SetActive(false);
    dp.EspaisReservats = &ctx.Rect("EspaisReservats", nullptr, {0, 0, 1080, 150});
    dp.VistaJoc = &ctx.Rect("VistaJoc", nullptr, Layout::BoardRect);
}

void BuildMenu(SceneContext& ctx) {
    DadesPantalla& dp = *ctx.dp;
    Literals& li = *ctx.li;
    ControladorJoc& cj = *ctx.cj;

    rg::GameObject& menu = ctx.Rect("PantallaMenuPrincipal", nullptr, {0, 0, 1080, 1920});
    dp.PantallaMenuPrincipal = &menu;
    ctx.Name("PantallaMenuPrincipal", &menu);
    ctx.Label("Titol", &menu, {0, 1500, 1080, 200}, 140).bold = true;
    menu.transform.Children().back()->GetComponent<rg::Text>()->text = "Rollguard";

    Click(ctx.MakeButton("BtnJugar", &menu, Row(1180, 160), kButtonWarm, &li.BtnJugar, 72), [&cj] { cj.Jugar(); });
    Click(ctx.MakeButton("BtnInstruccions", &menu, Row(1010), kButton, &li.BtnInstruccions),
          [&dp] { dp.ObrirInstruccions(); });
    Click(ctx.MakeButton("BtnPuntuacions", &menu, Row(860), kButton, &li.BtnPuntuacions),
          [&dp] { dp.ObrirPuntuacions(); });
    Click(ctx.MakeButton("BtnCredits", &menu, Row(710), kButton, &li.BtnCredits), [&dp] { dp.ObrirCredits(); });
    Click(ctx.MakeButton("BtnOcultarMenu", &menu, Row(560), kButtonQuiet, &li.BtnOcultarMenu),
          [&dp] { dp.OcultarMenu(); });
    Click(ctx.MakeButton("BtnSortir", &menu, Row(410), kButtonQuiet, &li.BtnSortir), [&cj] { cj.SortirJoc_Click(); });

    rg::Button& show = ctx.MakeButton("BtnMostrarMenu", nullptr, {40, 1740, 420, 120}, kButtonQuiet, &li.BtnMostrarMenu);
    Click(show, [&dp] { dp.MostrarMenu(); });
    dp.BtnMostrarMenu = &show.gameObject();
    dp.BtnMostrarMenu->SetActive(false);
    rg::Button& turn = ctx.MakeButton("BtnActivarGirCamera", nullptr, {480, 1740, 120, 120}, kButtonQuiet);
    Click(turn, [&cj] { cj.ActivaONoGirCamera(); });
    dp.BtnActivarGirCamera = &turn.gameObject();
    dp.BtnActivarGirCamera->SetActive(false);
}

void BuildPause(SceneContext& ctx) {
    DadesPantalla& dp = *ctx.dp;
    Literals& li = *ctx.li;
    ControladorJoc& cj = *ctx.cj;

    rg::GameObject& pause = ctx.Panel("PantallaPausa", nullptr, {90, 460, 900, 1000}, kPanel);
    dp.PantallaPausa = &pause;
    ctx.Name("PantallaPausa", &pause);
    li.TitolPausa = &ctx.Label("TitolPausa", &pause, {90, 1300, 900, 120}, 96);
    Click(ctx.MakeButton("BtnContinuar", &pause, Row(1100, 150), kButtonWarm, &li.BtnContinuar, 64),
          [&cj] { cj.Continuar(); });
    Click(ctx.MakeButton("BtnReiniciarPausa", &pause, Row(930), kButton, &li.BtnReiniciarPausa),
          [&cj] { cj.Reiniciar_Click(); });
    Click(ctx.MakeButton("BtnInstruccionsPausa", &pause, Row(780), kButton, &li.BtnInstruccionsPausa),
          [&dp] { dp.ObrirInstruccions(); });
    Click(ctx.MakeButton("BtnMenuPrincipalPausa", &pause, Row(630), kButtonQuiet, &li.BtnMenuPrincipalPausa),
          [&cj] { cj.MainMenu_Click(); });
    pause.SetActive(false);
}

void BuildGameOver(SceneContext& ctx) {
    DadesPantalla& dp = *ctx.dp;
    Literals& li = *ctx.li;
    ControladorJoc& cj = *ctx.cj;

    rg::GameObject& over = ctx.Panel("PantallaGameOver", nullptr, {60, 200, 960, 1520}, kPanel);
    dp.PantallaGameOver = &over;
    ctx.Name("PantallaGameOver", &over);
    li.TitolGameOver = &ctx.Label("TitolGameOver", &over, {60, 1560, 960, 130}, 96);
    dp.TextTitolGameOver = li.TitolGameOver;
    li.TextBestScore = &ctx.Label("TextBestScore", &over, {100, 1360, 880, 180}, 48);
    li.TextBestScore->richText = true;
    dp.TextBestScore = li.TextBestScore;

    rg::Button& video = ctx.MakeButton("BtnContinuarVideo", &over, Row(1200, 130), kButtonWarm, &li.BtnContinuarAmbVideo);
    Click(video, [&cj] { cj.LlansarVideoRewarded(); });
    dp.BtnContinuarVideo = &video.gameObject();

    rg::GameObject& form = ctx.Rect("FormulariGuardarPuntuacio", &over, {100, 1010, 880, 160});
    dp.FormulariGuardarPuntuacio = &form;
    ctx.Name("FormulariGuardarPuntuacio", &form);
    rg::GameObject& input = ctx.Rect("InputNomUsuari", &form, {120, 1030, 560, 120});
    rg::Image& inputBackground = input.AddComponent<rg::Image>();
    inputBackground.shape = rg::ImageShape::RoundedRect;
    rg::InputField& field = input.AddComponent<rg::InputField>();
    field.characterLimit = 64;
    li.PlaceholderNomUsuari = &ctx.Label("PlaceholderNomUsuari", &input, {140, 1030, 520, 120}, 44,
                                         rg::TextAlign::MiddleLeft);
    li.PlaceholderNomUsuari->richText = true;
    li.PlaceholderNomUsuari->color = {0.45f, 0.45f, 0.5f, 1};
    field.placeholder = &li.PlaceholderNomUsuari->gameObject();
    rg::Text& typed = ctx.Label("TextNomUsuari", &input, {140, 1030, 520, 120}, 44, rg::TextAlign::MiddleLeft);
    typed.color = {0.1f, 0.1f, 0.1f, 1};
    field.textObject = &typed.gameObject();
    field.onValueChanged.AddListener([&cj](const std::string&) { cj.ValidarInput(); });
    dp.InputNomUsuari = &field;
    ctx.Name("InputNomUsuari", &field);
    rg::Button& save = ctx.MakeButton("BtnGuardarPuntuacio", &form, {700, 1030, 260, 120}, kButton, &li.BtnGuardarPuntuacio);
    Click(save, [&cj] { cj.GuardarPuntuacioVantel(); });
    dp.BtnGuardarPuntuacio = &save.gameObject();
    dp.BtnGuardarPuntuacio->SetActive(false);

    li.TextPuntuacioGuardada = &ctx.Label("TextPuntuacioGuardada", &over, {100, 1010, 880, 160}, 48);
    li.TextPuntuacioGuardada->richText = true;
    dp.TextPuntuacioGuardada = li.TextPuntuacioGuardada;
    li.TextPuntuacioGuardada->gameObject().SetActive(false);

    Click(ctx.MakeButton("BtnPuntuacionsGameOver", &over, Row(820), kButton, &li.BtnPuntuacionsGameOver),
          [&dp] { dp.ObrirPuntuacions(); });
    Click(ctx.MakeButton("BtnReiniciarGameOver", &over, Row(670), kButton, &li.BtnReiniciarGameOver),
          [&cj] { cj.Reiniciar_Click(); });
    Click(ctx.MakeButton("BtnMenuPrincipalGameOver", &over, Row(520), kButtonQuiet, &li.BtnMenuPrincipalGameOver),
          [&cj] { cj.MainMenu_Click(); });
    over.SetActive(false);
}

void BuildInstructions(SceneContext& ctx) {
    DadesPantalla& dp = *ctx.dp;
    Literals& li = *ctx.li;

    rg::GameObject& panel = ctx.Panel("PantallaInstruccions", nullptr, {40, 160, 1000, 1600}, kPanel);
    dp.PantallaInstruccions = &panel;
    ctx.Name("PantallaInstruccions", &panel);
    li.TitolInstruccions = &ctx.Label("TitolInstruccions", &panel, {40, 1620, 1000, 120}, 80);
    li.TextInstruccions = &ctx.Label("TextInstruccions", &panel, {90, 420, 900, 1180}, 40, rg::TextAlign::TopLeft);
    li.TextInstruccions->richText = true;
    Click(ctx.MakeButton("BtnTancarInstruccions", &panel, Row(220), kButton, &li.BtnTancarInstruccions),
          [&dp] { dp.TancarInstruccions(); });
    panel.SetActive(false);
}

void BuildScores(SceneContext& ctx) {
    DadesPantalla& dp = *ctx.dp;
    Literals& li = *ctx.li;

    rg::GameObject& panel = ctx.Panel("PantallaPuntuacions", nullptr, {40, 160, 1000, 1600}, kPanel);
    dp.PantallaPuntuacions = &panel;
    ctx.Name("PantallaPuntuacions", &panel);
    li.TitolPuntuacions = &ctx.Label("TitolPuntuacions", &panel, {40, 1620, 1000, 120}, 80);
    dp.TextPuntuacions = &ctx.Label("TextPuntuacions", &panel, {80, 400, 920, 1200}, 38, rg::TextAlign::TopLeft);
    dp.TextPuntuacions->richText = true;
    ctx.Name("TextPuntuacions", dp.TextPuntuacions);
    rg::Button& refresh = ctx.MakeButton("BtnActualitzarPuntuacions", &panel, {90, 220, 440, 130}, kButton,
                                         &li.BtnActualitzarPuntuacions);
    refresh.onClick.AddListener([&dp] { dp.ActualitzaPuntuacionsPeticio(); });
    dp.BtnActualitzarPuntuacions = &refresh.gameObject();
    Click(ctx.MakeButton("BtnTancarPuntuacions", &panel, {550, 220, 440, 130}, kButtonQuiet, &li.BtnTancarPuntuacions),
          [&dp] { dp.TancarPuntuacions(); });
    rg::Button& reset = ctx.MakeButton("BtnReiniciarPuntuacions", &panel, {90, 60, 900, 130}, kButtonQuiet,
                                       &li.BtnReiniciarPuntuacions);
    dp.BtnReiniciarPuntuacions = &reset.gameObject();
    dp.BtnReiniciarPuntuacions->SetActive(false);  // no operation resets the online scores
    panel.SetActive(false);
}

void BuildCredits(SceneContext& ctx) {
    DadesPantalla& dp = *ctx.dp;
    Literals& li = *ctx.li;

    rg::GameObject& panel = ctx.Panel("PantallaCredits", nullptr, {90, 460, 900, 1000}, kPanel);
    dp.PantallaCredits = &panel;
    ctx.Name("PantallaCredits", &panel);
    li.TitolCredits = &ctx.Label("TitolCredits", &panel, {90, 1300, 900, 120}, 80);
    li.TextCredits = &ctx.Label("TextCredits", &panel, {140, 800, 800, 460}, 44, rg::TextAlign::TopCenter);
    li.TextCredits->richText = true;
    li.TextVersio = &ctx.Label("TextVersio", &panel, {140, 700, 800, 80}, 36);
    Click(ctx.MakeButton("BtnTancarCredits", &panel, Row(520), kButton, &li.BtnTancarCredits),
          [&dp] { dp.TancarCredits(); });
    panel.SetActive(false);
}

void BuildToggles(SceneContext& ctx) {
    DadesPantalla& dp = *ctx.dp;

    rg::Button& mute = ctx.MakeButton("BtnMute", nullptr, {920, 1590, 120, 120}, kButtonQuiet);
    mute.onClick.AddListener([&dp] { dp.ChangeMute_Click(); });
    dp.IconaMute = &ctx.Picture("IconaMute", &mute.gameObject(), {935, 1605, 90, 90}, rg::Color::White());
    dp.IconaMute->shape = rg::ImageShape::Icon;
    dp.IconaMute->icon = "mute";
    dp.IconaVol = &ctx.Picture("IconaVol", &mute.gameObject(), {935, 1605, 90, 90}, rg::Color::White());
    dp.IconaVol->shape = rg::ImageShape::Icon;
    dp.IconaVol->icon = "volume";

    rg::Button& vib = ctx.MakeButton("BtnVibracio", nullptr, {920, 1450, 120, 120}, kButtonQuiet);
    vib.onClick.AddListener([&dp] { dp.ChangeVib_Click(); });
    dp.BtnVibracio = &vib.gameObject();
    dp.IconaNoVib = &ctx.Picture("IconaNoVib", &vib.gameObject(), {935, 1465, 90, 90}, rg::Color::White());
    dp.IconaNoVib->shape = rg::ImageShape::Icon;
    dp.IconaNoVib->icon = "novibration";
    dp.IconaVib = &ctx.Picture("IconaVib", &vib.gameObject(), {935, 1465, 90, 90}, rg::Color::White());
    dp.IconaVib->shape = rg::ImageShape::Icon;
    dp.IconaVib->icon = "vibration";
    for (auto [name, image] : {std::pair{"IconaMute", dp.IconaMute}, std::pair{"IconaVol", dp.IconaVol},
                               std::pair{"IconaNoVib", dp.IconaNoVib}, std::pair{"IconaVib", dp.IconaVib}})
        ctx.Name(name, image);
}

void BuildDialog(SceneContext& ctx) {
    MenuConfirmacio& mc = *ctx.mc;
    Literals& li = *ctx.li;

    rg::GameObject& dialog = ctx.Rect("pantallaConfirmacio", nullptr, {0, 0, 1080, 1920});
    mc.pantallaConfirmacio = &dialog;
    ctx.Name("pantallaConfirmacio", &dialog);
    rg::GameObject& shade = ctx.Rect("btnFons", &dialog, {0, 0, 1080, 1920});
    shade.AddComponent<rg::Image>().color = {0, 0, 0, 0.6f};
    mc.btnFons = &shade.AddComponent<rg::Button>();
    ctx.Name("btnFons", &shade);
    ctx.Panel("Caixa", &dialog, {90, 660, 900, 600}, {0.12f, 0.13f, 0.17f, 1});
    li.TextTitolConfirmacio = &ctx.Label("TextTitolConfirmacio", &dialog, {120, 1120, 840, 110}, 64);
    li.TextConfirmacio = &ctx.Label("TextConfirmacio", &dialog, {140, 880, 800, 220}, 44);
    li.TextConfirmacio->richText = true;
    mc.btnSi = &ctx.MakeButton("btnSi", &dialog, {140, 700, 380, 140}, kButtonWarm, &li.BtnSi, 60);
    mc.btnNo = &ctx.MakeButton("btnNo", &dialog, {560, 700, 380, 140}, kButton, &li.BtnNo, 60);
    dialog.SetActive(false);
}

void IndexLabels(SceneContext& ctx) {
    Literals& li = *ctx.li;
    DadesPantalla& dp = *ctx.dp;
    const std::pair<const char*, rg::Text*> labels[] = {
        {"BtnJugar", li.BtnJugar}, {"BtnInstruccions", li.BtnInstruccions}, {"BtnPuntuacions", li.BtnPuntuacions},
        {"BtnCredits", li.BtnCredits}, {"BtnSortir", li.BtnSortir}, {"BtnOcultarMenu", li.BtnOcultarMenu},
        {"BtnMostrarMenu", li.BtnMostrarMenu}, {"TitolGameOver", li.TitolGameOver},
        {"TextBestScore", li.TextBestScore}, {"BtnContinuarAmbVideo", li.BtnContinuarAmbVideo},
        {"PlaceholderNomUsuari", li.PlaceholderNomUsuari}, {"BtnGuardarPuntuacio", li.BtnGuardarPuntuacio},
        {"TextPuntuacioGuardada", li.TextPuntuacioGuardada}, {"BtnPuntuacionsGameOver", li.BtnPuntuacionsGameOver},
        {"BtnReiniciarGameOver", li.BtnReiniciarGameOver}, {"BtnMenuPrincipalGameOver", li.BtnMenuPrincipalGameOver},
        {"TitolPausa", li.TitolPausa}, {"BtnContinuar", li.BtnContinuar}, {"BtnReiniciarPausa", li.BtnReiniciarPausa},
        {"BtnInstruccionsPausa", li.BtnInstruccionsPausa}, {"BtnMenuPrincipalPausa", li.BtnMenuPrincipalPausa},
        {"TitolInstruccions", li.TitolInstruccions}, {"TextInstruccions", li.TextInstruccions},
        {"BtnTancarInstruccions", li.BtnTancarInstruccions}, {"TitolPuntuacions", li.TitolPuntuacions},
        {"BtnTancarPuntuacions", li.BtnTancarPuntuacions}, {"BtnReiniciarPuntuacions", li.BtnReiniciarPuntuacions},
        {"BtnActualitzarPuntuacions", li.BtnActualitzarPuntuacions}, {"TitolCredits", li.TitolCredits},
        {"TextCredits", li.TextCredits}, {"TextVersio", li.TextVersio}, {"BtnTancarCredits", li.BtnTancarCredits},
        {"TextTitolConfirmacio", li.TextTitolConfirmacio}, {"TextConfirmacio", li.TextConfirmacio},
        {"BtnSi", li.BtnSi}, {"BtnNo", li.BtnNo}, {"TextRodaCubsIlimitats", li.TextRodaCubsIlimitats},
        {"TextRodaBarreres", li.TextRodaBarreres}, {"TextRodaPlujaCubs", li.TextRodaPlujaCubs},
        {"TextRodaAlentir", li.TextRodaAlentir}, {"TextRodaCubsIrrompibles", li.TextRodaCubsIrrompibles},
        {"TextTemps", li.TextTemps}, {"TextTempsABatir", li.TextTempsABatir}, {"TextNouRecord", li.TextNouRecord},
        {"TextVelocitat", li.TextVelocitat}, {"Temps", dp.Temps}, {"TempsABatir", dp.TempsABatir},
        {"NewRecord", dp.NewRecord}, {"Velocitat", dp.Velocitat}, {"TextCubsDisponibles", dp.TextCubsDisponibles},
        {"TextTitolGameOver", dp.TextTitolGameOver}, {"textDebug", dp.textDebug},
    };
    for (const auto& [name, label] : labels)
        if (label) ctx.Name(name, label);
    ctx.Name("NewRecord", &dp.NewRecord->gameObject());
    ctx.Name("TextCubsDisponibles", &dp.TextCubsDisponibles->gameObject());
}

}  // namespace

void BuildScreens(SceneContext& ctx) {
    BuildHud(ctx);
    BuildMenu(ctx);
    BuildPause(ctx);
    BuildGameOver(ctx);
    BuildInstructions(ctx);
    BuildScores(ctx);
    BuildCredits(ctx);
    BuildToggles(ctx);
    BuildDialog(ctx);
    IndexLabels(ctx);
}
