// The controller's stored preferences, vibration, and the score submission from the
// game-over screen.
#include <exception>

#include "game/Const.h"
#include "game/ControladorJoc.h"
#include "game/Utils.h"
#include "platform/Facades.h"
#include "platform/device/Vibrator.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/ui/UiComponents.h"
#include "scores/Records.h"
#include "scores/VerifiedBoard.h"
#include "scores/vantelLeaderBoard.h"
#include "screen/Audio.h"
#include "screen/Colors.h"
#include "screen/DadesPantalla.h"
#include "texts/Literals.h"

namespace {

// Can be null. ReadInt then gives its default and WriteInt drops the value silently.
rg::PrefsStore* Prefs() { return rg::Application::Get().prefs; }

int ReadInt(const char* key, int def) { return Prefs() ? Prefs()->GetInt(key, def) : def; }

void WriteInt(const char* key, int value) {
    if (Prefs()) Prefs()->SetInt(key, value);
}

}  // namespace

// The key's presence counts, not its value. Without a store this is true on every call, so each
// menu start opens the instructions.
bool ControladorJoc::PrimeraPartidaEver() const { return !(Prefs() && Prefs()->HasKey(Const::NoEsLaPrimeraPartida)); }

void ControladorJoc::PrimeraPartidaEver(bool value) {
    // Only false has an effect; passing true does not remove a key already stored.
    if (!value) WriteInt(Const::NoEsLaPrimeraPartida, 1);
}

namespace {
struct VibratorHandle {
    rg::Vibrator* device = nullptr;
};
}  // namespace

// Returns a reference to the pointer itself, so PrepararVibracio can assign the device through it;
// null until then.
rg::Vibrator*& ControladorJoc::vibrator() { return rg::PerRun<VibratorHandle>().device; }

void ControladorJoc::PrepararVibracio() {
    if (!rg::Application::IsEditor()) {
        try {
            // In the editor no device is fetched and teVibrador keeps its default, false. It also
            // stays false when the query throws, as the exception is only logged.
            vibrator() = rg::Application::Get().vibrator;
            if (vibrator()) teVibrador = vibrator()->HasVibrator();
        } catch (const std::exception& e) {
            rg::Log::Warning(e.what());
        }
    }
    if (!teVibrador) vibracioActivada = false;
}

// A single pulse written as a pattern: wait 0 ms, then vibrate. A delay of 2 s would give {0,
// 2000}.
void ControladorJoc::Vibrar(int64_t milisegons) { Vibrar(std::vector<int64_t>{0, milisegons}); }

void ControladorJoc::Vibrar(const std::vector<int64_t>& patro) {
    // Needs both the player's preference and a device. Failures below are logged and go no
    // further, so a vibration cannot interrupt the game step that asked for it.
    if (!vibracioActivada || !vibrator()) return;
    try {
        vibrator()->Vibrate(patro, -1);
    } catch (const std::exception& e) {
        rg::Log::Warning(e.what());
    }
}

void ControladorJoc::CarregarEstatMute() {
    // Only a stored 1 mutes; a missing key means sound on. ActMute follows so that the screen is
    // refreshed after the change.
    if (au) au->Mute(ReadInt(Const::Mute, 0) == 1);
    dp->ActMute();
}

void ControladorJoc::GuardarEstatMute() { WriteInt(Const::Mute, Utils::BoolToInt(au && au->Mute())); }

void ControladorJoc::CarregarEstatVib() {
    // Vibration is off until a 1 has been stored.
    vibracioActivada = ReadInt(Const::Vibracio, 0) == 1;
    dp->ActVib();
}

void ControladorJoc::GuardarEstatVib() { WriteInt(Const::Vibracio, Utils::BoolToInt(vibracioActivada)); }

void ControladorJoc::CarregarNomUsuari() { nomUsuari = Prefs() ? Prefs()->GetString(Const::NomUsuari, "") : ""; }

void ControladorJoc::GuardarNomUsuari() {
    if (Prefs()) Prefs()->SetString(Const::NomUsuari, nomUsuari);
}

// --- Score submission ---------------------------------------------------------------------------

void ControladorJoc::GuardarPuntuacioVantel() {
    // Without an input field the name already loaded is kept. It is settled first because the
    // preferences and both boards below use it.
    nomUsuari = dp->InputNomUsuari ? dp->InputNomUsuari->text() : nomUsuari;
    GuardarNomUsuari();
    if (vantelLeaderBoardObj) vantelLeaderBoardObj->AddScoreWithPipe(nomUsuari, Utils::DateTimeToInt(tempsJoc));
    // The verified board takes the same game, replay and all, when it was started there.
    if (VerifiedBoard* verified = VerifiedBoard::Active()) verified->Submit(nomUsuari, Utils::DateTimeToInt(tempsJoc));
    dp->ActualitzaPuntuacionsPeticio();
    dp->MostrarBotoContinuarVideo(false);
    dp->MostrarFormulariGuardarPuntuacio(false);
    if (dp->TextPuntuacioGuardada)
        dp->TextPuntuacioGuardada->text =
            li->GetLiteral(rec->sincronitzatAmbVantel ? "TextPuntuacioGuardada" : "TextPuntuacioNoGuardada");
    // If the score did not reach the board this stays false, and leaving the game-over screen
    // still asks for confirmation.
    hasGuardatPuntuacio = rec->sincronitzatAmbVantel;
    dp->MostrarTextPuntuacioGuardada(true);
}

void ControladorJoc::ValidarInput() {
    const std::string t = dp->InputNomUsuari ? dp->InputNomUsuari->text() : std::string();
    static constexpr char forbidden[] = {'+', '/', '\\', '|', '#', '*', ':', '?', '%', '.'};
    // One forbidden character is enough: "ab?c" hides the save button, colours the field as wrong
    // and returns before the acceptance below.
    for (char c : forbidden)
        if (t.find(c) != std::string::npos) {
            dp->MostrarBtnGuardarPuntuacio(false);
            dp->CanviarColorInput(Colors::colorInputIncorrecte());
            return;
        }
    // An empty name, or no input field, hides the button too, but keeps the normal white because
    // nothing wrong was typed.
    dp->MostrarBtnGuardarPuntuacio(!t.empty());
    dp->CanviarColorInput(rg::Color::White());
}
