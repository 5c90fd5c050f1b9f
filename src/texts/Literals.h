#pragma once
// Every text of the game in Catalan, Spanish or English, chosen from the device's language at
// scene start; fixed captions written into the labels, texts fetched by key, and the two
// composed texts (the dialog's question, the game-over score sentence).
#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "game/DateTime.h"
#include "platform/core/Component.h"

class ControladorJoc;
namespace rg {
class Text;
}

class Literals : public rg::ComponentOf<Literals> {
public:
    // The numbers match the digit that ends the table's TextTitolMenuConfirmacio and
    // TextMenuConfirmacio keys: 4 goes with TextMenuConfirmacio4, the restart question. Keep the
    // two in step when adding or renumbering a value.
    enum class TipusMenuConfirmacio : int32_t {
        Default = 0,
        SortirJoc = 1,
        ReiniciarPuntuacions = 2,
        MenuPrincipal = 3,
        ReiniciarPartida = 4,
        SortirSenseGuardarPuntuacions = 5,
    };
    enum class Idioma { Catala, Castella, Angles };

    // The 45 labels, in table order (scene references).
    rg::Text* BtnJugar = nullptr;
    rg::Text* BtnInstruccions = nullptr;
    rg::Text* BtnPuntuacions = nullptr;
    rg::Text* BtnCredits = nullptr;
    rg::Text* BtnSortir = nullptr;
    rg::Text* BtnOcultarMenu = nullptr;
    rg::Text* BtnMostrarMenu = nullptr;
    rg::Text* TitolGameOver = nullptr;
    rg::Text* TextBestScore = nullptr;
    rg::Text* BtnContinuarAmbVideo = nullptr;
    rg::Text* PlaceholderNomUsuari = nullptr;
    rg::Text* BtnGuardarPuntuacio = nullptr;
    rg::Text* TextPuntuacioGuardada = nullptr;
    rg::Text* BtnPuntuacionsGameOver = nullptr;
    rg::Text* BtnVeureRepeticio = nullptr;
    rg::Text* BtnReiniciarGameOver = nullptr;
    rg::Text* BtnMenuPrincipalGameOver = nullptr;
    rg::Text* TitolPausa = nullptr;
    rg::Text* BtnContinuar = nullptr;
    rg::Text* BtnReiniciarPausa = nullptr;
    rg::Text* BtnInstruccionsPausa = nullptr;
    rg::Text* BtnMenuPrincipalPausa = nullptr;
    rg::Text* TitolInstruccions = nullptr;
    rg::Text* TextInstruccions = nullptr;
    rg::Text* BtnTancarInstruccions = nullptr;
    rg::Text* TitolPuntuacions = nullptr;
    rg::Text* BtnTancarPuntuacions = nullptr;
    rg::Text* BtnReiniciarPuntuacions = nullptr;
    rg::Text* BtnActualitzarPuntuacions = nullptr;
    rg::Text* TitolCredits = nullptr;
    rg::Text* TextCredits = nullptr;
    rg::Text* TextVersio = nullptr;
    rg::Text* BtnTancarCredits = nullptr;
    rg::Text* TextTitolConfirmacio = nullptr;
    rg::Text* TextConfirmacio = nullptr;
    rg::Text* BtnSi = nullptr;
    rg::Text* BtnNo = nullptr;
    rg::Text* TextRodaCubsIlimitats = nullptr;
    rg::Text* TextRodaBarreres = nullptr;
    rg::Text* TextRodaPlujaCubs = nullptr;
    rg::Text* TextRodaAlentir = nullptr;
    rg::Text* TextRodaCubsIrrompibles = nullptr;
    rg::Text* TextTemps = nullptr;
    rg::Text* TextTempsABatir = nullptr;
    rg::Text* TextNouRecord = nullptr;
    rg::Text* TextVelocitat = nullptr;
    rg::Text* AvisServeiLocal = nullptr;  // the menu's one-line notice of the local service

    static constexpr std::array<const char*, 7> textosColorsTextInstruccions{"#00DBFF", "#FFFF00", "#FF00FF", "#8EFF2B",
                                                                             "#FF9C3C", "#C0C0C0", "#000000"};
    std::string versio;
    struct Credits {  // settings, one per run
        std::string email;
        std::string linkWebMusica;
    };
    static Credits& CreditsSettings();
    // The key of the menu's notice about the local leaderboard service ("" = none), one per run:
    // what the launcher said (--local-service-error).
    struct AvisMenu {
        std::string clau;
    };
    static AvisMenu& AvisMenuSettings();
    std::string textInstruccions;
    std::string textCredits;
    std::map<std::string, std::string> dic;

    ControladorJoc* cj = nullptr;

    void Awake() override;
    void Start() override;

    std::string GetLiteral(const std::string& clau) const;
    void CanviaTipusMenuConfirmacioPer(TipusMenuConfirmacio enumMenu);
    void EstablirTextBestScore(DateTime temps, int32_t pos);

    // The three fills write the same set of keys, so running another one replaces the earlier
    // language completely. None of them sets idioma or touches a label.
    void OmpleDicCat();
    void OmpleDicEs();
    void OmpleDicEn();
    void OmpleTextosJoc();

    Idioma IdiomaTriat() const { return idioma_; }
    static Idioma IdiomaDelDispositiu();  // from the device's language code

private:
    Idioma idioma_ = Idioma::Angles;
};
