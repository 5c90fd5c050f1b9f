#pragma once
// The hub of the scene: sets the scene up in the mode handed over by Partida, runs the main
// frame loop (game time, ball speed, cube stock, bonus pickups, theme changes, end of the
// ball supply, the leaderboard poll and the back key), turns touches into cubes, runs the
// game-over routine, and offers the board services that the play field calls.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "field/Bonuses.h"
#include "game/Accio.h"
#include "game/DateTime.h"
#include "platform/core/Component.h"
#include "platform/render/Material.h"

class GestionarCubs;
class BoardCursor;
class DadesPantalla;
class Anuncis;
class MenuConfirmacio;
class Literals;
class Audio;
class Records;
class vantelLeaderBoard;
namespace rg {
class GameObject;
class Vibrator;
}  // namespace rg

class ControladorJoc : public rg::ComponentOf<ControladorJoc> {
public:
    enum class Estat : int32_t { MenuPrincipal = 0, Jugant = 1, Pausa = 2, JocAcabat = 3 };

    ControladorJoc();
    ControladorJoc(const ControladorJoc&);
    ~ControladorJoc() override;

    // The current scene's controller (on the object tagged GameController); null without one.
    static ControladorJoc* OfScene();

    // --- Fields, in declaration order ---------------------------------------------------
    GestionarCubs* gc = nullptr;
    DadesPantalla* dp = nullptr;
    Bonuses* bs = nullptr;
    Anuncis* ad = nullptr;
    MenuConfirmacio* mc = nullptr;
    Literals* li = nullptr;
    int numBoles = 0;
    int numCubs = 0;
    int velocitatBola = 0;  // hundredths of a board unit per second
    std::string nomUsuari;
    Estat estat = Estat::MenuPrincipal;
    bool hasContinuatUnCop = false;
    bool puntuacionsPendentsDeMostrar = false;
    bool hasGuardatPuntuacio = false;
    Audio* au = nullptr;  // scene
    std::unique_ptr<Records> rec;
    rg::GameObject* areaClickablePosarCub = nullptr;  // scene
    rg::GameObject* gameobjectBonus = nullptr;        // scene: pickup template
    rg::GameObject* recipientBonuses = nullptr;       // scene
    rg::GameObject* recipientTrossos = nullptr;       // scene
    rg::GameObject* recipientBoles = nullptr;         // scene
    rg::GameObject* bola = nullptr;                   // scene: ball template
    rg::GameObject* trossosCub = nullptr;             // scene: cube-debris template
    rg::GameObject* trossosBola = nullptr;            // scene: ball-debris template
    bool relax = false;
    bool pointerADins = false;
    bool jaShaDestruitUnaBolaEnAquestFrame = false;
    bool vibracioActivada = false;
    Accio AccioBack;
    Accio AccioBackAnterior;
    std::vector<rg::MaterialPtr> materialsBonus;  // scene: one per Bonuses::Bonus, in order
    static rg::Vibrator*& vibrator();             // the run's handle, kept across scene reloads
    rg::GameObject* vantelLeaderBoardGO = nullptr;
    vantelLeaderBoard* vantelLeaderBoardObj = nullptr;
    BoardCursor* cursor = nullptr;  // the keyboard's cell cursor, a sibling component when present

    // --- Properties -------------------------------------------------------------------------
    int VelocitatBola() const { return velocitatBola; }
    void VelocitatBola(int value);
    float NumCubsDisponibles();            // clamps the stored stock into 0..max and stores it
    void NumCubsDisponibles(float value);  // stores unclamped, refreshes the stock bar and text
    float NumCubsDisponiblesGuardat() const { return numCubsDisponibles; }
    bool ClickDisponible() const;
    bool TeVibrador() const { return teVibrador; }
    bool PrimeraPartidaEver() const;
    void PrimeraPartidaEver(bool value);
    DateTime TempsJoc() const { return tempsJoc; }
    void SetTempsJocForTests(DateTime t) { tempsJoc = t; }

    // --- Engine steps -----------------------------------------------------------------------
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // --- Board services -----------------------------------------------------------------------
    void ComptarBoles();
    void ComptarCubs();
    void MultiplicarBola(rg::GameObject& bolaObj);
    void CanviarMidaBoles(float novaMida);
    void MostrarParets(bool sn);
    rg::GameObject* PosarBonus(Bonuses::Bonus enumBonus);
    rg::GameObject* PosarBonus(Bonuses::Bonus enumBonus, const glm::vec3& v);
    void PosarBonusInicial();
    rg::Routine GameOver();

    // --- Touch on the board -------------------------------------------------------------------
    void AreaClickablePosarCub_OnPointerDown();
    void AreaClickablePosarCub_OnPointerUp();
    // The player's cube on a cell, as a release over it: stock, vibration and the cube.
    void DeixarCub(const glm::vec3& posCella);

    // --- Game commands and back navigation ------------------------------------------------------
    void Jugar();
    void Pausa();
    void Continuar();
    void Reiniciar();
    void Reiniciar_Click();
    void MainMenu();
    void MainMenu_Click();
    void SortirJoc();
    void SortirJoc_Click();
    void ActivaONoGirCamera();
    void SetAccioBack(Accio accio);
    void TornarAccioBackAnterior();
    void DoNothing() {}
    // The controller's operations as named actions.
    Accio AccioDoNothing();
    Accio AccioPausa();
    Accio AccioContinuar();
    Accio AccioReiniciar();
    Accio AccioMainMenu();
    Accio AccioMainMenu_Click();
    Accio AccioSortirJoc();
    Accio AccioSortirJoc_Click();

    // --- Preferences and vibration -------------------------------------------------------------
    void PrepararVibracio();
    void Vibrar(int64_t milisegons);
    void Vibrar(const std::vector<int64_t>& patro);
    void CarregarEstatMute();
    void GuardarEstatMute();
    void CarregarEstatVib();
    void GuardarEstatVib();
    void CarregarNomUsuari();
    void GuardarNomUsuari();

    // --- Ads and scores --------------------------------------------------------------------------
    void LlansarVideoRewarded();
    void ContinuarHaventVistVideo();
    void GuardarPuntuacioVantel();
    void ValidarInput();

private:
    void FirstFrame();
    void RunningFrame();
    void PlayingFrame();
    void SetMusicVolume(float v);

    // The controller's documented Catalan field names, kept exactly as they are written.
    // NOLINTBEGIN(readability-identifier-naming)
    float numCubsDisponibles = 0;
    DateTime tempsJoc;
    bool primerUpdate = false;
    float deltaTimeTempsDuracioFinsCanviClipIColor = 0;
    float deltaTimeGameobjectBonus = 0;
    float deltaTimeAumentarVelocitat = 0;
    bool teVibrador = false;
    // NOLINTEND(readability-identifier-naming)

public:
    // Read-only views of the timers for dumps and tests.
    float DeltaTimeGameobjectBonus() const { return deltaTimeGameobjectBonus; }
    float DeltaTimeAumentarVelocitat() const { return deltaTimeAumentarVelocitat; }
    float DeltaTimeTempsDuracioFinsCanviClipIColor() const { return deltaTimeTempsDuracioFinsCanviClipIColor; }
};

const char* EstatName(ControladorJoc::Estat e);
