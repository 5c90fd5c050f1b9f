#pragma once
// Moved: the facade is declared in platform/Facades.h.
#include "platform/Facades.h"
