/*
 * Creates the cubes and decides where they go. The pointer or a given cell yields a column,
 * TrobarAltDisponible finds its free level, and CrearCub applies the height limit, copies the
 * template and announces the cube. The player's cubes and the random, margin and rain cubes all
 * end in CrearCub, so its limits hold for each of them. Update runs the random timer, while
 * Bonuses calls in for rain and margin cubes.
 */
#include "field/GestionarCubs.h"

#include <algorithm>
#include <cmath>

#include "field/Bonuses.h"
#include "game/Ajust.h"
#include "game/ControladorJoc.h"
#include "game/Partida.h"
#include "game/Utils.h"
#include "platform/Facades.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/RenderComponents.h"
#include "platform/ui/UiComponents.h"
#include "screen/EventFeed.h"

namespace {

// Half sizes: the box is 0.8 wide in a cell of 1, so cubes in neighbouring cells do not count as
// occupying it.
constexpr glm::vec3 kMigCaixaOcupacio{0.4f, 0.4f, 0.4f};  // a cube's cell, a little narrower
constexpr float kAltMaxCerca = 1000.0f;

bool EsAnellExterior(int c, int r) { return c == 0 || c == 9 || r == 0 || r == 9; }

bool EsDosAnellsExteriors(int v) { return v == 0 || v == 1 || v == 8 || v == 9; }

}  // namespace

void GestionarCubs::Awake() { cj = Utils::InstanciarCJ(); }

void GestionarCubs::Start() {
    listCoordenadesCubsAleatorisMarges2.clear();
    // Collects the two outer rings once: 100 cells less the inner 6 x 6 leaves 64.
    for (int c = 0; c < 10; ++c)
        for (int r = 0; r < 10; ++r)
            if (EsDosAnellsExteriors(c) || EsDosAnellsExteriors(r))
                listCoordenadesCubsAleatorisMarges2.push_back({c, r});
    segonsFrequenciaCubsAleatoris =
        Partida::EsTipusMenuPrincipal() ? Ajust::segonsEntreCubsAleatorisMenu : Ajust::segonsEntreCubsAleatoris;
}

// The random-cube timer; the overshoot is dropped when it fires.
void GestionarCubs::Update() {
    // The rain places its own cubes, so this timer does not advance meanwhile.
    if (cj->bs->bonusPlujaCubsActiu) return;
    deltaTimeCubsAleatoris += rg::Time::deltaTime();
    if (deltaTimeCubsAleatoris >= segonsFrequenciaCubsAleatoris) {
        if (cj->estat == ControladorJoc::Estat::Jugant) PosarCubAleatoriMarges2(matCubAleatori);
        else if (cj->estat == ControladorJoc::Estat::MenuPrincipal)
            PosarCubAleatoriQualsevolPunt(GetUnMaterialAleatori());
        // Also restarts in states where no cube was placed, so none is owed when play resumes.
        deltaTimeCubsAleatoris = 0;
    }
}

// Turns the pointer's place in the area into a cell centre. With a width of 400, an x of 130 gives
// 0.325, column 3 and a board x of -1.5.
glm::vec3 GestionarCubs::TrobarPosAPosarCub() {
    const glm::vec3 p = Utils::PosDinsImatge(*areaSpawnCubs);
    const auto* rt = areaSpawnCubs->GetComponent<rg::RectTransform>();
    const float w = rt ? rt->rect.w : 0.0f;
    if (w <= 0.0f) {
        rg::Log::Warning("GestionarCubs: areaSpawnCubs has no width");
        // The centre of cell 0, 0, which also avoids dividing by zero.
        return {-4.5f, 0.5f, -4.5f};
    }
    // Pulls points outside the area to its edge, so a press beyond the border picks the nearest
    // border cell. Both axes divide by the width, which relies on the area being square.
    auto fraccio = [w](float v) {
        v = std::max(v, 0.5f);
        if (v > w) v = w - 0.1f;
        return v / w;
    };
    // A point exactly on the far edge gives 1.0, which would otherwise become cell 10.
    auto index = [](float f) { return f >= 1.0f ? 9 : static_cast<int>(std::floor(f * 10.0f)); };
    const int c = index(fraccio(p.x));
    const int r = index(fraccio(p.y));
    return {static_cast<float>(c) - 4.5f, 0.5f, static_cast<float>(r) - 4.5f};
}

// The lowest level of the column with nothing in it (anything with a collider occupies a level).
glm::vec3 GestionarCubs::TrobarAltDisponible(const glm::vec3& posClon) {
    float y = 0.5f;
    while (rg::Physics::CheckBox({posClon.x, y, posClon.z}, kMigCaixaOcupacio)) {
        // A height of -1 tells the callers that the column has no free level; the cap also ends
        // the search.
        if (y >= kAltMaxCerca) return {posClon.x, -1.0f, posClon.z};
        y += 1.0f;
    }
    return {posClon.x, y, posClon.z};
}

rg::GameObject* GestionarCubs::CrearCub(float x, float z, const rg::MaterialPtr& matColor, bool efecteCaiguda) {
    glm::vec3 p = TrobarAltDisponible({x, 0.5f, z});
    if (!(p.y > 0.0f)) return nullptr;
    // Tests the centre of the free level: with a limit of 5, a cube at 4.5 is made and one at 5.5
    // is refused.
    if (!(p.y < Ajust::topeAltura)) return nullptr;
    // Added after the limit test, so the extra drop height cannot cause a refusal.
    if (efecteCaiguda && Ajust::efecteCaigudaCub) p.y += 0.5f;
    // The template keeps the material for later copies.
    if (matColor)
        if (auto* r = cub->GetComponent<rg::Renderer>()) r->material = matColor;
    rg::GameObject* copia = rg::Instantiate(*cub, recipientCubs);
    copia->transform.SetPosition(p);
    // Counted at once; the new cube's own Start asks for a recount later.
    cj->numCubs += 1;
    EventFeed::Send({GameEvent::Kind::CubeCreated, copia, p});
    return copia;
}

// The preview may show at levels above the height limit, where no cube will be created.
void GestionarCubs::MantenirApretat() { MantenirApretat(TrobarPosAPosarCub()); }

void GestionarCubs::MantenirApretat(const glm::vec3& posCella) {
    const glm::vec3 p = TrobarAltDisponible(posCella);
    // Moves the preview only when the free level or the cell has changed.
    if (p.y > 0.0f && p != cubSilueta->transform.Position()) {
        MostrarCubSilueta(true);
        cubSilueta->transform.SetPosition(p);
    } else if (p.y < 0.0f) {
        MostrarCubSilueta(false);
    }
}

void GestionarCubs::MostrarCubSilueta(bool sn) {
    if (auto* r = cubSilueta->GetComponent<rg::Renderer>()) r->enabled = sn;
}

bool GestionarCubs::DeixarAnar() { return DeixarAnar(TrobarPosAPosarCub()); }

bool GestionarCubs::DeixarAnar(const glm::vec3& posCella) {
    // False means that no cube was made, because the column was full or too high.
    return CrearCub(posCella.x, posCella.z, matCub, false) != nullptr;
}

void GestionarCubs::PosarCubAleatoriMarges2(const rg::MaterialPtr& mat) {
    if (listCoordenadesCubsAleatorisMarges2.empty()) return;
    // The upper bound is exclusive, so the index stays inside the list.
    const int i = rg::Random::Range(0, static_cast<int>(listCoordenadesCubsAleatorisMarges2.size()));
    // Cells 0 to 9 map to centres -4.5 to 4.5.
    const auto [c, r] = listCoordenadesCubsAleatorisMarges2[static_cast<size_t>(i)];
    CrearCub(static_cast<float>(c) - 4.5f, static_cast<float>(r) - 4.5f, mat, true);
}

void GestionarCubs::PosarCubAleatoriQualsevolPunt(const rg::MaterialPtr& mat) {
    const int c = rg::Random::Range(0, 10);
    const int r = rg::Random::Range(0, 10);
    CrearCub(static_cast<float>(c) - 4.5f, static_cast<float>(r) - 4.5f, mat, true);
}

void GestionarCubs::PosarCubsMarges() {
    // Each of the 36 border cells gets its own draw, so the number of cubes varies; CrearCub skips
    // columns at the limit.
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c)
            if (EsAnellExterior(c, r) && Utils::ProbabXPerCent(Ajust::probabilitatCubBonusMargesCubs))
                CrearCub(static_cast<float>(c) - 4.5f, static_cast<float>(r) - 4.5f, matCubMarges, true);
}

rg::MaterialPtr GestionarCubs::GetUnMaterialAleatori() {
    // Draws 0, 1 or 2, so the default case stands for the third material.
    switch (rg::Random::Range(0, 3)) {
        case 0: return matCub;
        case 1: return matCubAleatori;
        default: return matCubMarges;
    }
}
