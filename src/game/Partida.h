#pragma once
// The scene mode, handed from one scene to the next across a reload: a command writes the
// wanted mode, the next scene's controller copies it when it is created. Static to the game:
// one per run (kept in the engine context), both Menu when the run starts.
#include <cstdint>

class Partida {
public:
    enum class Tipus : int32_t { Menu = 0, Joc = 1 };

    static void SetTipus0MenuPrincipal() { Modes().tipusPartidaQueHaDeSer = Tipus::Menu; }
    static void SetTipus1Joc() { Modes().tipusPartidaQueHaDeSer = Tipus::Joc; }
    static void Instanciar() { Modes().tipusPartida = Modes().tipusPartidaQueHaDeSer; }
    static bool EsTipusMenuPrincipal() { return Modes().tipusPartida == Tipus::Menu; }
    static bool EsTipusJoc() { return Modes().tipusPartida == Tipus::Joc; }

    static Tipus TipusActual() { return Modes().tipusPartida; }
    static Tipus TipusQueHaDeSer() { return Modes().tipusPartidaQueHaDeSer; }
    // The mode the application starts in (the headless driver's --mode).
    static void ResetTo(Tipus t) { Modes().tipusPartida = Modes().tipusPartidaQueHaDeSer = t; }

    struct Fields {
        Tipus tipusPartida = Tipus::Menu;
        Tipus tipusPartidaQueHaDeSer = Tipus::Menu;
    };

private:
    static Fields& Modes();  // the current run's
};
