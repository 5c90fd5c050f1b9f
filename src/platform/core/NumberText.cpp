/*
 * Parses a whole string as one finite float. ParseFloat uses std::from_chars where the library has
 * it and ParseFloatPortable elsewhere; the latter checks the grammar before a stream converts the
 * text, since a stream alone would skip leading spaces and stop quietly at trailing text.
 */
#include "platform/core/NumberText.h"

#include <charconv>
#include <cmath>
#include <locale>
#include <sstream>
#include <string>

namespace rg {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// from_chars' general format: [-] digits [. digits] [e|E [+|-] digits], at least one mantissa digit.
bool IsGeneralFormat(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && s[i] == '-') ++i;
    // Counts digits on both sides of the point, so "5." and ".5" pass while "-." fails.
    size_t digits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < s.size() && IsDigit(s[i])) ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    return i == s.size();
}

}  // namespace

std::optional<float> ParseFloatPortable(std::string_view text) {
    if (!IsGeneralFormat(text)) return std::nullopt;
    std::istringstream in{std::string(text)};
    in.imbue(std::locale::classic());
    double v = 0;
    in >> v;
    // Reading into a double lets the limit, the largest finite float, reject 1e39 before the
    // narrowing cast.
    if (in.fail() || !std::isfinite(v) || std::fabs(v) > 3.4028234663852886e38) return std::nullopt;
    return static_cast<float>(v);
}

std::optional<float> ParseFloat(std::string_view text) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    float v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars stops at the first character it cannot use, so the end check catches "1.5x".
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
#else
    return ParseFloatPortable(text);
#endif
}

}  // namespace rg
