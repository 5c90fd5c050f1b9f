#include "field/GestionarCubs.h"

#include "game/ControladorJoc.h"
#include "game/Utils.h"
#include "platform/core/GameObject.h"

void GestionarCubs::Awake() { cj = Utils::InstanciarCJ(); }
void GestionarCubs::Start() {}
void GestionarCubs::Update() {}
glm::vec3 GestionarCubs::TrobarPosAPosarCub() { return {}; }
glm::vec3 GestionarCubs::TrobarAltDisponible(const glm::vec3& p) { return p; }
rg::GameObject* GestionarCubs::CrearCub(float, float, const rg::MaterialPtr&, bool) { return nullptr; }
void GestionarCubs::MantenirApretat() {}
void GestionarCubs::MostrarCubSilueta(bool) {}
bool GestionarCubs::DeixarAnar() { return false; }
void GestionarCubs::PosarCubAleatoriMarges2(const rg::MaterialPtr&) {}
void GestionarCubs::PosarCubAleatoriQualsevolPunt(const rg::MaterialPtr&) {}
void GestionarCubs::PosarCubsMarges() {}
rg::MaterialPtr GestionarCubs::GetUnMaterialAleatori() { return matCub; }
