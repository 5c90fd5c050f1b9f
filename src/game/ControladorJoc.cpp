/*
 * Runs one scene as a state machine held in estat. Awake collects the sibling components, Start
 * then uses them to open the menu or a game, and Update does the frame's work, passing from
 * RunningFrame to PlayingFrame only in the states that need them. Pausa, Continuar and GameOver
 * change state, time scale, music volume and back action together, so these must stay in step.
 * Starting, restarting and returning to the menu do not reset fields one by one: they reload the
 * scene, and Partida carries the mode across.
 */
#include "game/ControladorJoc.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ads/Anuncis.h"
#include "field/BoardCursor.h"
#include "field/Bola.h"
#include "field/GameobjectBonus.h"
#include "field/GestionarCubs.h"
#include "game/Ajust.h"
#include "game/Partida.h"
#include "game/Tags.h"
#include "game/Utils.h"
#include "platform/Facades.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiComponents.h"
#include "scores/Records.h"
#include "scores/vantelLeaderBoard.h"
#include "screen/Audio.h"
#include "screen/DadesPantalla.h"
#include "screen/EventFeed.h"
#include "screen/MenuConfirmacio.h"
#include "texts/Literals.h"

ControladorJoc::ControladorJoc() = default;
// Copies the base only; the other fields keep their header defaults. Copied actions would still
// call the source controller through their captured this, and rec, a unique_ptr, cannot be copied
// at all.
ControladorJoc::ControladorJoc(const ControladorJoc& other) : rg::ComponentOf<ControladorJoc>(other) {}
// Defined here, where Records is a complete type, because the header only forward-declares it and
// deleting rec needs the full definition.
ControladorJoc::~ControladorJoc() = default;

const char* EstatName(ControladorJoc::Estat e) {
    switch (e) {
        case ControladorJoc::Estat::MenuPrincipal: return "MenuPrincipal";
        case ControladorJoc::Estat::Jugant: return "Jugant";
        case ControladorJoc::Estat::Pausa: return "Pausa";
        case ControladorJoc::Estat::JocAcabat: return "JocAcabat";
    }
    return "?";
}

// --- Properties -------------------------------------------------------------------------------

void ControladorJoc::VelocitatBola(int value) {
    velocitatBola = value;
    dp->ActVelocitat();
}

float ControladorJoc::NumCubsDisponibles() {
    // Reading also repairs: the setter stores its value unclamped, so a refill that overshoots the
    // maximum stays in the field until the next call here.
    numCubsDisponibles = std::clamp(numCubsDisponibles, 0.0f, Ajust::numCubsDisponiblesMax);
    return numCubsDisponibles;
}

void ControladorJoc::NumCubsDisponibles(float value) {
    numCubsDisponibles = value;
    dp->ActBarraCarregantCub();
    dp->ActTextCubsDisponibles();
}

bool ControladorJoc::ClickDisponible() const { return numCubsDisponibles >= 1.0f || bs->bonusCubsIlimitatsActiu; }

// --- Engine steps -----------------------------------------------------------------------------

void ControladorJoc::Awake() {
    rg::GameObject& go = gameObject();
    dp = go.GetComponent<DadesPantalla>();
    gc = go.GetComponent<GestionarCubs>();
    bs = go.GetComponent<Bonuses>();
    ad = go.GetComponent<Anuncis>();
    mc = go.GetComponent<MenuConfirmacio>();
    li = go.GetComponent<Literals>();
    cursor = go.GetComponent<BoardCursor>();
    rec = std::make_unique<Records>();
    Partida::Instanciar();
    // Must come before Start, which shows the vibration button only if teVibrador was set here.
    PrepararVibracio();
}

ControladorJoc* ControladorJoc::OfScene() { return rg::FindComponentWithTag<ControladorJoc>(Tags::GameController); }

void ControladorJoc::Start() {
    if (rg::Screen::width() < 1080 || rg::Screen::height() < 1920) rg::Screen::SetResolution(1080, 1920, true);

    vantelLeaderBoardGO = rg::CurrentScene().FindWithTag(Tags::LeaderBoard);
    vantelLeaderBoardObj = vantelLeaderBoardGO ? vantelLeaderBoardGO->GetComponent<vantelLeaderBoard>() : nullptr;

    // Leaves FirstFrame to the first Update, after this set-up has finished.
    primerUpdate = true;
    tempsJoc = DateTime::Zero();
    // A provisional count: the field's default of 0 would make the first RunningFrame take the
    // ball supply as finished. ComptarBoles replaces it with the real number.
    numBoles = 1;

    velocitatBola = Ajust::velocitatInicialBola;
    dp->ActVelocitat();
    NumCubsDisponibles(Ajust::numCubsDisponiblesMax);
    SetMusicVolume(Ajust::volum);

    // Both slots are filled directly, so the SetAccioBack below moves a harmless action into the
    // previous slot instead of an empty one.
    AccioBack = AccioDoNothing();
    AccioBackAnterior = AccioDoNothing();

    CarregarEstatMute();
    CarregarEstatVib();
    CarregarNomUsuari();

    if (dp->BtnVibracio) dp->BtnVibracio->SetActive(teVibrador);

    // A reload destroys this controller without its destroyed step: the handler finds the current one.
    rg::Application::SetFocusLostHandler([] {
        // Only a running game is paused; in the menu, in pause or after the end of a game, losing
        // focus changes nothing.
        if (ControladorJoc* cj = OfScene(); cj && cj->estat == Estat::Jugant) cj->Pausa();
    });

    if (Partida::EsTipusMenuPrincipal()) {
        estat = Estat::MenuPrincipal;
        dp->PerfilMenuPrincipal();
        MostrarParets(true);
        SetAccioBack(AccioSortirJoc_Click());
        StartRoutine(ad->MostrarBanner(Ajust::retardMostrarBannerMenuPrincpal));
    } else {
        estat = Estat::Jugant;
        dp->PerfilJoc();
        MostrarParets(false);
        SetAccioBack(AccioPausa());
        StartRoutine(ad->MostrarBanner(0));
    }
}

void ControladorJoc::Update() {
    if (primerUpdate) FirstFrame();
    // Pause and game over skip this call, which freezes the theme, speed-up, pickup and refill
    // timers as well as the game time.
    if (estat == Estat::MenuPrincipal || estat == Estat::Jugant) RunningFrame();
    if (puntuacionsPendentsDeMostrar) dp->ActTextPuntuacionsVantel();
    if (rg::Input::BackKeyDown()) {
        const Accio accio = AccioBack;  // the action may install another one while it runs
        accio();
    }
    // Start pauses a game and resumes it from the pause screen itself (not under a question or
    // the instructions opened from it: there the back key would not resume either).
    if (rg::Input::KeyDown(rg::NavKey::Pause)) {
        // The else matters: Pausa sets both the state and the action name that the second test
        // looks for, so two separate ifs would pause and resume on the same press.
        if (estat == Estat::Jugant) Pausa();
        else if (estat == Estat::Pausa && AccioBack.nom == "Continuar") Continuar();
    }
}

void ControladorJoc::OnDestroy() { rg::Application::SetFocusLostHandler(nullptr); }

void ControladorJoc::FirstFrame() {
    dp->ActualitzaPuntuacionsPeticio();
    if (estat == Estat::MenuPrincipal && PrimeraPartidaEver()) {
        dp->ObrirInstruccions();
        // Stores the mark as soon as the instructions open, so the next menu start does not open
        // them again.
        PrimeraPartidaEver(false);
    }
    if (estat == Estat::Jugant) {
        PosarBonusInicial();
        dp->ActTextTempsABatir();
    }
    primerUpdate = false;
}

// Menu and play: theme changes, speed-up and the end of the ball supply.
void ControladorJoc::RunningFrame() {
    const float dt = rg::Time::deltaTime();

    if (deltaTimeTempsDuracioFinsCanviClipIColor >= Ajust::tempsDuracioFinsCanviClipIColor) {
        if (au) au->CanviaPistaMusica();
        dp->CanviarColorFons();
        dp->CanviarColorPla();
        dp->CanviarColorLlum();
        // Subtracts the period instead of zeroing, so the excess counts towards the next change. A
        // backlog of several periods is worked off at one change per frame.
        deltaTimeTempsDuracioFinsCanviClipIColor -= Ajust::tempsDuracioFinsCanviClipIColor;
    }
    deltaTimeTempsDuracioFinsCanviClipIColor += dt;

    // While the slow-down bonus is active the timer neither advances nor resets, so the fraction
    // of a second already gathered counts once it ends.
    if (!bs->bonusAlentirActiu) {
        // Every whole second owed adds one increment, all in one step (saturating).
        if (deltaTimeAumentarVelocitat >= 1.0f) {
            // With 2.3 s gathered, two increments are added at once and 0.3 s stays in the timer.
            const float wholeSeconds = std::floor(deltaTimeAumentarVelocitat);
            const double speed = static_cast<double>(VelocitatBola()) +
                                 static_cast<double>(wholeSeconds) * Ajust::incrementVelocitatBolaXSegon;
            // The sum is made in double and clamped before the cast, because converting an
            // out-of-range double to int is undefined behaviour.
            VelocitatBola(static_cast<int>(
                std::clamp<double>(speed, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
            deltaTimeAumentarVelocitat -= wholeSeconds;
        }
        deltaTimeAumentarVelocitat += dt;
    }

    if (numBoles <= 0) {
        if (estat == Estat::Jugant) {
            EventFeed::Send(GameEvent::Kind::GameOver);
            StartRoutine(GameOver());
            // Leaving Jugant here keeps the routine from being started again on the next frame,
            // and also makes the two state tests below fail for the rest of this one.
            estat = Estat::JocAcabat;
            // Seconds to milliseconds: the vibration is as long as the delay that GameOver waits
            // before showing its screen.
            Vibrar(static_cast<int64_t>(Ajust::retardGameOver * 1000.0f));
        }
        // In the menu no game is lost: when its balls run out the scene just reloads, still in
        // menu mode.
        if (estat == Estat::MenuPrincipal) {
            rg::Time::SetTimeScale(1);
            Utils::CarregarEscena();
        }
    }

    if (estat == Estat::Jugant) PlayingFrame();
}

// Play only: pickups, the cube preview, game time and the stock refill.
void ControladorJoc::PlayingFrame() {
    const float dt = rg::Time::deltaTime();

    if (deltaTimeGameobjectBonus >= Ajust::segonsEntreGameobjectsBonus) {
        // The draw is bounded by the number of materials, which stands for the number of bonus
        // kinds; materialsBonus must therefore keep one entry per Bonuses::Bonus, in the same
        // order.
        PosarBonus(static_cast<Bonuses::Bonus>(rg::Random::Range(0, static_cast<int>(materialsBonus.size()))));
        deltaTimeGameobjectBonus -= Ajust::segonsEntreGameobjectsBonus;
    }
    deltaTimeGameobjectBonus += dt;

    if (ClickDisponible()) {
        // A pressed pointer takes precedence over the keyboard cursor. With neither, the preview
        // is hidden.
        if (pointerADins) {
            gc->MantenirApretat();
            gc->MostrarCubSilueta(true);
        } else if (cursor && cursor->Actiu()) {
            gc->MantenirApretat(cursor->PosCella());
            gc->MostrarCubSilueta(true);
        } else {
            gc->MostrarCubSilueta(false);
        }
    }

    // Single precision, as the frame time itself; no more than the physics played of the frame.
    const float ms = std::min(dt, rg::Time::kMaxSteppedSeconds) * 1000.0f;
    tempsJoc = tempsJoc.AddMilliseconds(static_cast<double>(ms));
    dp->ActTemps();
    dp->ActTextTempsABatir();

    // The first read clamps the stock, so a full one is left alone. The refill is a fraction of a
    // cube per frame: if a cube took 2 s to load, a 0.02 s frame would add 0.01.
    if (NumCubsDisponibles() < Ajust::numCubsDisponiblesMax && !bs->bonusCubsIlimitatsActiu)
        NumCubsDisponibles(NumCubsDisponibles() + dt / Ajust::segonsPerCarregar1Cub);
}

rg::Routine ControladorJoc::GameOver() {
    if (dp->InputNomUsuari) dp->InputNomUsuari->SetText(nomUsuari);
    // The time shown is final, since PlayingFrame, which advances tempsJoc, no longer runs once
    // the state has left Jugant.
    dp->ActTextGameOverHighScore(tempsJoc, rec->numPosicioActual);
    co_await rg::WaitForSeconds{Ajust::retardGameOver};
    estat = Estat::JocAcabat;
    dp->MostrarPantallaGameOver(true);
    SetMusicVolume(Ajust::volum * 0.5f);
    rg::Time::SetTimeScale(0);
    // Nothing has been saved for this game yet, so Reiniciar_Click and MainMenu_Click will ask
    // before leaving.
    hasGuardatPuntuacio = false;
    SetAccioBack(AccioMainMenu_Click());
}

void ControladorJoc::SetMusicVolume(float v) {
    if (au) au->Volum(v);
}

// --- Board services ---------------------------------------------------------------------------

void ControladorJoc::ComptarBoles() { numBoles = rg::CurrentScene().CountWithTag(Tags::Bola); }

void ControladorJoc::ComptarCubs() { numCubs = rg::CurrentScene().CountWithTag(Tags::Cub); }

void ControladorJoc::MultiplicarBola(rg::GameObject& bolaObj) {
    // The original stays, so one ball becomes numClonsBola + 1. The copies have no parent and take
    // the original's position and rotation explicitly; numBoles is not updated in this method.
    for (int i = 0; i < Ajust::numClonsBola; ++i) {
        rg::GameObject* copy = rg::Instantiate(bolaObj, nullptr);
        copy->transform.SetPosition(bolaObj.transform.Position());
        copy->transform.SetRotation(bolaObj.transform.Rotation());
    }
}

void ControladorJoc::CanviarMidaBoles(float novaMida) {
    // Reaches only the balls found by tag at this moment; a ball created later gets its size
    // elsewhere.
    for (rg::GameObject* b : rg::CurrentScene().FindGameObjectsWithTag(Tags::Bola))
        b->transform.localScale = Utils::Vector3Iguals(novaMida);
}

void ControladorJoc::MostrarParets(bool sn) { Utils::MostrarGameObjectPerTag(Tags::Parets, sn, 1.0f); }

rg::GameObject* ControladorJoc::PosarBonus(Bonuses::Bonus enumBonus) {
    // A random spot in the 5 by 5 square centred on the origin, at height 0.5.
    const float x = rg::Random::Range(-2.5f, 2.5f);
    const float z = rg::Random::Range(-2.5f, 2.5f);
    return PosarBonus(enumBonus, {x, 0.5f, z});
}

rg::GameObject* ControladorJoc::PosarBonus(Bonuses::Bonus enumBonus, const glm::vec3& v) {
    // Without a template nothing is placed and the caller gets null.
    if (!gameobjectBonus) return nullptr;
    rg::GameObject* copy = rg::Instantiate(*gameobjectBonus, recipientBonuses);
    copy->transform.SetPosition(v);
    if (auto* pickup = copy->GetComponent<GameobjectBonus>()) pickup->enumBonus = enumBonus;
    return copy;
}

void ControladorJoc::PosarBonusInicial() {
    bs->ActivarBonusBarreres(true);
    // The two starting pickups lie at opposite corners of the square that random pickups are drawn
    // from, at half their height.
    PosarBonus(Bonuses::Bonus::PlujaCubs, {-2.5f, 0.25f, 2.5f});
    PosarBonus(Bonuses::Bonus::MargesCubs, {2.5f, 0.25f, -2.5f});
}

// --- Touch on the board -----------------------------------------------------------------------

void ControladorJoc::AreaClickablePosarCub_OnPointerDown() {
    pointerADins = true;
    if (estat == Estat::Jugant && ClickDisponible()) gc->MostrarCubSilueta(true);
}

void ControladorJoc::AreaClickablePosarCub_OnPointerUp() {
    pointerADins = false;
    // The cell is looked up at release, so the cube goes where the pointer ends, not where it was
    // pressed. DeixarCub makes the checks on state and stock.
    DeixarCub(gc->TrobarPosAPosarCub());
}

void ControladorJoc::DeixarCub(const glm::vec3& posCella) {
    // Read once, so that the vibration, the event and the early return all rest on the same
    // answer. A short stock vibrates in any state, but the refusal event is sent only during play.
    const bool clickDisponible = ClickDisponible();
    const std::vector<int64_t> error(Ajust::patroVibracioError.begin(), Ajust::patroVibracioError.end());
    const GameEvent refused{GameEvent::Kind::CubeRefused, nullptr, posCella};
    if (!clickDisponible) Vibrar(error);
    if (estat == Estat::Jugant && !clickDisponible) EventFeed::Send(refused);
    if (estat != Estat::Jugant || !clickDisponible) return;
    gc->MostrarCubSilueta(false);
    // A refusal by the board costs no stock: only the error vibration and the event follow.
    if (!gc->DeixarAnar(posCella)) {
        Vibrar(error);
        EventFeed::Send(refused);
        return;
    }
    Vibrar(Ajust::patroVibracioExit);
    EventFeed::Send({GameEvent::Kind::CubePlaced, nullptr, posCella});
    // Takes one whole cube and keeps the part being loaded: 3.4 becomes 2.4.
    if (!bs->bonusCubsIlimitatsActiu) NumCubsDisponibles(NumCubsDisponibles() - 1);
}

// --- Game commands and back navigation --------------------------------------------------------

void ControladorJoc::Jugar() {
    // The mode must be set before the reload, because the new controller's Start reads it to
    // choose between menu and game.
    Partida::SetTipus1Joc();
    Utils::CarregarEscena();
}

void ControladorJoc::Pausa() {
    estat = Estat::Pausa;
    dp->MostrarPantallaPausa(true);
    SetMusicVolume(Ajust::volum * 0.5f);
    rg::Time::SetTimeScale(0);
    SetAccioBack(AccioContinuar());
}

void ControladorJoc::Continuar() {
    estat = Estat::Jugant;
    dp->MostrarPantallaPausa(false);
    SetMusicVolume(Ajust::volum);
    rg::Time::SetTimeScale(1);
    SetAccioBack(AccioPausa());
}

void ControladorJoc::Reiniciar() {
    // Pause and game over leave the time scale at 0, and Start does not restore it, so it goes
    // back to 1 before the reload. Partida is not touched, so the same mode starts again.
    rg::Time::SetTimeScale(1);
    Utils::CarregarEscena();
}

void ControladorJoc::Reiniciar_Click() {
    if (estat == Estat::JocAcabat) {
        // A saved score leaves nothing to lose, so the restart skips the question. In states other
        // than game over and pause the click does nothing.
        if (hasGuardatPuntuacio) Reiniciar();
        else mc->PosaMenu(Literals::TipusMenuConfirmacio::SortirSenseGuardarPuntuacions, AccioReiniciar());
    } else if (estat == Estat::Pausa) {
        mc->PosaMenu(Literals::TipusMenuConfirmacio::ReiniciarPartida, AccioReiniciar());
    }
}

void ControladorJoc::MainMenu() {
    rg::Time::SetTimeScale(1);
    Partida::SetTipus0MenuPrincipal();
    Utils::CarregarEscena();
}

void ControladorJoc::MainMenu_Click() {
    if (estat == Estat::JocAcabat) {
        if (hasGuardatPuntuacio) MainMenu();
        else mc->PosaMenu(Literals::TipusMenuConfirmacio::SortirSenseGuardarPuntuacions, AccioMainMenu());
    } else if (estat == Estat::Pausa) {
        mc->PosaMenu(Literals::TipusMenuConfirmacio::MenuPrincipal, AccioMainMenu());
    }
}

void ControladorJoc::SortirJoc() { rg::Application::Quit(); }

void ControladorJoc::SortirJoc_Click() {
    if (!rg::Application::CanQuit() && !rg::Application::QuitLeavesPage()) return;  // nothing to quit to
    mc->PosaMenu(Literals::TipusMenuConfirmacio::SortirJoc, AccioSortirJoc());
}

void ControladorJoc::ActivaONoGirCamera() {
    if (!dp->GiradorCamera) return;
    if (auto* animator = dp->GiradorCamera->GetComponent<rg::Animator>()) animator->SetEnabled(!animator->IsEnabled());
}

void ControladorJoc::SetAccioBack(Accio accio) {
    // Only one earlier action is remembered. If Continuar is current and a question installs its
    // own action, TornarAccioBackAnterior brings Continuar back; a second installation in between
    // would lose it.
    AccioBackAnterior = std::move(AccioBack);
    AccioBack = std::move(accio);
}

void ControladorJoc::TornarAccioBackAnterior() {
    AccioBack = std::move(AccioBackAnterior);
    // The previous slot is refilled with a harmless action, so a second return in a row gives a
    // back key that does nothing.
    AccioBackAnterior = AccioDoNothing();
}

Accio ControladorJoc::AccioDoNothing() {
    return {"DoNothing", [] {}};
}
Accio ControladorJoc::AccioPausa() {
    return {"Pausa", [this] { Pausa(); }};
}
Accio ControladorJoc::AccioContinuar() {
    // Update compares this name to decide whether the pause key may resume; changing the text here
    // needs the same change there.
    return {"Continuar", [this] { Continuar(); }};
}
Accio ControladorJoc::AccioReiniciar() {
    return {"Reiniciar", [this] { Reiniciar(); }};
}
Accio ControladorJoc::AccioMainMenu() {
    return {"MainMenu", [this] { MainMenu(); }};
}
Accio ControladorJoc::AccioMainMenu_Click() {
    return {"MainMenu_Click", [this] { MainMenu_Click(); }};
}
Accio ControladorJoc::AccioSortirJoc() {
    return {"SortirJoc", [this] { SortirJoc(); }};
}
Accio ControladorJoc::AccioSortirJoc_Click() {
    return {"SortirJoc_Click", [this] { SortirJoc_Click(); }};
}

// --- Ads --------------------------------------------------------------------------------------

void ControladorJoc::LlansarVideoRewarded() { ad->MostrarRewarded(); }

void ControladorJoc::ContinuarHaventVistVideo() {
    // One continuation per controller; a reload brings a new controller with the flag cleared.
    if (hasContinuatUnCop) return;
    hasContinuatUnCop = true;
    if (bola) {
        rg::GameObject* nova = rg::Instantiate(*bola, recipientBoles);
        const glm::vec3 p = nova->transform.Position();
        // The new ball starts at the board's centre in x and z but keeps the height it was created
        // with.
        nova->transform.SetPosition({0.0f, p.y, 0.0f});
    }
    // The recount must precede Continuar: with numBoles still at 0, the next RunningFrame would
    // end the game again.
    ComptarBoles();
    dp->MostrarPantallaGameOver(false);
    bs->ActivarBonusBarreres(true);
    // Also undoes what GameOver set: time scale 0, halved music and the back action to the menu.
    Continuar();
}
