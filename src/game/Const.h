/*
 * Keeps shared strings in one place so that their spelling cannot differ between uses.
 */
#pragma once

struct Const {
    static constexpr const char* Game = "Game";
    static constexpr const char* Record = "Record";
    static constexpr const char* Mute = "Mute";
    static constexpr const char* Vibracio = "Vibracio";
    static constexpr const char* NomUsuari = "NomUsuari";
    static constexpr const char* NoEsLaPrimeraPartida = "NoEsLaPrimeraPartida";
    /* A dot with zero alpha takes up room without being seen. */
    static constexpr const char* caracterTransparent = "<color=#fff0>.</color>";
};
