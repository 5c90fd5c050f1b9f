#pragma once
// The scene mode, handed from one scene to the next across a reload: a command writes the
// wanted mode, the next scene's controller copies it when it is created.
#include <cstdint>

class Partida {
public:
    enum class Tipus : int32_t { Menu = 0, Joc = 1 };

    static void SetTipus0MenuPrincipal() { tipusPartidaQueHaDeSer = Tipus::Menu; }
    static void SetTipus1Joc() { tipusPartidaQueHaDeSer = Tipus::Joc; }
    static void Instanciar() { tipusPartida = tipusPartidaQueHaDeSer; }
    static bool EsTipusMenuPrincipal() { return tipusPartida == Tipus::Menu; }
    static bool EsTipusJoc() { return tipusPartida == Tipus::Joc; }

    static Tipus TipusActual() { return tipusPartida; }
    static Tipus TipusQueHaDeSer() { return tipusPartidaQueHaDeSer; }
    // The mode the application starts in (the headless driver's --mode).
    static void ResetTo(Tipus t) { tipusPartida = tipusPartidaQueHaDeSer = t; }

private:
    static inline Tipus tipusPartida = Tipus::Menu;
    static inline Tipus tipusPartidaQueHaDeSer = Tipus::Menu;
};
