/*
 * Gives access to mode fields kept per run, by reference, so the setters' writes persist between
 * calls.
 */
#include "game/Partida.h"

#include "platform/core/EngineContext.h"

Partida::Fields& Partida::Modes() { return rg::EngineContext::Current().PerRun<Fields>(); }
