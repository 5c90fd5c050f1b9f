#pragma once
// The 9:16 picture inside a drawable surface of any size: as large as fits, centred, with black
// bars on the other axis. Pixel rectangles have their origin at the bottom-left.
#include <algorithm>

namespace rg {

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

constexpr float kReferenceWidth = 1080, kReferenceHeight = 1920;

inline PixelRect Letterbox(int drawableW, int drawableH) {
    if (drawableW <= 0 || drawableH <= 0) return {};
    // Width and height of the largest 9:16 rectangle, rounded to whole pixels.
    int w = drawableW, h = static_cast<int>(static_cast<long long>(drawableW) * 16 / 9);
    if (h > drawableH) {
        h = drawableH;
        w = static_cast<int>(static_cast<long long>(drawableH) * 9 / 16);
    }
    w = std::max(w, 1);
    h = std::max(h, 1);
    return {(drawableW - w) / 2, (drawableH - h) / 2, w, h};
}

// The 9:16 picture drawn smaller inside `picture`, leaving its bottom `bandShare` (0..1 of the
// height) free: as large as fits above the band, centred across, resting on the band's top edge.
inline PixelRect PictureAboveBand(const PixelRect& picture, float bandShare) {
    if (!(bandShare > 0) || picture.h <= 0) return picture;
    const int band = std::clamp(static_cast<int>(static_cast<float>(picture.h) * std::min(bandShare, 1.0f) + 0.5f), 0,
                                picture.h - 1);
    PixelRect above = Letterbox(picture.w, picture.h - band);
    above.x += picture.x;
    above.y = picture.y + band;
    return above;
}

// A drawable pixel (x right, y down from the top, as windows count) in reference pixels of the
// picture (origin bottom-left); points in the bars fall outside 0..1080 x 0..1920.
inline void DrawableToReference(const PixelRect& picture, int drawableH, float x, float yDown, float& refX,
                                float& refY) {
    const float yUp = static_cast<float>(drawableH) - yDown;
    refX = picture.w > 0 ? (x - static_cast<float>(picture.x)) / static_cast<float>(picture.w) * kReferenceWidth : 0;
    refY = picture.h > 0 ? (yUp - static_cast<float>(picture.y)) / static_cast<float>(picture.h) * kReferenceHeight : 0;
}

}  // namespace rg
