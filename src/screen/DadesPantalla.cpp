/*
 * Shows the state of the game held by cj on the scene's texts, images, icons and panels, and picks
 * the colours of background, board and light. Awake fetches cj, which most methods then use
 * without a check, whereas scene references are tested before use. Start makes private copies of
 * the wall and board materials, and the later colour methods change those copies. Methods that
 * open or close a panel also set the back action, so that back fits the screen now on top.
 */
#include "screen/DadesPantalla.h"

#include <cmath>
#include <cstdio>

#include "field/Bola.h"
#include "field/Bonuses.h"
#include "game/Ajust.h"
#include "game/ControladorJoc.h"
#include "game/Partida.h"
#include "game/Tags.h"
#include "game/Utils.h"
#include "platform/Facades.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/RenderComponents.h"
#include "platform/ui/UiComponents.h"
#include "scores/Records.h"
#include "scores/vantelLeaderBoard.h"
#include "screen/Audio.h"
#include "screen/Colors.h"
#include "screen/EventFeed.h"
#include "texts/Literals.h"

namespace {

// A null object is skipped, so a scene may leave a slot empty.
void SetActive(rg::GameObject* go, bool sn) {
    if (go) go->SetActive(sn);
}

// Switches the component's whole game object, not just the component, so its children go with it.
void SetActive(rg::Component* c, bool sn) {
    if (c) c->gameObject().SetActive(sn);
}

}  // namespace

void DadesPantalla::Awake() { cj = Utils::InstanciarCJ(); }

void DadesPantalla::Start() {
    SetActive(RodaTempsBonusCubsIlimitats, false);
    SetActive(RodaTempsBonusBarreres, false);
    SetActive(RodaTempsBonusPlujaCubs, false);
    SetActive(RodaTempsBonusAlentir, false);
    SetActive(RodaTempsBonusCubsIrrompibles, false);
    SetActive(TextCubsDisponibles, true);
    SetActive(NewRecord, false);
    SetActive(EspaisReservats, false);
    SetActive(BtnContinuarVideo, Ajust::anuncisActivats);

    // All walls get one copy of the first wall's material, so ActColorParetsBonusBarreres
    // recolours them together with one change and the original material stays as it was. Walls
    // added after this keep their own material.
    rg::Scene& scene = rg::CurrentScene();
    if (rg::GameObject* paret = scene.FindWithTag(Tags::Paret)) {
        if (auto* r = paret->GetComponent<rg::Renderer>()) grocParetsCopia = rg::MakeMaterialCopy(r->material);
        for (rg::GameObject* p : scene.FindGameObjectsWithTag(Tags::Paret))
            if (auto* r = p->GetComponent<rg::Renderer>()) r->material = grocParetsCopia;
    }
    // The board gets its own copy too; without it CanviarColorPla returns without doing anything.
    if (Pla)
        if (auto* r = Pla->GetComponent<rg::Renderer>()) {
            Escacs2000x2000ACopia = rg::MakeMaterialCopy(r->material);
            r->material = Escacs2000x2000ACopia;
        }
}

// --- HUD ------------------------------------------------------------------------------------

void DadesPantalla::ActTemps() {
    if (Temps) Temps->text = Utils::DateTimeToString(cj->TempsJoc());
}

// Picks one of three states: the loading text while the scores are not synchronised or the list is
// empty, the next record to beat, or, when GetRecordABatir gives MaxValue, the player's own
// running time.
void DadesPantalla::ActTextTempsABatir() {
    if (!TextTempsABatir || !TempsABatir) return;
    Records& rec = *cj->rec;
    const std::string loading = cj->li->GetLiteral("TextCarregantPuntuacions");
    if (!rec.sincronitzatAmbVantel || rec.LlistaBuida()) {
        TextTempsABatir->text = loading;
        TempsABatir->text.clear();
        return;
    }
    const DateTime record = rec.GetRecordABatir(cj->TempsJoc());
    if (record != DateTime::MaxValue()) {
        std::string caption = cj->li->GetLiteral("TextTempsABatir");
        if (auto at = caption.find("{0}"); at != std::string::npos)
            caption.replace(at, 3, std::to_string(rec.numPosicioABatir));
        // The same caption means the same position is still to be beaten, so the animation and the
        // event are not repeated. When the position goes from 7 to 6 the caption differs and both
        // follow.
        if (caption == TextTempsABatir->text) return;
        // The first caption after the loading text only replaces it: no record was beaten, so
        // there is no animation and no event.
        if (TextTempsABatir->text != loading) {
            PlayAnimacioTextTempsABatir();
            EventFeed::Send(GameEvent::Kind::NewRecord);
        }
        TextTempsABatir->text = caption;
        TempsABatir->text = Utils::DateTimeToString(record);
        return;
    }
    TextTempsABatir->text.clear();
    TempsABatir->text = Utils::DateTimeToString(cj->TempsJoc());
    // The label's active state serves as the memory that the event was sent: it goes out once,
    // although this branch runs again at later calls.
    if (NewRecord && !NewRecord->gameObject().ActiveSelf()) {
        NewRecord->gameObject().SetActive(true);
        EventFeed::Send(GameEvent::Kind::NewRecord);
    }
}

// A disabled animator is enabled instead of being told to play; once it is enabled, later calls
// use Play.
void DadesPantalla::PlayAnimacioTextTempsABatir() {
    if (!TextTempsABatir) return;
    auto* animator = TextTempsABatir->gameObject().GetComponent<rg::Animator>();
    if (!animator) return;
    if (animator->IsEnabled()) animator->Play();
    else animator->SetEnabled(true);
}

void DadesPantalla::ActVelocitat() {
    if (Velocitat) Velocitat->text = std::to_string(cj->velocitatBola);
}

void DadesPantalla::CanviaColorVelocitatXBonus() {
    if (Velocitat) Velocitat->color = cj->bs->bonusAlentirActiu ? rg::Color{1, 0.62f, 0.23f, 1} : rg::Color::White();
}

void DadesPantalla::ActBarraCarregantCub() {
    if (!BarraCarregantCub) return;
    // The count may hold part of a cube: with a maximum of 10, 2.5 cubes fill a quarter of the
    // bar. Below one whole cube the bar takes its low colour.
    BarraCarregantCub->fillAmount = cj->NumCubsDisponibles() / Ajust::numCubsDisponiblesMax;
    BarraCarregantCub->color =
        cj->NumCubsDisponibles() < 1.0f ? Colors::colorBarraCarregantCubBaix() : Colors::colorBarraCarregantCubNormal();
}

void DadesPantalla::ActTextCubsDisponibles() {
    if (!TextCubsDisponibles) return;
    const float n = cj->NumCubsDisponibles();
    char buffer[32];
    // Rounded down, so a cube still loading is not counted: 2.9 with a maximum of 10 reads "2/10".
    std::snprintf(buffer, sizeof buffer, "%d/%d", static_cast<int>(std::floor(n)),
                  static_cast<int>(Ajust::numCubsDisponiblesMax));
    // Leaving early also skips the colour, which is sound because both change at the same point:
    // 0.9 gives "0/10" in red, 1.0 gives "1/10" in white.
    if (TextCubsDisponibles->text == buffer) return;
    TextCubsDisponibles->text = buffer;
    TextCubsDisponibles->color = n < 1.0f ? rg::Color::Red() : rg::Color::White();
}

// The five wheel methods pass val on unscaled, so the caller must already have turned the time
// into a share of the circle. They do not show the wheel either, which Start has hidden.
void DadesPantalla::ActRodaTempsBonusCubsIlimitats(float val) {
    if (RodaTempsBonusCubsIlimitats) RodaTempsBonusCubsIlimitats->fillAmount = val;
}
void DadesPantalla::ActRodaTempsBonusBarreres(float val) {
    if (RodaTempsBonusBarreres) RodaTempsBonusBarreres->fillAmount = val;
}
void DadesPantalla::ActRodaTempsBonusPlujaCubs(float val) {
    if (RodaTempsBonusPlujaCubs) RodaTempsBonusPlujaCubs->fillAmount = val;
}
void DadesPantalla::ActRodaTempsBonusAlentir(float val) {
    if (RodaTempsBonusAlentir) RodaTempsBonusAlentir->fillAmount = val;
}
void DadesPantalla::ActRodaTempsBonusCubsIrrompibles(float val) {
    if (RodaTempsBonusCubsIrrompibles) RodaTempsBonusCubsIrrompibles->fillAmount = val;
}

void DadesPantalla::ActColorParetsBonusBarreres(float percentatge) {
    if (!grocParetsCopia) return;
    grocParetsCopia->SetColor("_Color", {1, percentatge, 0, 1});
    grocParetsCopia->SetColor("_EmissionColor", {1, percentatge * 0.5f, 0, 1});
}

// Reads the bonus flag, so the flag must be set before the call. Only balls in the scene at that
// moment are changed; one created later needs its material set separately.
void DadesPantalla::CanviaColorBolaXBonus() {
    for (rg::GameObject* go : rg::CurrentScene().FindGameObjectsWithTag(Tags::Bola))
        if (auto* b = go->GetComponent<Bola>()) {
            if (cj->bs->bonusCubsIrrompiblesActiu) b->PosarMaterialIrrompible();
            else b->PosarMaterialDefault();
        }
}

// Without an audio component the sound counts as not muted, and the volume icon shows.
void DadesPantalla::ActMute() {
    const bool muted = cj->au && cj->au->Mute();
    if (IconaMute) IconaMute->enabled = muted;
    if (IconaVol) IconaVol->enabled = !muted;
}

void DadesPantalla::ActVib() {
    if (IconaNoVib) IconaNoVib->enabled = !cj->vibracioActivada;
    if (IconaVib) IconaVib->enabled = cj->vibracioActivada;
}

void DadesPantalla::MostrarBotoVib(bool sn) { SetActive(BtnVibracio, sn); }

void DadesPantalla::Debug(const std::string& text) {
    if (textDebug && textDebug->gameObject().ActiveInHierarchy() && textDebug->enabled) textDebug->text = text;
}

// --- Screens and menus ----------------------------------------------------------------------

void DadesPantalla::PerfilMenuPrincipal() {
    // The rotating camera replaces the two game cameras, and the play areas and game UI go off
    // with them. PerfilJoc turns these back the other way, so an object added to one profile
    // usually belongs in the other.
    SetActive(PantallaMenuPrincipal, true);
    SetActive(PantallaInstruccions, false);
    SetActive(PantallaCredits, false);
    SetActive(PantallaGameOver, false);
    SetActive(GiradorCamera, true);
    SetActive(CameraPla, false);
    SetActive(CameraPrincipal, false);
    SetActive(Fons, false);
    SetActive(AreaSpawnCubs, false);
    SetActive(AreaClickablePosarCub, false);
    SetActive(UIPartida, false);
}

// Leaves the instructions and credits panels as they are; only the menu profile closes them.
void DadesPantalla::PerfilJoc() {
    SetActive(PantallaMenuPrincipal, false);
    SetActive(PantallaGameOver, false);
    SetActive(GiradorCamera, false);
    SetActive(CameraPla, true);
    SetActive(CameraPrincipal, true);
    SetActive(Fons, true);
    SetActive(AreaSpawnCubs, true);
    SetActive(AreaClickablePosarCub, true);
    SetActive(UIPartida, true);
}

void DadesPantalla::MostrarPantallaPausa(bool sn) {
    SetActive(PantallaPausa, sn);
    // Back leads to the main menu whether the panel is being shown or hidden.
    cj->SetAccioBack(cj->AccioMainMenu_Click());
}

void DadesPantalla::MostrarPantallaGameOver(bool sn) {
    SetActive(PantallaGameOver, sn);
    // The button is offered for one continuation per game, and only with ads on. This sets it anew
    // at each call, so a MostrarBotoContinuarVideo meant to differ has to come afterwards.
    SetActive(BtnContinuarVideo, !cj->hasContinuatUnCop && Ajust::anuncisActivats);
    cj->SetAccioBack(cj->AccioMainMenu_Click());
}

void DadesPantalla::ObrirInstruccions() {
    SetActive(PantallaInstruccions, true);
    // The action captures this, so it must be replaced before this component is destroyed. The
    // same holds for the other panels' back actions.
    cj->SetAccioBack({"TancarInstruccions", [this] { TancarInstruccions(); }});
}

void DadesPantalla::TancarInstruccions() {
    SetActive(PantallaInstruccions, false);
    // The back action depends on what lies under the panel: in a game it continues the game, in
    // the menu it leaves the program.
    cj->SetAccioBack(Partida::EsTipusJoc() ? cj->AccioContinuar() : cj->AccioSortirJoc_Click());
}

void DadesPantalla::ObrirPuntuacions() {
    // With a request already under way, or with refreshing at each opening turned off, the panel
    // opens with the text it has. Otherwise the old list is cleared first, so it is not taken for
    // the new one.
    if (!cj->puntuacionsPendentsDeMostrar && Ajust::actualitzarPuntuacionsCadaCop) {
        if (TextPuntuacions) TextPuntuacions->text.clear();
        ActualitzaPuntuacionsPeticio();
    }
    SetActive(PantallaPuntuacions, true);
    cj->SetAccioBack({"TancarPuntuacions", [this] { TancarPuntuacions(); }});
}

void DadesPantalla::TancarPuntuacions() {
    SetActive(PantallaPuntuacions, false);
    // In a game, back goes to the main menu here, unlike after the instructions, where it
    // continues the game.
    cj->SetAccioBack(Partida::EsTipusJoc() ? cj->AccioMainMenu_Click() : cj->AccioSortirJoc_Click());
}

void DadesPantalla::ActualitzaPuntuacionsPeticio() {
    // The flag allows one request at a time. It stays set and the button stays disabled when this
    // returns, so whatever handles the reply has to undo both.
    if (cj->puntuacionsPendentsDeMostrar) return;
    cj->puntuacionsPendentsDeMostrar = true;
    ActivarBtnActualitzarPuntuacions(false);
    if (cj->vantelLeaderBoardObj) cj->vantelLeaderBoardObj->GetScores();
}

void DadesPantalla::ActivarBtnActualitzarPuntuacions(bool sn) {
    if (!BtnActualitzarPuntuacions) return;
    if (auto* b = BtnActualitzarPuntuacions->GetComponent<rg::Button>()) b->interactable = sn;
}

void DadesPantalla::ActBotoResetPuntuacions() {
    // The reset button shows only when a list exists and has rows; the first test protects the
    // second from a missing list.
    SetActive(BtnReiniciarPuntuacions, cj->rec->llistaRecords && !cj->rec->llistaRecords->empty());
}

void DadesPantalla::ObrirCredits() {
    SetActive(PantallaCredits, true);
    cj->SetAccioBack({"TancarCredits", [this] { TancarCredits(); }});
}

void DadesPantalla::TancarCredits() {
    SetActive(PantallaCredits, false);
    // No test for a running game, unlike the other two closers: back always gets the exit action.
    cj->SetAccioBack(cj->AccioSortirJoc_Click());
}

// Hides the menu to leave the scene in view, with buttons to bring the menu back and to turn the
// camera. MostrarMenu undoes each of these steps, so the two must be changed together.
void DadesPantalla::OcultarMenu() {
    SetActive(PantallaMenuPrincipal, false);
    SetActive(BtnMostrarMenu, true);
    SetActive(BtnActivarGirCamera, true);
    cj->relax = true;
    cj->SetAccioBack({"MostrarMenu", [this] { MostrarMenu(); }});
}

void DadesPantalla::MostrarMenu() {
    SetActive(PantallaMenuPrincipal, true);
    SetActive(BtnMostrarMenu, false);
    SetActive(BtnActivarGirCamera, false);
    cj->relax = false;
    cj->SetAccioBack(cj->AccioSortirJoc_Click());
}

void DadesPantalla::ActTextGameOverHighScore(DateTime temps, int32_t pos) {
    if (TextTitolGameOver) {
        TextTitolGameOver->text = cj->li->GetLiteral("TitolGameOver2");
        // The animator is stopped before the colour is set, so that a running animation cannot
        // write over the white.
        if (auto* animator = TextTitolGameOver->gameObject().GetComponent<rg::Animator>()) animator->SetEnabled(false);
        TextTitolGameOver->color = rg::Color::White();
    }
    cj->li->EstablirTextBestScore(temps, pos);
}

void DadesPantalla::MostrarBotoContinuarVideo(bool sn) { SetActive(BtnContinuarVideo, sn); }
void DadesPantalla::MostrarFormulariGuardarPuntuacio(bool sn) { SetActive(FormulariGuardarPuntuacio, sn); }
void DadesPantalla::MostrarBtnGuardarPuntuacio(bool sn) { SetActive(BtnGuardarPuntuacio, sn); }
void DadesPantalla::MostrarTextPuntuacioGuardada(bool sn) { SetActive(TextPuntuacioGuardada, sn); }

void DadesPantalla::CanviarColorInput(const rg::Color& c) {
    if (!InputNomUsuari) return;
    if (auto* image = InputNomUsuari->gameObject().GetComponent<rg::Image>()) image->color = c;
}

void DadesPantalla::ChangeMute_Click() {
    // The state is flipped first, because the icons and the saved setting are both taken from it
    // afterwards.
    if (cj->au) cj->au->Mute(!cj->au->Mute());
    ActMute();
    cj->GuardarEstatMute();
}

void DadesPantalla::ChangeVib_Click() {
    cj->vibracioActivada = !cj->vibracioActivada;
    ActVib();
    cj->GuardarEstatVib();
}

// --- Colour themes --------------------------------------------------------------------------

void DadesPantalla::CanviarColorFons() {
    auto* image = Fons ? Fons->GetComponent<rg::Image>() : nullptr;
    rg::Color c = Colors::GetColorFonsAleatori();
    // Draws until the colour differs from the present one, so each call changes the background
    // visibly. The number of random draws therefore varies; without an image there is just one.
    if (image)
        while (c == image->color) c = Colors::GetColorFonsAleatori();
    if (image) image->color = c;
    // The rotating camera clears to the same colour, so the menu's view matches the game's
    // background.
    if (CameraGiratoria)
        if (auto* camera = CameraGiratoria->GetComponentInChildren<rg::Camera>()) camera->backgroundColor = c;
}

void DadesPantalla::CanviarColorPla() {
    // Returns before drawing, so without the board's copy no random number is used up.
    if (!Escacs2000x2000ACopia) return;
    rg::Color c = Colors::GetColorPlaAleatori();
    while (c == Escacs2000x2000ACopia->color()) c = Colors::GetColorPlaAleatori();
    Escacs2000x2000ACopia->SetMainColor(c);
}

void DadesPantalla::CanviarColorLlum() {
    // The low upper limit keeps the light pale, so it tints the scene without hiding the other
    // colours. The number is drawn even when there is no light to colour.
    const float s = rg::Random::Range(0.0f, 0.35f);
    if (DirectionalLight) DirectionalLight->color = Utils::GetColorAleatoriHSV(-1, s, 1);
}
