/*
 * Holds compile-time constants that the game and field code read directly, so a new value takes
 * effect wherever it is used once that code is rebuilt.
 */
#pragma once
// The tuning table. Speeds are in hundredths of a board unit per second; times in seconds of
// game time unless marked as milliseconds.
#include <array>
#include <cstdint>

struct Ajust {
    static constexpr bool efecteCaigudaCub = false;
    static constexpr float segonsEntreCubsAleatorisMenu = 1.0f;
    static constexpr float segonsEntreCubsPlujaCubs = 0.1f;
    // Compared with a cube's centre, so 15.5 is accepted and 16.5 refused.
    static constexpr float topeAltura = 16.0f;
    static constexpr int velocitatInicialBonusMin = 150;
    static constexpr int velocitatInicialBonusMax = 300;  // excluded
    static constexpr float llindarDesviacioBonus = 0.1f;
    static constexpr float llindarDesviacioBola = 0.1f;
    static constexpr float tempsDuracioFinsCanviClipIColor = 240.0f;
    static constexpr int numRecordsMax = 100;
    static constexpr float volum = 0.5f;
    static constexpr bool actualitzarPuntuacionsCadaCop = true;
    // Also sets the length of the game-over vibration, 500 milliseconds.
    static constexpr float retardGameOver = 0.5f;
    static constexpr std::array<int64_t, 4> patroVibracioError{0, 20, 80, 20};  // milliseconds
    static constexpr int64_t patroVibracioExit = 25;                            // milliseconds
    static constexpr float segonsEntreCubsAleatoris = 4.0f;
    static constexpr float segonsEntreGameobjectsBonus = 15.0f;
    // The refill divides frame time by this, so it must not be zero; 0.5 would give two cubes per
    // second.
    static constexpr float segonsPerCarregar1Cub = 1.0f;
    // A float because the stock grows by fractions of a cube.
    static constexpr float numCubsDisponiblesMax = 10.0f;
    static constexpr float segonsDuracioBonusCubsIlimitats = 5.0f;
    static constexpr float segonsDuracioBonusBarreres = 20.0f;
    static constexpr int numCubsBonusPlujaCubs = 20;
    static constexpr float segonsDuracioBonusAlentir = 15.0f;
    static constexpr float segonsDuracioBonusCubsIrrompibles = 10.0f;
    static constexpr int velocitatInicialBola = 300;
    // From 300, sixty seconds of play bring the speed to 360, or 3.6 units per second.
    static constexpr int incrementVelocitatBolaXSegon = 1;
    // Copies added to the ball that stays, so one ball becomes three.
    static constexpr int numClonsBola = 2;
    static constexpr int probabilitatCubBonusMargesCubs = 66;
    static constexpr float retardMostrarBannerMenuPrincpal = 5.0f;
    static constexpr bool anuncisActivats = true;
    static constexpr bool PROVA = false;
};
