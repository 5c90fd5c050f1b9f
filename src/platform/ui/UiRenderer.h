#pragma once
// Draws the UI toolkit's elements in their drawing order as batched quads: images as analytic
// shapes (rectangles, rounded rectangles, circles, rings and our vector icons, with horizontal
// or radial fill) and text as glyph quads from the font atlas. The elements behind the scene and
// the ones in front of it are built together and drawn as two batches, one draw call each.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/TextLayout.h"
#include "platform/window/Letterbox.h"

namespace rg {

class Scene;
class FontAtlas;

class UiRenderer {
public:
    UiRenderer();
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    bool Init(std::string& error);
    // Builds this frame's quads from the scene as the UI layout step left it; the placeholder is
    // left out while its field holds text. Writes nothing into the scene.
    void Prepare(const Scene& scene, const PixelRect& picture, double seconds);
    void DrawBehind();
    void DrawFront();

    struct Stats {
        int quads = 0;
        int glyphs = 0;
        bool inputFocused = false;  // a visible input field has the focus (text input wanted)
    };
    const Stats& LastStats() const { return stats_; }
    FontAtlas* Atlas() { return atlas_.get(); }

    // Icon names known to the shape shader; -1 for an unknown name.
    static int IconCode(const std::string& name);

    struct Vertex {
        float x, y;    // picture pixels, origin bottom-left
        float u, v;    // atlas
        float lx, ly;  // pixels from the shape's centre
        float hw, hh;  // half size of the shape, pixels
        uint8_t color[4];
        float params[4];  // per program, see the shaders
    };

private:
    struct Impl;
    void Build(const Scene& scene, const PixelRect& picture, double seconds);
    void DrawLayer(bool behindScene);

    std::unique_ptr<FontAtlas> atlas_;
    std::unique_ptr<Impl> impl_;
    Stats stats_;
};

}  // namespace rg
