/*
 * Converts between RGB and HSV by splitting the hue circle into six sectors. Alpha is not carried:
 * colours made from HSV are opaque.
 */
#include "platform/core/Color.h"

#include <algorithm>
#include <cmath>

namespace rg {

Color ColorFromHSV(float h, float s, float v) {
    h = h - std::floor(h);
    // For a tiny negative hue the subtraction above can round up to exactly 1.
    if (h >= 1.0f) h = 0.0f;
    const float scaled = h * 6.0f;
    const int sector = std::min(5, static_cast<int>(scaled));
    // Hue 0.25 scales to 1.5: sector 1, f 0.5, so full saturation and value give (0.5, 1, 0).
    const float f = scaled - static_cast<float>(sector);
    const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (sector) {
        case 0: return {v, t, p, 1};
        case 1: return {q, v, p, 1};
        case 2: return {p, v, t, 1};
        case 3: return {p, q, v, 1};
        case 4: return {t, p, v, 1};
        default: return {v, p, q, 1};
    }
}

void ColorToHSV(const Color& c, float& h, float& s, float& v) {
    const float mx = std::max({c.r, c.g, c.b});
    const float mn = std::min({c.r, c.g, c.b});
    const float d = mx - mn;
    v = mx;
    s = mx > 0 ? d / mx : 0;
    if (d <= 0) {
        h = 0;
        return;
    }
    float hue;
    if (mx == c.r) hue = (c.g - c.b) / d + (c.g < c.b ? 6.0f : 0.0f);
    else if (mx == c.g) hue = (c.b - c.r) / d + 2.0f;
    else hue = (c.r - c.g) / d + 4.0f;
    h = hue / 6.0f;
}

}  // namespace rg
