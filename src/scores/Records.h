#pragma once
// The controller's in-memory copy of the online list of best times, best first; from it the
// game learns the next time to beat and the place the player would take now.
#include <optional>
#include <string>
#include <vector>

#include "game/DateTime.h"
#include "scores/LeaderboardRow.h"

class ControladorJoc;

class Records {
public:
    Records();

    ControladorJoc* cj = nullptr;
    std::optional<std::vector<DateTime>> llistaRecords;  // absent until the first fill
    int numPosicioABatir = 0;
    int numPosicioActual = 0;
    std::optional<std::string> ultimTextPuntuacionsValid;
    bool sincronitzatAmbVantel = false;

    void OmpleRecordsAmbVantel(const std::vector<LeaderboardRow>& scoreList);
    DateTime GetRecordABatir(DateTime tempsActual);
    bool LlistaBuida() const { return !llistaRecords || llistaRecords->empty(); }
};
