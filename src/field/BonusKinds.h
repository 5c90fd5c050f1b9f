#pragma once
// The seven bonus kinds in one table, in Bonuses::Bonus order: the name the dumps and the driver
// use, the pickup's colour, and the symbol that the optional symbol mode draws on the pickup
// (an icon of the UI toolkit). The dark pickup also gets an outline in that mode.
#include <array>

#include "field/Bonuses.h"
#include "platform/core/Color.h"

struct BonusKind {
    Bonuses::Bonus bonus;
    const char* name;
    rg::Color colour;
    const char* symbol;  // UI icon name
    bool outline;        // too dark to stand out on the board without one
};

const std::array<BonusKind, Bonuses::NumBonus>& BonusKinds();
// The entry of a kind; the first one for a value out of range.
const BonusKind& BonusKindOf(Bonuses::Bonus bonus);
// Black or white, whichever stands out more on the kind's colour.
rg::Color SymbolColour(const BonusKind& kind);
