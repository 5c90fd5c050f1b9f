#pragma once
// A fresh engine context, current while it lives: a run of its own for a test of engine pieces,
// with nothing of an earlier test in it and nothing left behind for the next.
#include "platform/core/EngineContext.h"

struct FreshContext {
    rg::EngineContext context;
    rg::CurrentContext current{context};
};
