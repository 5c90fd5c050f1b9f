/*
 * Holds the fixed table of bonus kinds and looks entries up by enum value. A lookup uses the value
 * as an index, without searching.
 */
#include "field/BonusKinds.h"

namespace {

using B = Bonuses::Bonus;

// Rows must stay in enum order: swapping two would give both kinds the wrong name, colour and
// symbol.
constexpr std::array<BonusKind, Bonuses::NumBonus> kKinds{{
    {B::Triplicar, "Triplicar", {0.02f, 0.02f, 0.02f, 1}, "symbol-three-dots", true},           // black
    {B::CubsIlimitats, "CubsIlimitats", {0, 0.86f, 1, 1}, "symbol-infinity", false},            // blue
    {B::Barreres, "Barreres", {1, 1, 0, 1}, "symbol-walls", false},                             // yellow
    {B::PlujaCubs, "PlujaCubs", {0.56f, 1, 0.17f, 1}, "symbol-rain", false},                    // green
    {B::MargesCubs, "MargesCubs", {1, 0.41f, 0.71f, 1}, "symbol-corners", false},               // pink
    {B::Alentir, "Alentir", {1, 0.61f, 0.24f, 1}, "symbol-hourglass", false},                   // orange
    {B::CubsIrrompibles, "CubsIrrompibles", {0.75f, 0.75f, 0.75f, 1}, "symbol-shield", false},  // grey
}};

}  // namespace

const std::array<BonusKind, Bonuses::NumBonus>& BonusKinds() { return kKinds; }

const BonusKind& BonusKindOf(Bonuses::Bonus bonus) {
    // A negative value turns into a huge index, so one comparison catches both ends.
    const auto i = static_cast<size_t>(bonus);
    return i < kKinds.size() ? kKinds[i] : kKinds[0];
}

rg::Color SymbolColour(const BonusKind& kind) {
    const rg::Color& c = kind.colour;
    // Green weighs most. The blue row gives about 0.69 and gets black; the black row gives 0.02
    // and gets white.
    const float luminance = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
    return luminance > 0.4f ? rg::Color{0, 0, 0, 0.85f} : rg::Color{1, 1, 1, 0.95f};
}
