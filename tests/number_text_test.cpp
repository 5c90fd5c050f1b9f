// Decimal numbers from text: the library reading and the portable one agree on every case.
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "platform/core/NumberText.h"

namespace {

// Runs one table of texts through both number readers and expects the same result from each: the
// value, or no value when any part of the text does not belong to a plain decimal number.
struct NumberCase {
    std::string_view text;
    std::optional<float> value;
};

// "1e39" is well formed but exceeds the largest float, about 3.4e38, so it gives no value rather
// than infinity.
const NumberCase kCases[] = {
    {"12", 12.0f},          {"0", 0.0f},
    {"-0.5", -0.5f},        {"0.75", 0.75f},
    {".5", 0.5f},           {"5.", 5.0f},
    {"1e3", 1000.0f},       {"2.5E-1", 0.25f},
    {"1e+2", 100.0f},       {"007", 7.0f},
    {"", std::nullopt},     {"-", std::nullopt},
    {".", std::nullopt},    {"+1", std::nullopt},
    {" 1", std::nullopt},   {"1 ", std::nullopt},
    {"1,5", std::nullopt},  {"1.2.3", std::nullopt},
    {"1e", std::nullopt},   {"1e+", std::nullopt},
    {"e5", std::nullopt},   {"0x10", std::nullopt},
    {"inf", std::nullopt},  {"nan", std::nullopt},
    {"1e39", std::nullopt}, {"12px", std::nullopt},
};

TEST(NumberText, BothReadingsGiveTheTableValue) {
    for (const NumberCase& c : kCases) {
        EXPECT_EQ(rg::ParseFloat(c.text), c.value) << "'" << c.text << "'";
        EXPECT_EQ(rg::ParseFloatPortable(c.text), c.value) << "portable '" << c.text << "'";
    }
}

}  // namespace
