// The game-over screen: title and score sentence, the save form (name and Save) whose place the
// save report takes after a save, the continue-with-video offer, then Top 100 (beside the replay
// of the game where it can be watched), restart and main menu. The keys' Tab order reads the same.
#include "game/ControladorJoc.h"
#include "platform/Facades.h"
#include "platform/anim/Animator.h"
#include "platform/core/Scene.h"
#include "scene/Screens.h"
#include "screen/DadesPantalla.h"
#include "texts/Literals.h"

namespace {

// While the game-over screen shows, the HUD's new-record banner (under the screen's dim) is
// shown again above the dim, in the same place: a copy that follows the banner.
class NouRecordDamunt : public rg::ComponentOf<NouRecordDamunt> {
public:
    const rg::Text* banner = nullptr;  // the HUD's
    rg::Text* copy = nullptr;
    void Update() override {
        if (!banner || !copy) return;
        copy->gameObject().SetActive(banner->gameObject().ActiveInHierarchy());
        copy->text = banner->text;
        copy->color = banner->color;
    }
};

// The title's slow glow while it announces a new record; the score text replaces it by
// a still "Game Over" before the screen is shown.
rg::AnimationClip GlowClip() {
    rg::AnimationClip clip;
    clip.name = "Brillar";
    clip.length = 1.2f;
    clip.loop = true;
    rg::AnimationTrack scale;
    scale.property = rg::AnimatedProperty::LocalScale;
    scale.keys = {{0, {1, 1, 1, 0}}, {0.6f, {1.08f, 1.08f, 1, 0}}, {1.2f, {1, 1, 1, 0}}};
    rg::AnimationTrack colour;
    colour.property = rg::AnimatedProperty::Color;
    const rg::Color a = Style::Accent;
    colour.keys = {{0, {a.r, a.g, a.b, 1}}, {0.6f, {1, 1, 1, 1}}, {1.2f, {a.r, a.g, a.b, 1}}};
    clip.tracks = {scale, colour};
    return clip;
}

void BuildSaveForm(SceneContext& ctx, rg::GameObject& over) {
    DadesPantalla& dp = *ctx.dp;
    Literals& li = *ctx.li;
    ControladorJoc& cj = *ctx.cj;

    constexpr rg::UiRect slot{100, 1060, 880, 130};  // under the score, above the video
    rg::GameObject& form = ctx.Rect("FormulariGuardarPuntuacio", &over, slot);
    dp.FormulariGuardarPuntuacio = &form;
    ctx.Name("FormulariGuardarPuntuacio", &form);

    constexpr rg::UiRect inputRect{slot.x, slot.y, 600, slot.h};
    rg::GameObject& input = ctx.Rect("InputNomUsuari", &form, inputRect);
    rg::Image& background = input.AddComponent<rg::Image>();
    background.shape = rg::ImageShape::RoundedRect;
    background.cornerRadius = 20;
    rg::InputField& field = input.AddComponent<rg::InputField>();
    field.characterLimit = 16;  // 16 characters fit the service's 64-byte limit in any script
    constexpr rg::UiRect textRect{inputRect.x + 30, inputRect.y, inputRect.w - 60, inputRect.h};
    li.PlaceholderNomUsuari = &ctx.Label("PlaceholderNomUsuari", &input, textRect, 44, rg::TextAlign::MiddleLeft);
    li.PlaceholderNomUsuari->richText = true;
    li.PlaceholderNomUsuari->color = {0.45f, 0.47f, 0.52f, 1};
    field.placeholder = &li.PlaceholderNomUsuari->gameObject();
    rg::Text& typed = ctx.Label("TextNomUsuari", &input, textRect, 44, rg::TextAlign::MiddleLeft);
    typed.color = {0.08f, 0.09f, 0.12f, 1};
    field.textObject = &typed.gameObject();
    field.onValueChanged.AddListener([&cj](const std::string&) { cj.ValidarInput(); });
    dp.InputNomUsuari = &field;
    ctx.Name("InputNomUsuari", &field);

    rg::Button& save = ctx.MakeButton("BtnGuardarPuntuacio", &form, {slot.x + slot.w - 260, slot.y, 260, slot.h},
                                      Style::Primary, &li.BtnGuardarPuntuacio, 46);
    OnClick(Primary(save), [&cj] { cj.GuardarPuntuacioVantel(); });
    field.submit = &save;
    dp.BtnGuardarPuntuacio = &save.gameObject();
    dp.BtnGuardarPuntuacio->SetActive(false);  // shown once the name is valid

    li.TextPuntuacioGuardada = &ctx.Label("TextPuntuacioGuardada", &over, slot, 46);
    li.TextPuntuacioGuardada->richText = true;
    dp.TextPuntuacioGuardada = li.TextPuntuacioGuardada;
    li.TextPuntuacioGuardada->gameObject().SetActive(false);
}

}  // namespace

void BuildGameOver(SceneContext& ctx) {
    DadesPantalla& dp = *ctx.dp;
    Literals& li = *ctx.li;
    ControladorJoc& cj = *ctx.cj;

    // Between the HUD's top and bottom rows, which stay whole under the dim: no part of a HUD
    // text peeks out beside the card.
    constexpr rg::UiRect card{60, 380, 960, 1150};
    rg::GameObject& over = ModalPanel(ctx, "PantallaGameOver", card);
    dp.PantallaGameOver = &over;
    ctx.Name("PantallaGameOver", &over);

    li.TitolGameOver = &ctx.Label("TitolGameOver", &over, {card.x, 1390, card.w, 120}, 100);
    li.TitolGameOver->bold = true;
    li.TitolGameOver->gameObject().AddComponent<rg::Animator>().clips.push_back(GlowClip());
    dp.TextTitolGameOver = li.TitolGameOver;
    if (dp.NewRecord) {
        const rg::Text& banner = *dp.NewRecord;
        const rg::UiRect& at = banner.gameObject().GetComponent<rg::RectTransform>()->rect;
        rg::Text& copy = ctx.Label("NouRecordGameOver", &over, at, banner.fontSize);
        copy.bold = banner.bold;
        copy.gameObject().SetActive(false);
        NouRecordDamunt& follow = over.AddComponent<NouRecordDamunt>();
        follow.banner = &banner;
        follow.copy = &copy;
    }
    li.TextBestScore = &ctx.Label("TextBestScore", &over, {100, 1210, 880, 170}, 46);
    li.TextBestScore->richText = true;
    dp.TextBestScore = li.TextBestScore;

    constexpr float w = 760;
    rg::Button& video = ctx.MakeButton("BtnContinuarVideo", &over, Style::Centred(900, w, Style::ButtonH),
                                       Style::Reward, &li.BtnContinuarAmbVideo, Style::ButtonText);
    OnClick(video, [&cj] { cj.LlansarVideoRewarded(); });
    dp.BtnContinuarVideo = &video.gameObject();

    BuildSaveForm(ctx, over);

    // Where the last game can be watched again, Top 100 shares its row with the replay.
    const bool replay = rg::Application::CanWatchLastGame();
    const rg::UiRect row = Style::Centred(715, w, Style::ButtonH);
    const float half = (w - 20) / 2;
    const rg::UiRect top = replay ? rg::UiRect{row.x, row.y, half, row.h} : row;
    OnClick(ctx.MakeButton("BtnPuntuacionsGameOver", &over, top, Style::Secondary, &li.BtnPuntuacionsGameOver,
                           Style::ButtonText),
            [&dp] { dp.ObrirPuntuacions(); });
    rg::Button& watch = ctx.MakeButton("BtnVeureRepeticio", &over, {row.x + row.w - half, row.y, half, row.h},
                                       Style::Secondary, &li.BtnVeureRepeticio, Style::ButtonText);
    OnClick(watch, [] { rg::Application::RequestWatchLastGame(); });
    watch.gameObject().SetActive(replay);
    // Another game is the keys' first choice; the save button takes over once it shows.
    OnClick(Primary(ctx.MakeButton("BtnReiniciarGameOver", &over, Style::Centred(565, w, Style::ButtonH),
                                   Style::Secondary, &li.BtnReiniciarGameOver, Style::ButtonText)),
            [&cj] { cj.Reiniciar_Click(); });
    OnClick(ctx.MakeButton("BtnMenuPrincipalGameOver", &over, Style::Centred(415, w, Style::ButtonH), Style::Quiet,
                           &li.BtnMenuPrincipalGameOver, Style::ButtonText),
            [&cj] { cj.MainMenu_Click(); });
    over.SetActive(false);
}
