// The dump keys of the game flow: controller state, timers, counts, back actions, screens,
// labels, and the objects on the board.
#include <cmath>

#include <nlohmann/json.hpp>

#include "app/dump/Dump.h"
#include "field/Bonuses.h"
#include "field/GameobjectBonus.h"
#include "game/ControladorJoc.h"
#include "game/Partida.h"
#include "game/Tags.h"
#include "game/Utils.h"
#include "platform/Facades.h"
#include "platform/ads/AdsSdk.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/device/Vibrator.h"
#include "platform/http/Http.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/ui/RichText.h"
#include "platform/ui/UiComponents.h"
#include "scene/SceneIndex.h"
#include "scores/VerifiedBoard.h"
#include "scores/vantelLeaderBoard.h"

namespace {

using nlohmann::json;

// Floats rounded to 4 decimals, so dumps compare cleanly.
double R(float v) { return std::round(static_cast<double>(v) * 10000.0) / 10000.0; }

void Flow(json& out) {
    out["frame"] = rg::Time::frameCount();
    out["timeScale"] = rg::Time::timeScale();
    out["tipusPartida"] = Partida::EsTipusJoc() ? "Joc" : "Menu";
    ControladorJoc* cj = ControladorJoc::OfScene();
    // Without a controller the dump keeps just the three keys above. The later ones are left out
    // rather than set to null, so a reader must test for their presence.
    if (!cj) return;
    out["estat"] = EstatName(cj->estat);
    out["tempsJocMs"] = Utils::DateTimeToInt(cj->TempsJoc());
    out["velocitatBola"] = cj->velocitatBola;
    // R scales, rounds and scales back: a stored 2.34567 becomes 23456.7, rounds to 23457 and is
    // written as 2.3457.
    out["numCubsDisponibles"] = R(cj->NumCubsDisponiblesGuardat());
    out["numBoles"] = cj->numBoles;
    out["numCubs"] = cj->numCubs;
    out["bonusCubsIlimitatsActiu"] = cj->bs->bonusCubsIlimitatsActiu;
    out["bonusBarreresActiu"] = cj->bs->bonusBarreresActiu;
    out["bonusPlujaCubsActiu"] = cj->bs->bonusPlujaCubsActiu;
    out["bonusAlentirActiu"] = cj->bs->bonusAlentirActiu;
    out["bonusCubsIrrompiblesActiu"] = cj->bs->bonusCubsIrrompiblesActiu;
    out["hasContinuatUnCop"] = cj->hasContinuatUnCop;
    out["hasGuardatPuntuacio"] = cj->hasGuardatPuntuacio;
    out["puntuacionsPendentsDeMostrar"] = cj->puntuacionsPendentsDeMostrar;
    out["accioBack"] = cj->AccioBack.nom;
    out["accioBackAnterior"] = cj->AccioBackAnterior.nom;
    out["pointerADins"] = cj->pointerADins;
    out["nomUsuari"] = cj->nomUsuari;
}

// The words on the ads SDK's placeholders that are on screen now, as the engine draws them.
void AdsShown(json& shown) {
    // Banner and overlay are tested separately, so the dump may hold the keys of one, of both or
    // of neither.
    const rg::AdsSdk& ads = rg::AdsSdk::Instance();
    const rg::AdPlaceholderTexts& texts = ads.PlaceholderTexts();
    if (ads.BannerVisible()) {
        shown["AdBannerBadge"] = texts.badge;
        shown["AdBannerTitle"] = texts.bannerTitle;
        shown["AdBannerNote"] = texts.bannerNote;
    }
    if (ads.OverlayActive()) {
        shown["AdVideoTitle"] = texts.videoTitle;
        shown["AdVideoNote"] = texts.videoNote;
        shown["AdVideoCountdown"] = ads.CountdownText();
    }
}

// Writes three views of the scene index: the names of active objects, each label's source text,
// and the text as drawn. With no index the three keys are still there, empty except for what
// AdsShown adds.
void Screens(json& out) {
    SceneIndex* index = SceneIndex::Find();
    json active = json::array();
    json labels = json::object();
    json shown = json::object();
    if (index) {
        for (const auto& e : index->objects)
            if (e.element->ActiveInHierarchy()) active.push_back(e.name);
        // Labels are listed without a test for activity, so a key in `shown` does not prove that
        // the label is on screen; compare with `active` for that.
        for (const auto& e : index->labels) {
            const rg::Text& label = *e.element;
            labels[e.name] = label.text;
            // A rich label is parsed and turned back into plain text, while `labels` keeps its
            // source string. Any other label has the same string in both.
            shown[e.name] =
                label.richText ? rg::PlainText(rg::ParseRichText(label.text, label.fontSize, label.bold)) : label.text;
        }
    }
    // Writes into the object the label loop has just filled, so an ad key would replace a label of
    // the same name.
    AdsShown(shown);
    out["active"] = active;
    out["labels"] = labels;
    out["shown"] = shown;
}

// The symbol mode: the symbol drawn on the pickup (null when none is) and whether it has an outline.
void PickupSymbol(const rg::GameObject& pickup, json& entry) {
    // Both keys are set before the search, so each pickup entry has them even when no child
    // matches.
    entry["symbol"] = nullptr;
    entry["outline"] = false;
    for (const rg::GameObject* symbol : pickup.transform.Children()) {
        // An inactive symbol is skipped together with its outline. An active one without an Image
        // leaves `symbol` null, yet its outline is still looked up. If several children match, the
        // last one decides.
        if (symbol->name != GameobjectBonus::kNomSimbol || !symbol->ActiveInHierarchy()) continue;
        if (const auto* image = symbol->GetComponent<rg::Image>()) entry["symbol"] = image->icon;
        for (const rg::GameObject* outline : symbol->transform.Children())
            if (outline->name == GameobjectBonus::kNomContorn) entry["outline"] = outline->ActiveInHierarchy();
    }
}

// Objects are found by tag alone, so one that lacks the expected component still gets an entry,
// filled with defaults. Each of the three lists is written even when empty.
void Board(json& out) {
    rg::Scene& scene = rg::CurrentScene();
    json balls = json::array();
    for (rg::GameObject* b : scene.FindGameObjectsWithTag(Tags::Bola)) {
        const glm::vec3 p = b->transform.Position();
        const auto* rb = b->GetComponent<rg::Rigidbody>();
        // A ball without a Rigidbody is reported at rest. The entry carries vx and vz but no
        // vertical speed.
        const glm::vec3 v = rb ? rb->velocity : glm::vec3(0);
        balls.push_back({{"x", R(p.x)},
                         {"y", R(p.y)},
                         {"z", R(p.z)},
                         {"vx", R(v.x)},
                         {"vz", R(v.z)},
                         {"scale", R(b->transform.localScale.x)}});
    }
    out["balls"] = balls;
    json cubes = json::array();
    for (rg::GameObject* c : scene.FindGameObjectsWithTag(Tags::Cub)) {
        const glm::vec3 p = c->transform.Position();
        const auto* rb = c->GetComponent<rg::Rigidbody>();
        // `locked` needs both a Rigidbody and its kinematic flag; a cube without a body counts as
        // not locked.
        cubes.push_back({{"x", R(p.x)}, {"y", R(p.y)}, {"z", R(p.z)}, {"locked", rb && rb->isKinematic}});
    }
    out["cubes"] = cubes;
    json pickups = json::array();
    for (rg::GameObject* g : scene.FindGameObjectsWithTag(Tags::GameobjectBonus)) {
        const glm::vec3 p = g->transform.Position();
        const auto* pickup = g->GetComponent<GameobjectBonus>();
        // A tagged object without the GameobjectBonus component stays in the list with kind "?"
        // and `velocitat` 0, so the number of entries still equals the number of tagged objects.
        json entry = {{"kind", pickup ? BonusName(pickup->enumBonus) : "?"},
                      {"x", R(p.x)},
                      {"z", R(p.z)},
                      {"scale", R(g->transform.localScale.x)},
                      {"velocitat", pickup ? pickup->velocitat : 0}};
        PickupSymbol(*g, entry);
        pickups.push_back(std::move(entry));
    }
    out["pickups"] = pickups;
}

// The key is written even when there is no vibrator, as an empty list; otherwise it holds one
// element per pattern, in the order Played() gives them.
void Vibrations(json& out) {
    json played = json::array();
    if (rg::Vibrator* v = rg::Application::Get().vibrator)
        for (const auto& pattern : v->Played()) played.push_back(pattern);
    out["vibrations"] = played;
}

// Lists the URLs sent, leaving out the verified board's. Each one passes through a redaction call
// before it enters the dump: the controller's own client does it when there is one, the static
// RedactConfigured otherwise. A new path that adds URLs here must keep that step.
void Requests(json& out) {
    json requests = json::array();
    rg::Http* http = rg::Application::Get().http;
    ControladorJoc* cj = ControladorJoc::OfScene();
    const vantelLeaderBoard* client = cj ? cj->vantelLeaderBoardObj : nullptr;
    // The verified board's requests are under its own key.
    const VerifiedBoard* verified = VerifiedBoard::Active();
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test: for the prefix "ab", "abc" matches and "xab" does not. With no active board nothing is
    // filtered out.
    auto isVerified = [verified](const std::string& url) { return verified && url.rfind(verified->Url(), 0) == 0; };
    if (http)
        for (const std::string& url : http->SentUrls())
            if (!isVerified(url))
                requests.push_back(client ? client->Redact(url) : vantelLeaderBoard::RedactConfigured(url));
    out["requests"] = requests;
}

}  // namespace

// The names label the list entries and do not become keys; Flow, for one, writes its values
// straight into the top-level object. Sections run in this order, so if two set the same key, the
// later one stands.
void AddCoreDump(Dump::Sections& sections) {
    sections.emplace_back("flow", Flow);
    sections.emplace_back("screens", Screens);
    sections.emplace_back("board", Board);
    sections.emplace_back("vibrations", Vibrations);
    sections.emplace_back("requests", Requests);
}
