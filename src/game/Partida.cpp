/*
 * Looks up the mode pair in the current run's storage, made on first use.
 */
#include "game/Partida.h"

#include "platform/Facades.h"

Partida::Fields& Partida::Modes() { return rg::PerRun<Fields>(); }
