#pragma once
// A colour: red, green, blue and alpha, each from 0 to 1.

namespace rg {

struct Color {
    float r = 0, g = 0, b = 0, a = 1;

    constexpr Color() = default;
    constexpr Color(float red, float green, float blue, float alpha = 1) : r(red), g(green), b(blue), a(alpha) {}

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }

    friend constexpr bool operator==(const Color&, const Color&) = default;
};

// HSV with the hue as a fraction of the full circle (0 and 1 are both red).
Color ColorFromHSV(float h, float s, float v);
void ColorToHSV(const Color& c, float& h, float& s, float& v);

}  // namespace rg
