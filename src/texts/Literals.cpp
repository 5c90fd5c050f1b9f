/*
 * Loads the game's texts at scene start and writes them into the scene's labels. Start is the path
 * to follow: it stores the version, empties dic, picks the language, has one OmpleDic method fill
 * dic and then lets OmpleTextosJoc copy the captions out. GetLiteral reads that same dic, so the
 * texts composed later, the confirmation dialog's and the best score sentence, depend on Start
 * having run. The credits and menu notice settings live outside the component, one object per run.
 */
#include "texts/Literals.h"

#include <cctype>

#include "game/ControladorJoc.h"
#include "game/Utils.h"
#include "platform/Facades.h"
#include "platform/ads/AdsSdk.h"
#include "platform/ui/UiComponents.h"
#include "screen/Colors.h"

namespace {

// Replaces the first {0} and no later one; a text without it, such as an empty one, comes back
// unchanged.
std::string Format(std::string s, const std::string& value) {
    if (auto at = s.find("{0}"); at != std::string::npos) s.replace(at, 3, value);
    return s;
}

}  // namespace

// Handed out by reference, so what is written through it is what the dictionary fill reads. The
// values have to be set before Start, which builds the credits text from them.
Literals::Credits& Literals::CreditsSettings() { return rg::PerRun<Credits>(); }
Literals::AvisMenu& Literals::AvisMenuSettings() { return rg::PerRun<AvisMenu>(); }

void Literals::Awake() { cj = Utils::InstanciarCJ(); }

Literals::Idioma Literals::IdiomaDelDispositiu() {
    // "ca", "CA", "ca-ES" and "ca_ES" all name Catalan.
    std::string lang = rg::Application::SystemLanguage();
    // Without a separator find_first_of gives npos and substr keeps the whole code; "ca-ES" is cut
    // at index 2, leaving "ca".
    lang = lang.substr(0, lang.find_first_of("-_"));
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF.
    for (char& c : lang) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lang == "es") return Idioma::Castella;
    if (lang == "ca") return Idioma::Catala;
    return Idioma::Angles;
}

void Literals::Start() {
    // Has to come before the fill, which copies versio into the "TextVersio" entry.
    versio = rg::Application::Version();
    dic.clear();
    idioma_ = IdiomaDelDispositiu();
    switch (idioma_) {
        case Idioma::Castella: OmpleDicEs(); break;
        case Idioma::Catala: OmpleDicCat(); break;
        case Idioma::Angles: OmpleDicEn(); break;
    }
    OmpleTextosJoc();
}

std::string Literals::GetLiteral(const std::string& clau) const {
    auto it = dic.find(clau);
    // A missing key is logged and gives a blank text, so the caller carries on. The lookup uses
    // find because operator[] would insert the key and cannot be used in a const method.
    if (it == dic.end()) {
        rg::Log::Error("Clau '" + clau + "' no trobada");
        return "";
    }
    return it->second;
}

// The enum's number is the tail of both keys: MenuPrincipal is 3, so the dialog shows
// "TextTitolMenuConfirmacio3" and "TextMenuConfirmacio3". A new enum value needs two table rows
// ending in its number.
void Literals::CanviaTipusMenuConfirmacioPer(TipusMenuConfirmacio enumMenu) {
    const std::string n = std::to_string(static_cast<int32_t>(enumMenu));
    if (TextTitolConfirmacio) TextTitolConfirmacio->text = GetLiteral("TextTitolMenuConfirmacio" + n);
    if (TextConfirmacio) TextConfirmacio->text = GetLiteral("TextMenuConfirmacio" + n);
}

void Literals::EstablirTextBestScore(DateTime temps, int32_t pos) {
    const std::string s1 = GetLiteral("TextBestScore1");
    // A pos of zero or less means no place to announce: s2 stays empty, has no {0}, and placePart
    // is dropped.
    std::string s2 = pos > 0 ? GetLiteral("TextBestScore2") : std::string();
    if (pos == 1) s2 += "!";
    const std::string lima = Colors::colorHighlightedPuntuacioLima;
    const std::string timePart = "<color=" + lima + ">" + Utils::DateTimeToString(temps) + "</color>";
    const std::string placePart = "<color=" + lima + ">" + std::to_string(pos) + "</color>";
    if (TextBestScore) TextBestScore->text = Format(s1, timePart) + Format(s2, placePart);
}

void Literals::OmpleTextosJoc() {
    // The keys mostly repeat the label's name, but TitolGameOver starts with the "TitolGameOver1"
    // text and the dialog with its number 0 pair. TextBestScore is absent because
    // EstablirTextBestScore composes it.
    const std::pair<rg::Text*, const char*> labels[] = {
        {BtnJugar, "BtnJugar"},
        {BtnInstruccions, "BtnInstruccions"},
        {BtnPuntuacions, "BtnPuntuacions"},
        {BtnCredits, "BtnCredits"},
        {BtnSortir, "BtnSortir"},
        {BtnOcultarMenu, "BtnOcultarMenu"},
        {BtnMostrarMenu, "BtnMostrarMenu"},
        {TitolGameOver, "TitolGameOver1"},
        {BtnContinuarAmbVideo, "BtnContinuarAmbVideo"},
        {PlaceholderNomUsuari, "PlaceholderNomUsuari"},
        {BtnGuardarPuntuacio, "BtnGuardarPuntuacio"},
        {BtnPuntuacionsGameOver, "BtnPuntuacionsGameOver"},
        {BtnVeureRepeticio, "BtnVeureRepeticio"},
        {BtnReiniciarGameOver, "BtnReiniciarGameOver"},
        {BtnMenuPrincipalGameOver, "BtnMenuPrincipalGameOver"},
        {TitolPausa, "TitolPausa"},
        {BtnContinuar, "BtnContinuar"},
        {BtnReiniciarPausa, "BtnReiniciarPausa"},
        {BtnInstruccionsPausa, "BtnInstruccionsPausa"},
        {BtnMenuPrincipalPausa, "BtnMenuPrincipalPausa"},
        {TitolInstruccions, "TitolInstruccions"},
        {TextInstruccions, "TextInstruccions"},
        {BtnTancarInstruccions, "BtnTancarInstruccions"},
        {TitolPuntuacions, "TitolPuntuacions"},
        {BtnTancarPuntuacions, "BtnTancarPuntuacions"},
        {BtnReiniciarPuntuacions, "BtnReiniciarPuntuacions"},
        {BtnActualitzarPuntuacions, "BtnActualitzarPuntuacions"},
        {TitolCredits, "TitolCredits"},
        {TextCredits, "TextCredits"},
        {TextVersio, "TextVersio"},
        {BtnTancarCredits, "BtnTancarCredits"},
        {TextTitolConfirmacio, "TextTitolMenuConfirmacio0"},
        {TextConfirmacio, "TextMenuConfirmacio0"},
        {BtnSi, "BtnSi"},
        {BtnNo, "BtnNo"},
        {TextRodaCubsIlimitats, "TextRodaCubsIlimitats"},
        {TextRodaBarreres, "TextRodaBarreres"},
        {TextRodaPlujaCubs, "TextRodaPlujaCubs"},
        {TextRodaAlentir, "TextRodaAlentir"},
        {TextRodaCubsIrrompibles, "TextRodaCubsIrrompibles"},
        {TextTemps, "TextTemps"},
        {TextTempsABatir, "TextTempsABatir"},
        {TextNouRecord, "TextNouRecord"},
        {TextVelocitat, "TextVelocitat"},
    };
    for (const auto& [label, key] : labels)
        if (label) label->text = GetLiteral(key);
    // An empty key blanks the notice without a lookup, which would otherwise log an error for a
    // key that is not in dic.
    const std::string& avis = AvisMenuSettings().clau;
    if (AvisServeiLocal) AvisServeiLocal->text = avis.empty() ? std::string() : GetLiteral(avis);
    // The ads SDK's placeholders are drawn by the engine, in the words handed to it here.
    rg::AdsSdk::Instance().SetPlaceholderTexts({GetLiteral("TextAnunciInsignia"), GetLiteral("TextAnunciTitol"),
                                                GetLiteral("TextAnunciBanner"), GetLiteral("TextAnunciTitol"),
                                                GetLiteral("TextAnunciVideo"), GetLiteral("TextAnunciCompteEnrere1"),
                                                GetLiteral("TextAnunciCompteEnrere")});
}
