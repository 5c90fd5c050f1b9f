/*
 * Gathers the scene objects of the game's screen in one component, so callers change what is seen
 * through its methods instead of holding each object themselves. The references start as null and
 * have to be bound from outside. Game data is reached through cj: ActTextPuntuacionsVantel, for
 * one, reads the list, the records and the pending flag there and writes the result to
 * TextPuntuacions. cj therefore has to be set before that method runs.
 */
#pragma once
// The screen component: the two profiles, every panel, the HUD, the colour themes, the mute
// and vibration buttons, and the Top 100 text. It only carries out on screen what the
// controller and the bonus effects decide.
#include <string>

#include "game/DateTime.h"
#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/render/Material.h"

// A declaration is enough here because the class holds only a pointer to it. A source file that
// follows the pointer has to include the full header, as DadesPantallaPuntuacions.cpp does.
class ControladorJoc;
namespace rg {
// These types are declared and not included for the same reason, which keeps the UI and scene
// headers out of every file that includes this one. A member held by value would need its full
// definition here.
class GameObject;
class Light;
class Image;
class Text;
class InputField;
}  // namespace rg

// The class passes itself as the template argument of its base, so a renamed or copied component
// has to change the name in both places.
class DadesPantalla : public rg::ComponentOf<DadesPantalla> {
public:
    // --- Fields, in declaration order (all but cj and the two materials are scene references) --
    ControladorJoc* cj = nullptr;
    rg::Light* DirectionalLight = nullptr;
    rg::GameObject* CameraPla = nullptr;
    rg::GameObject* CameraPrincipal = nullptr;
    rg::GameObject* GiradorCamera = nullptr;
    rg::GameObject* CameraGiratoria = nullptr;
    rg::GameObject* Pla = nullptr;
    rg::GameObject* Fons = nullptr;
    rg::GameObject* VistaJoc = nullptr;
    rg::GameObject* AreaSpawnCubs = nullptr;
    rg::GameObject* AreaClickablePosarCub = nullptr;
    rg::GameObject* PantallaGameOver = nullptr;
    rg::GameObject* PantallaPausa = nullptr;
    rg::GameObject* PantallaMenuPrincipal = nullptr;
    rg::GameObject* PantallaInstruccions = nullptr;
    rg::GameObject* PantallaPuntuacions = nullptr;
    rg::GameObject* PantallaCredits = nullptr;
    rg::GameObject* EspaisReservats = nullptr;
    rg::GameObject* UIPartida = nullptr;
    rg::GameObject* BtnContinuarVideo = nullptr;
    rg::GameObject* BtnGuardarPuntuacio = nullptr;
    rg::GameObject* BtnReiniciarPuntuacions = nullptr;
    rg::GameObject* BtnActualitzarPuntuacions = nullptr;
    rg::GameObject* BtnMostrarMenu = nullptr;
    rg::GameObject* BtnActivarGirCamera = nullptr;
    rg::GameObject* BtnVibracio = nullptr;
    rg::Image* RodaCarregantCub = nullptr;
    rg::Image* BarraCarregantCub = nullptr;
    rg::Image* RodaTempsBonusCubsIlimitats = nullptr;
    rg::Image* RodaTempsBonusBarreres = nullptr;
    rg::Image* RodaTempsBonusPlujaCubs = nullptr;
    rg::Image* RodaTempsBonusAlentir = nullptr;
    rg::Image* RodaTempsBonusCubsIrrompibles = nullptr;
    rg::Image* IconaMute = nullptr;
    rg::Image* IconaVol = nullptr;
    rg::Image* IconaNoVib = nullptr;
    rg::Image* IconaVib = nullptr;
    rg::Text* Temps = nullptr;
    rg::Text* TempsABatir = nullptr;
    rg::Text* TextTempsABatir = nullptr;
    rg::Text* NewRecord = nullptr;
    rg::Text* Velocitat = nullptr;
    // Takes rich text, with position and colour tags, from ActTextPuntuacionsVantel. Its alignment
    // changes with its content: centred for a single message such as loading or no scores, top
    // left for rows, whose columns are set by position tags.
    rg::Text* TextPuntuacions = nullptr;
    rg::Text* TextTitolGameOver = nullptr;
    rg::Text* TextBestScore = nullptr;
    rg::GameObject* FormulariGuardarPuntuacio = nullptr;
    rg::InputField* InputNomUsuari = nullptr;
    rg::Text* TextPuntuacioGuardada = nullptr;
    rg::Text* TextCubsDisponibles = nullptr;
    // The two materials are held through rg::MaterialPtr and not as raw pointers, which is why
    // Material.h is included while the scene types are only declared.
    rg::MaterialPtr grocParetsCopia;
    rg::MaterialPtr Escacs2000x2000ACopia;
    rg::Text* textDebug = nullptr;

    // Sibling components such as MenuConfirmacio fetch cj in Awake and leave the work that depends
    // on bound references to Start.
    void Awake() override;
    void Start() override;

    // --- HUD --------------------------------------------------------------------------------
    void ActTemps();
    void ActTextTempsABatir();
    void PlayAnimacioTextTempsABatir();
    void ActVelocitat();
    void CanviaColorVelocitatXBonus();
    void ActTextCubsDisponibles();
    void ActBarraCarregantCub();
    void ActRodaTempsBonusCubsIlimitats(float val);
    void ActRodaTempsBonusBarreres(float val);
    void ActRodaTempsBonusPlujaCubs(float val);
    void ActRodaTempsBonusAlentir(float val);
    void ActRodaTempsBonusCubsIrrompibles(float val);
    void ActColorParetsBonusBarreres(float percentatge);
    void CanviaColorBolaXBonus();
    void ActMute();
    void ActVib();
    void MostrarBotoVib(bool sn);
    void Debug(const std::string& text);

    // --- Screens and menus ------------------------------------------------------------------
    void PerfilMenuPrincipal();
    void PerfilJoc();
    void MostrarPantallaPausa(bool sn);
    void MostrarPantallaGameOver(bool sn);
    void ObrirInstruccions();
    void TancarInstruccions();
    void ObrirPuntuacions();
    void TancarPuntuacions();
    void ActualitzaPuntuacionsPeticio();
    // ActTextPuntuacionsVantel passes true once a reply has been dealt with, a refusal included.
    // VerifiedBoardView also sets whether the refresh button can be pressed while its own board
    // shows, so a change here has to take both into account.
    void ActivarBtnActualitzarPuntuacions(bool sn);
    void ActBotoResetPuntuacions();
    void ObrirCredits();
    void TancarCredits();
    void OcultarMenu();
    void MostrarMenu();
    // DateTime is passed by value, so its header is included above.
    // Literals::EstablirTextBestScore takes the same pair of values, and there a pos of 0 or less
    // means that no place is named.
    void ActTextGameOverHighScore(DateTime temps, int32_t pos);
    void MostrarBotoContinuarVideo(bool sn);
    void MostrarFormulariGuardarPuntuacio(bool sn);
    void MostrarBtnGuardarPuntuacio(bool sn);
    void MostrarTextPuntuacioGuardada(bool sn);
    void CanviarColorInput(const rg::Color& c);
    void ChangeMute_Click();
    void ChangeVib_Click();

    // --- Colour themes ---------------------------------------------------------------------
    void CanviarColorFons();
    void CanviarColorPla();
    void CanviarColorLlum();

    // --- Top 100 view -----------------------------------------------------------------------
    bool ActTextPuntuacionsVantel();
};
