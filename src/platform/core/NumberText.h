#pragma once
// Decimal numbers read from text, the same on every standard library (some lack the floating
// point std::from_chars) and in every locale.
#include <optional>
#include <string_view>

namespace rg {

// The finite number that fills the whole of `text` in from_chars' general format ("12", "-0.5",
// ".5", "1e3"); nullopt when anything else is there ("inf", "0x1", " 1") or it is out of range.
std::optional<float> ParseFloat(std::string_view text);

// The portable reading behind ParseFloat where from_chars is missing; public so it is tested everywhere.
std::optional<float> ParseFloatPortable(std::string_view text);

}  // namespace rg
