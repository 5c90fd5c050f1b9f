// Every screen of the scene, one file per panel: the HUD over the game view, the main menu and
// its hidden mode, pause, game over with the save form, instructions, Top 100, credits, the mute
// and vibration buttons and the confirmation dialog. Later elements draw over earlier ones.
#include "scene/Screens.h"

#include "platform/core/Scene.h"
#include "scene/SceneIndex.h"
#include "screen/DadesPantalla.h"
#include "texts/Literals.h"

// Adds fn to whatever the button already runs on a click, so two calls on one button leave two
// listeners. The function stays with the button: objects it captures by reference, such as the
// DadesPantalla in BuildToggles, must outlive it.
void OnClick(rg::Button& b, std::function<void()> fn) { b.onClick.AddListener(std::move(fn)); }

// Sets a flag on b and hands the same button back, so the call can wrap the expression that makes
// the button. It does not clear the flag on any other button of the screen.
rg::Button& Primary(rg::Button& b) {
    b.primary = true;
    return b;
}

// The root spans the whole reference space and the card is its child, so hiding the returned root
// hides dimming and card together. The card takes the root's name plus Caixa: a panel named P has
// a card named PCaixa.
rg::GameObject& ModalPanel(SceneContext& ctx, const std::string& name, rg::UiRect card, rg::Color body) {
    rg::GameObject& root = ctx.Rect(name, nullptr, {0, 0, Layout::ScreenW, Layout::ScreenH});
    root.GetComponent<rg::RectTransform>()->modal = true;  // Tab stays inside while it is open
    rg::Image& dim = root.AddComponent<rg::Image>();
    dim.color = Style::Dim;
    dim.raycastTarget = true;  // nothing under an open panel takes touches
    ctx.Panel(name + "Caixa", &root, card, body);
    return root;
}

namespace {

// Gives texts and scene objects their lookup names, from the pointers the builders left in
// Literals and DadesPantalla, which is why it runs after them. NewRecord, TextCubsDisponibles,
// TextPuntuacioGuardada and textDebug are named twice, once as a text and once as a game object;
// these four texts must exist, because the second table calls gameObject() on them before any null
// test.
void IndexLabels(SceneContext& ctx) {
    Literals& li = *ctx.li;
    DadesPantalla& dp = *ctx.dp;
    const std::pair<const char*, rg::Text*> labels[] = {
        {"BtnJugar", li.BtnJugar},
        {"BtnInstruccions", li.BtnInstruccions},
        {"BtnPuntuacions", li.BtnPuntuacions},
        {"BtnCredits", li.BtnCredits},
        {"BtnSortir", li.BtnSortir},
        {"BtnOcultarMenu", li.BtnOcultarMenu},
        {"BtnMostrarMenu", li.BtnMostrarMenu},
        {"TitolGameOver", li.TitolGameOver},
        {"TextBestScore", li.TextBestScore},
        {"BtnContinuarAmbVideo", li.BtnContinuarAmbVideo},
        {"PlaceholderNomUsuari", li.PlaceholderNomUsuari},
        {"BtnGuardarPuntuacio", li.BtnGuardarPuntuacio},
        {"TextPuntuacioGuardada", li.TextPuntuacioGuardada},
        {"BtnPuntuacionsGameOver", li.BtnPuntuacionsGameOver},
        {"BtnVeureRepeticio", li.BtnVeureRepeticio},
        {"BtnReiniciarGameOver", li.BtnReiniciarGameOver},
        {"BtnMenuPrincipalGameOver", li.BtnMenuPrincipalGameOver},
        {"TitolPausa", li.TitolPausa},
        {"BtnContinuar", li.BtnContinuar},
        {"BtnReiniciarPausa", li.BtnReiniciarPausa},
        {"BtnInstruccionsPausa", li.BtnInstruccionsPausa},
        {"BtnMenuPrincipalPausa", li.BtnMenuPrincipalPausa},
        {"TitolInstruccions", li.TitolInstruccions},
        {"TextInstruccions", li.TextInstruccions},
        {"BtnTancarInstruccions", li.BtnTancarInstruccions},
        {"TitolPuntuacions", li.TitolPuntuacions},
        {"BtnTancarPuntuacions", li.BtnTancarPuntuacions},
        {"BtnReiniciarPuntuacions", li.BtnReiniciarPuntuacions},
        {"BtnActualitzarPuntuacions", li.BtnActualitzarPuntuacions},
        {"TitolCredits", li.TitolCredits},
        {"TextCredits", li.TextCredits},
        {"TextVersio", li.TextVersio},
        {"AvisServeiLocal", li.AvisServeiLocal},
        {"BtnTancarCredits", li.BtnTancarCredits},
        {"TextTitolConfirmacio", li.TextTitolConfirmacio},
        {"TextConfirmacio", li.TextConfirmacio},
        {"BtnSi", li.BtnSi},
        {"BtnNo", li.BtnNo},
        {"TextRodaCubsIlimitats", li.TextRodaCubsIlimitats},
        {"TextRodaBarreres", li.TextRodaBarreres},
        {"TextRodaPlujaCubs", li.TextRodaPlujaCubs},
        {"TextRodaAlentir", li.TextRodaAlentir},
        {"TextRodaCubsIrrompibles", li.TextRodaCubsIrrompibles},
        {"TextTemps", li.TextTemps},
        {"TextTempsABatir", li.TextTempsABatir},
        {"TextNouRecord", li.TextNouRecord},
        {"TextVelocitat", li.TextVelocitat},
        {"Temps", dp.Temps},
        {"TempsABatir", dp.TempsABatir},
        {"NewRecord", dp.NewRecord},
        {"Velocitat", dp.Velocitat},
        {"TextCubsDisponibles", dp.TextCubsDisponibles},
        {"TextTitolGameOver", dp.TextTitolGameOver},
        {"textDebug", dp.textDebug},
    };
    // A pointer that is still null gets no name, so a label can be left out without breaking the
    // index.
    for (const auto& [name, label] : labels)
        if (label) ctx.Name(name, label);
    // Objects the profiles and operations show and hide, besides panels and buttons.
    const std::pair<const char*, rg::GameObject*> objects[] = {
        {"NewRecord", &dp.NewRecord->gameObject()},
        {"TextCubsDisponibles", &dp.TextCubsDisponibles->gameObject()},
        {"TextPuntuacioGuardada", &dp.TextPuntuacioGuardada->gameObject()},
        {"textDebug", &dp.textDebug->gameObject()},
        {"Fons", dp.Fons},
        {"AreaSpawnCubs", dp.AreaSpawnCubs},
        {"AreaClickablePosarCub", dp.AreaClickablePosarCub},
        {"EspaisReservats", dp.EspaisReservats},
        {"VistaJoc", dp.VistaJoc},
        {"CameraPla", dp.CameraPla},
        {"CameraPrincipal", dp.CameraPrincipal},
        {"GiradorCamera", dp.GiradorCamera},
    };
    for (const auto& [name, object] : objects)
        if (object) ctx.Name(name, object);
}

}  // namespace

// The order of the calls is the drawing order: the HUD lies at the bottom, the panels cover it,
// and the toggles come after the panels so that they draw over an open one.
void BuildScreens(SceneContext& ctx) {
    BuildHud(ctx);
    BuildMenu(ctx);
    BuildPause(ctx);
    BuildGameOver(ctx);
    BuildInstructions(ctx);
    BuildScores(ctx);
    BuildCredits(ctx);
    BuildToggles(ctx);
    // Built after the toggles, so the dialog draws over them as well as over the panels.
    BuildDialog(ctx);
    IndexLabels(ctx);
}
