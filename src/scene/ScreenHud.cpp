// The game view: the background, the touch areas over the board and the HUD. The top band holds
// the time, the record to beat, the speed and the new-record banner; the bottom band, above the
// banner's space, the cube stock and the five bonus wheels. Neither band covers the board.
#include "field/BoardCursor.h"
#include "field/GestionarCubs.h"
#include "game/ControladorJoc.h"
#include "game/Utils.h"
#include "platform/anim/Animator.h"
#include "platform/core/Scene.h"
#include "scene/Screens.h"
#include "screen/DadesPantalla.h"
#include "texts/Literals.h"

namespace {

// The record block's short pulse when the position to beat changes: the caption and the time
// under it flash lime (and grow where scale is drawn), then settle back to their colours.
rg::AnimationClip PulseClip(rg::Color caption, const std::string& value) {
    rg::AnimationClip clip;
    clip.name = "Pols";
    clip.length = 0.45f;
    rg::AnimationTrack scale;
    scale.property = rg::AnimatedProperty::LocalScale;
    scale.keys = {{0, {1, 1, 1, 0}}, {0.15f, {1.2f, 1.2f, 1, 0}}, {0.45f, {1, 1, 1, 0}}};
    const rg::Color a = Style::Accent;
    auto flash = [&](const std::string& target, rg::Color rest) {
        rg::AnimationTrack colour;
        colour.target = target;
        colour.property = rg::AnimatedProperty::Color;
        colour.keys = {{0, {a.r, a.g, a.b, a.a}}, {0.45f, {rest.r, rest.g, rest.b, rest.a}}};
        return colour;
    };
    clip.tracks = {scale, flash("", caption), flash(value, rg::Color::White())};
    return clip;
}

void BuildTouchAreas(SceneContext& ctx) {
    DadesPantalla& dp = *ctx.dp;
    ControladorJoc& cj = *ctx.cj;

    rg::GameObject& fons = ctx.Rect("Fons", nullptr, {0, 0, Layout::ScreenW, Layout::ScreenH});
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
    // Keys and controllers: the board holds the focus during play, its cursor takes the arrows.
    rg::KeyTarget& keys = click.AddComponent<rg::KeyTarget>();
    keys.primary = true;
    BoardCursor& cursor = *ctx.cursor;
    keys.onKey.AddListener([&cursor](rg::NavKey key) { cursor.OnKey(key); });
    cursor.target = &keys;
    rg::Image& frame = ctx.Picture("MarcCursor", &click, Layout::BoardRect, {1, 1, 1, 0.9f});
    frame.shape = rg::ImageShape::Frame;
    frame.cornerRadius = 10;
    cursor.marc = &frame.gameObject();
    cursor.marc->SetActive(false);
}

void BuildTopBand(SceneContext& ctx, rg::GameObject& hud) {
    DadesPantalla& dp = *ctx.dp;
    Literals& li = *ctx.li;
    constexpr float top = Layout::BoardRect.y + Layout::BoardRect.h + 60;  // 1520, clear of the walls
    // Behind the scene, straight over the background: drawn as a clear of the blended colour.
    ctx.Picture("BandaSuperior", &hud, {0, top, Layout::ScreenW, Layout::ScreenH - top}, Style::Band)
        .gameObject()
        .GetComponent<rg::RectTransform>()
        ->behindScene = true;

    // Row 1: the elapsed time, the score of the game.
    li.TextTemps = &ctx.Label("TextTemps", &hud, {40, 1860, 500, 40}, Style::Small, rg::TextAlign::MiddleLeft);
    li.TextTemps->color = Style::Caption;
    dp.Temps = &ctx.Label("Temps", &hud, {40, 1760, 560, 100}, 88, rg::TextAlign::MiddleLeft);
    dp.Temps->bold = true;

    // Row 2: the record to beat on the left, the speed on the right.
    li.TextTempsABatir =
        &ctx.Label("TextTempsABatir", &hud, {40, 1700, 600, 44}, Style::Small, rg::TextAlign::MiddleLeft);
    li.TextTempsABatir->color = Style::Caption;
    dp.TextTempsABatir = li.TextTempsABatir;
    rg::GameObject& caption = li.TextTempsABatir->gameObject();
    dp.TempsABatir = &ctx.Label("TempsABatir", &caption, {40, 1625, 600, 75}, 56, rg::TextAlign::MiddleLeft);
    dp.TempsABatir->bold = true;
    rg::Animator& pulse = caption.AddComponent<rg::Animator>();
    pulse.clips.push_back(PulseClip(Style::Caption, "TempsABatir"));
    pulse.playOnStart = false;
    pulse.enabled = false;  // the first change of position enables it, which plays the pulse

    li.TextVelocitat =
        &ctx.Label("TextVelocitat", &hud, {660, 1700, 380, 44}, Style::Small, rg::TextAlign::MiddleRight);
    li.TextVelocitat->color = Style::Caption;
    dp.Velocitat = &ctx.Label("Velocitat", &hud, {660, 1625, 380, 75}, 56, rg::TextAlign::MiddleRight);
    dp.Velocitat->bold = true;

    // Row 3: the new-record banner, right above the board.
    li.TextNouRecord = &ctx.Label("NewRecord", &hud, {40, 1530, 1000, 85}, 60);
    li.TextNouRecord->bold = true;
    li.TextNouRecord->color = Style::Accent;
    dp.NewRecord = li.TextNouRecord;
}

void BuildBottomBand(SceneContext& ctx, rg::GameObject& hud) {
    DadesPantalla& dp = *ctx.dp;
    Literals& li = *ctx.li;
    constexpr float top = Layout::BoardRect.y - 60;  // 400, clear of the walls
    ctx.Picture("BandaInferior", &hud, {0, 0, Layout::ScreenW, top}, Style::Band)
        .gameObject()
        .GetComponent<rg::RectTransform>()
        ->behindScene = true;

    // The cube stock: whole cubes over the maximum, and the fractional bar.
    dp.TextCubsDisponibles = &ctx.Label("TextCubsDisponibles", &hud, {40, 300, 200, 80}, 56, rg::TextAlign::MiddleLeft);
    dp.TextCubsDisponibles->bold = true;
    rg::Image& track = ctx.Picture("MarcBarra", &hud, {250, 315, 790, 50}, {0.05f, 0.05f, 0.07f, 0.8f});
    track.shape = rg::ImageShape::RoundedRect;
    track.cornerRadius = 25;
    dp.BarraCarregantCub = &ctx.Picture("BarraCarregantCub", &hud, {250, 315, 790, 50}, {0.6f, 0.6f, 0.6f, 1});
    dp.BarraCarregantCub->fillMethod = rg::FillMethod::Horizontal;
    dp.BarraCarregantCub->shape = rg::ImageShape::RoundedRect;
    dp.BarraCarregantCub->cornerRadius = 25;
    ctx.Name("BarraCarregantCub", dp.BarraCarregantCub);
    dp.RodaCarregantCub = nullptr;  // no operation drives it

    // The bonus wheels, each in the colour its pickup has in the instructions.
    struct Wheel {
        const char* name;
        const char* caption;
        rg::Image** field;
        rg::Text** label;
        int colour;  // index into Literals::textosColorsTextInstruccions
    };
    const Wheel wheels[] = {
        {"RodaTempsBonusCubsIlimitats", "TextRodaCubsIlimitats", &dp.RodaTempsBonusCubsIlimitats,
         &li.TextRodaCubsIlimitats, 0},
        {"RodaTempsBonusBarreres", "TextRodaBarreres", &dp.RodaTempsBonusBarreres, &li.TextRodaBarreres, 1},
        {"RodaTempsBonusPlujaCubs", "TextRodaPlujaCubs", &dp.RodaTempsBonusPlujaCubs, &li.TextRodaPlujaCubs, 3},
        {"RodaTempsBonusAlentir", "TextRodaAlentir", &dp.RodaTempsBonusAlentir, &li.TextRodaAlentir, 4},
        {"RodaTempsBonusCubsIrrompibles", "TextRodaCubsIrrompibles", &dp.RodaTempsBonusCubsIrrompibles,
         &li.TextRodaCubsIrrompibles, 5},
    };
    constexpr float column = (Layout::ScreenW - 2 * Style::Margin) / 5;  // 200
    constexpr float d = 76;                                              // wheel diameter
    float x = Style::Margin;
    for (const Wheel& w : wheels) {
        const rg::UiRect disc{x + (column - d) / 2, 220, d, d};
        rg::Image& wheel =
            ctx.Picture(w.name, &hud, disc, Utils::HexToColor(Literals::textosColorsTextInstruccions[w.colour]));
        wheel.shape = rg::ImageShape::Circle;
        wheel.fillMethod = rg::FillMethod::Radial;
        rg::Image& rim = ctx.Picture(std::string(w.name) + "Vora", &wheel.gameObject(), disc, {1, 1, 1, 0.35f});
        rim.shape = rg::ImageShape::Ring;
        rg::Image& hole = ctx.Picture(std::string(w.name) + "Forat", &wheel.gameObject(),
                                      {disc.x + 20, disc.y + 20, d - 40, d - 40}, {0.07f, 0.08f, 0.12f, 1});
        hole.shape = rg::ImageShape::Circle;
        *w.label = &ctx.Label(w.caption, &wheel.gameObject(), {x, Style::BannerH + 2, column, 64}, Style::Small);
        *w.field = &wheel;
        ctx.Name(w.name, &wheel);
        ctx.Name(w.name, &wheel.gameObject());
        x += column;
    }
}

}  // namespace

void BuildHud(SceneContext& ctx) {
    DadesPantalla& dp = *ctx.dp;
    BuildTouchAreas(ctx);

    rg::GameObject& hud = ctx.Rect("UIPartida", nullptr, {0, 0, Layout::ScreenW, Layout::ScreenH});
    dp.UIPartida = &hud;
    ctx.Name("UIPartida", &hud);
    BuildTopBand(ctx, hud);
    BuildBottomBand(ctx, hud);

    dp.textDebug = &ctx.Label("textDebug", nullptr, {0, 0, Layout::ScreenW, 40}, 24);
    dp.textDebug->gameObject().SetActive(false);
    rg::GameObject& reserved = ctx.Rect("EspaisReservats", nullptr, {0, 0, Layout::ScreenW, Style::BannerH});
    reserved.AddComponent<rg::Image>().color = {1, 1, 1, 0.08f};
    dp.EspaisReservats = &reserved;
    dp.VistaJoc = &ctx.Rect("VistaJoc", nullptr, Layout::BoardRect);
}
