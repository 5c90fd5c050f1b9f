#pragma once
// The cube manager: the one place where cubes come into being. Maps the pointer to a board
// cell, finds the lowest free level of its column, drives the cube preview, creates the
// player's cube, and drops random, margin and rain cubes.
#include <array>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/Component.h"
#include "platform/render/Material.h"

class ControladorJoc;
namespace rg {
class GameObject;
}

class GestionarCubs : public rg::ComponentOf<GestionarCubs> {
public:
    ControladorJoc* cj = nullptr;
    rg::GameObject* areaSpawnCubs = nullptr;  // scene: on-screen square over the board
    rg::GameObject* cub = nullptr;            // scene: cube template
    rg::GameObject* cubSilueta = nullptr;     // scene: cube preview
    rg::GameObject* recipientCubs = nullptr;  // scene
    rg::MaterialPtr matCub;
    rg::MaterialPtr matCubAleatori;
    rg::MaterialPtr matCubMarges;
    std::vector<std::array<int, 2>> listCoordenadesCubsAleatorisMarges2;
    float deltaTimeCubsAleatoris = 0;
    float segonsFrequenciaCubsAleatoris = 0;

    void Awake() override;
    void Start() override;
    void Update() override;

    glm::vec3 TrobarPosAPosarCub();
    glm::vec3 TrobarAltDisponible(const glm::vec3& posClon);
    rg::GameObject* CrearCub(float x, float z, const rg::MaterialPtr& matColor, bool efecteCaiguda);
    void MantenirApretat();
    void MantenirApretat(const glm::vec3& posCella);  // the preview over a given cell
    void MostrarCubSilueta(bool sn);
    bool DeixarAnar();
    bool DeixarAnar(const glm::vec3& posCella);  // the player's cube on a given cell
    void PosarCubAleatoriMarges2(const rg::MaterialPtr& mat);
    void PosarCubAleatoriQualsevolPunt(const rg::MaterialPtr& mat);
    void PosarCubsMarges();
    rg::MaterialPtr GetUnMaterialAleatori();
};
