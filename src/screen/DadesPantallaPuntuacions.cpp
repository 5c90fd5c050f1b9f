// The Top 100 view: the leaderboard reply turned into the rich text of the scores screen.
#include <algorithm>

#include "game/Ajust.h"
#include "game/ControladorJoc.h"
#include "game/Utils.h"
#include "platform/Facades.h"
#include "platform/ui/RichText.h"
#include "platform/ui/UiComponents.h"
#include "scores/Records.h"
#include "scores/vantelLeaderBoard.h"
#include "screen/Colors.h"
#include "screen/DadesPantalla.h"
#include "texts/Literals.h"

namespace {

// The refusal is looked for inside the first row's playerName, so it reaches this code as a list
// with a row, not as a missing list.
constexpr const char* kRefusal = "ERROR SAME REQUEST WITHIN A SECOND";

std::string Wrap(const std::string& colour, const std::string& s) { return "<color=" + colour + ">" + s + "</color>"; }

std::string RowText(int place, const vantelLeaderBoard::Score& row, const std::string& nomUsuari) {
    std::string name = row.playerName;
    // A plus stands for a space, so "Anna+B" matches a nomUsuari of "Anna B". The comparison comes
    // before EscapeMarkup, because escaped text could differ from the plain name.
    std::replace(name.begin(), name.end(), '+', ' ');
    const bool own = name == nomUsuari;
    name = rg::EscapeMarkup(name);
    // The own row's date gets no colour of its own, so the highlight wrapped around the whole row
    // below covers it too.
    const std::string date = own ? row.dateString : Wrap(Colors::colorData, row.dateString);
    const std::string time = Utils::DateTimeToString(Utils::IntToDateTime(row.score));
    std::string text =
        std::to_string(place) + ". " + name + "<pos=62%><size=-15>" + date + "</size></pos><pos=81%>" + time + "</pos>";
    if (own) text = Wrap(Colors::colorHighlightedPuntuacioLima, text);
    return text + "\n";
}

}  // namespace

// Returns false while there is no list yet: the loading text shows and
// puntuacionsPendentsDeMostrar stays as it was. Each of the other three outcomes clears that flag,
// enables the refresh button and returns true.
bool DadesPantalla::ActTextPuntuacionsVantel() {
    const auto list = cj->vantelLeaderBoardObj ? cj->vantelLeaderBoardObj->ToListHighToLow() : std::nullopt;
    if (!list) {
        if (TextPuntuacions) {
            TextPuntuacions->text = cj->li->GetLiteral("TextCarregantPuntuacions");
            TextPuntuacions->alignment = rg::TextAlign::TopCenter;
        }
        return false;
    }
    std::string text;
    if (list->empty()) {
        text = cj->li->GetLiteral("NoHiHaPuntuacions");
        if (TextPuntuacions) TextPuntuacions->alignment = rg::TextAlign::TopCenter;
        cj->rec->OmpleRecordsAmbVantel(*list);
        cj->rec->ultimTextPuntuacionsValid = text;
    } else if (list->front().playerName.find(kRefusal) != std::string::npos) {
        // A refusal carries no scores, so the last valid text is shown again and the records are
        // left alone; with none stored, the text is empty.
        text = cj->rec->ultimTextPuntuacionsValid.value_or("");
        rg::Log::Warning("ERROR SAME REQUEST WITHIN A SECOND (Masses peticions seguides)");
    } else {
        // The limit applies to the rows displayed; OmpleRecordsAmbVantel below still receives the
        // whole list.
        const size_t shown = std::min(list->size(), static_cast<size_t>(Ajust::numRecordsMax));
        for (size_t i = 0; i < shown; ++i) text += RowText(static_cast<int>(i) + 1, (*list)[i], cj->nomUsuari);
        if (TextPuntuacions) TextPuntuacions->alignment = rg::TextAlign::TopLeft;
        cj->rec->OmpleRecordsAmbVantel(*list);
        cj->rec->ultimTextPuntuacionsValid = text;
    }
    cj->puntuacionsPendentsDeMostrar = false;
    ActivarBtnActualitzarPuntuacions(true);
    if (TextPuntuacions) TextPuntuacions->text = text;
    return true;
}
