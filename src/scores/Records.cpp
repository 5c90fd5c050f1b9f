#include "scores/Records.h"

#include "game/ControladorJoc.h"
#include "game/Utils.h"

// Null outside the game scene: the list works alone (and never reads the controller).
Records::Records() : cj(ControladorJoc::OfScene()) {}

void Records::OmpleRecordsAmbVantel(const std::vector<LeaderboardRow>& scoreList) {
    std::vector<DateTime> times;
    times.reserve(scoreList.size());
    for (const LeaderboardRow& row : scoreList) times.push_back(Utils::IntToDateTime(row.score));
    llistaRecords = std::move(times);
    sincronitzatAmbVantel = true;
    numPosicioActual = 1;
}

// Past the best time, or without a list, it returns MaxValue and leaves numPosicioABatir as it
// was.
DateTime Records::GetRecordABatir(DateTime tempsActual) {
    numPosicioActual = 1;
    if (!llistaRecords) return DateTime::MaxValue();
    const std::vector<DateTime>& list = *llistaRecords;
    const int n = static_cast<int>(list.size());
    for (int i = 0; i < n; ++i) {
        const int k = n - 1 - i;  // from the shortest time towards the best
        // With 90, 60 and 30 seconds listed and 45 played, k stops at 1: position 2 to beat, 3
        // held. An equal time counts as passed.
        if (tempsActual < list[k]) {
            numPosicioABatir = k + 1;
            numPosicioActual = k + 2;
            return list[k];
        }
    }
    return DateTime::MaxValue();
}
