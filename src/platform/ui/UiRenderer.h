#pragma once
// Draws the UI's draw list (UiDrawList) as batched quads: shapes as analytic shapes in the
// shaders (rectangles, rounded rectangles, circles, rings and our vector icons, with horizontal
// or radial fill) and text as glyph quads from the font atlas's texture. The elements behind the
// scene and the ones in front of it are drawn as two batches, one draw call per shader run each.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Color.h"
#include "platform/window/Letterbox.h"

namespace rg {

class Scene;
class FontAtlas;
class UiFocus;

// A rectangle of the picture (pixels, origin bottom-left) cleared to one colour.
struct UiClearRect {
    int x, y, w, h;
    Color color;
};
// One clear of the whole picture to `first`, then `rects` in order.
struct UiClearPlan {
    Color first;
    std::vector<UiClearRect> rects;
};

// How to clear a picture of `background` with the `painted` rectangles over it (apart from one
// another) so that everything outside `hidden` shows as painted, with the fewest pixels cleared
// after the first clear, which takes the background's colour or a rectangle's.
UiClearPlan PlanClears(const PixelRect& picture, const Color& background, const std::vector<UiClearRect>& painted,
                       const PixelRect& hidden);

class UiRenderer {
public:
    UiRenderer();
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    bool Init(std::string& error);
    // Builds this frame's draw list from the scene as the UI layout step left it (UiDrawList,
    // which writes nothing into the scene) and turns it into vertices; sends new glyphs to the
    // atlas texture.
    // `focus` is the keyboard focus of the UI that runs the scene (null: no focus ring).
    void Prepare(const Scene& scene, const PixelRect& picture, double seconds, const UiFocus* focus);
    // `pictureCleared`: the picture holds the behind layer's clear colour already.
    void DrawBehind(bool pictureCleared = false);
    void DrawFront();
    // The scene paints over `hidden` (picture pixels, origin bottom-left) whatever lies behind
    // it: the layer behind the scene may leave it as it finds it, and take as BehindClearColor
    // the colour that leaves the least to clear elsewhere. Call after Prepare; empty: none.
    void HideBehind(const PixelRect& hidden);
    // The layer behind the scene starts with an opaque rectangle over the whole picture: the
    // picture cleared to BehindClearColor, with the layer's plain rectangles as clears over it.
    bool BehindCoversPicture() const;
    Color BehindClearColor() const;

    struct Stats {
        int quads = 0;
        int glyphs = 0;
        bool inputFocused = false;  // a visible input field has the focus (text input wanted)
        int drawCalls = 0;
    };
    const Stats& LastStats() const { return stats_; }
    // The code points the last frame drew as missing (U+FFFD: no font has them), each once, in order.
    const std::vector<char32_t>& MissingGlyphs() const { return missing_; }

    // The whole fonts are there (FontFaces::FallbackRegularFile, FallbackBoldFile): what the first
    // fonts lack is drawn from them from the next frame on. True when they were taken now.
    bool TakeFallbackFonts();

private:
    struct Impl;
    void Emit();
    void DrawLayer(bool behindScene, bool pictureCleared);

    std::unique_ptr<FontAtlas> atlas_;
    std::unique_ptr<Impl> impl_;
    Stats stats_;
    std::vector<char32_t> missing_;
};

}  // namespace rg
