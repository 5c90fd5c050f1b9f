/*
 * Parses the fixed hex palettes and single colours into rg::Color, each once at the first call of
 * its accessor, and hands out references that stay valid for the rest of the run. The two random
 * pickers index those palettes with draws from rg::Random::Range, not the side stream.
 */
#include "screen/Colors.h"

#include "game/Utils.h"
#include "platform/Facades.h"

namespace {

// N is written at the call: more strings than N do not compile, while fewer leave null pointers
// that would go to HexToColor.
template <size_t N>
std::array<rg::Color, N> FromHex(const std::array<const char*, N>& hex) {
    std::array<rg::Color, N> out;
    for (size_t i = 0; i < N; ++i) out[i] = Utils::HexToColor(hex[i]);
    return out;
}

}  // namespace

const std::array<rg::Color, 12>& Colors::colorsFons() {
    static const auto palette = FromHex<12>({"#4D87AD", "#AD4D4D", "#ADAD4D", "#4DAD4D", "#4DADAD", "#AD4DAD",
                                             "#704DAD", "#AD7C4D", "#ABABAB", "#92AD4D", "#4D5BAD", "#505050"});
    return palette;
}

const std::array<rg::Color, 11>& Colors::colorsPla() {
    static const auto palette = FromHex<11>({"#131313", "#00192E", "#200000", "#202000", "#002000", "#002020",
                                             "#200020", "#180029", "#200B00", "#0A1400", "#010040"});
    return palette;
}

const rg::Color& Colors::colorInputIncorrecte() {
    static const rg::Color c = Utils::HexToColor("#FFC3C3");
    return c;
}

const rg::Color& Colors::colorBarraCarregantCubNormal() {
    static const rg::Color c = Utils::HexToColor("#999999");
    return c;
}

const rg::Color& Colors::colorBarraCarregantCubBaix() {
    static const rg::Color c = Utils::HexToColor("#7D1E1E");
    return c;
}

// The bound repeats the palette's size, so it has to change with it.
rg::Color Colors::GetColorFonsAleatori() { return colorsFons()[rg::Random::Range(0, 12)]; }
rg::Color Colors::GetColorPlaAleatori() { return colorsPla()[rg::Random::Range(0, 11)]; }
