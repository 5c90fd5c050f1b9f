#pragma once
// The fixed colours: background and board palettes, highlight colours of the rich texts,
// and the colours of the name field and the cube bar.
#include <array>

#include "platform/core/Color.h"

struct Colors {
    static const std::array<rg::Color, 12>& colorsFons();
    static const std::array<rg::Color, 11>& colorsPla();
    static constexpr const char* colorHighlightedPuntuacioLima = "#C0ff00";
    static constexpr const char* colorData = "#BBB";
    static const rg::Color& colorInputIncorrecte();
    static const rg::Color& colorBarraCarregantCubNormal();
    static const rg::Color& colorBarraCarregantCubBaix();

    static rg::Color GetColorFonsAleatori();
    static rg::Color GetColorPlaAleatori();
};
