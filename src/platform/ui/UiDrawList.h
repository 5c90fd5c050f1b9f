#pragma once
// What the UI draws in one frame, worked out from the scene without GL: the shapes and the text
// runs of every visible element in drawing order, in pixels of the picture they are drawn into,
// split into the elements behind the 3D scene and those in front of it. Text runs name their
// glyphs (face, pixel size, code point, pen position); the renderer finds their bitmaps in its
// atlas. Building the list reads the scene and the glyph metrics and writes nothing back.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/Color.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UiComponents.h"
#include "platform/window/Letterbox.h"

namespace rg {

class Scene;
class GameObject;

// A thickness, radius or edge so large that it changes nothing of a shape.
constexpr float kUiUnbounded = 1e5f;

enum class UiQuadShape : uint8_t {
    // A box with rounded corners (`radius`), hollowed into an outline of half thickness
    // `outlineHalf`, cut off right of `cutX` (from the box's centre). Circles are boxes rounded
    // to half their side.
    Box,
    // Shapes shown up to a radial fill (`fill`, a sector clockwise from 12 o'clock).
    RadialRect,
    RadialRounded,
    RadialCircle,
    RadialRing,
    Icon,  // one of our vector icons (`icon`, see UiIconCode)
};

struct UiQuad {
    UiQuadShape shape = UiQuadShape::Box;
    UiRect rect;  // picture pixels, origin bottom-left: the shape's own box
    Color color;
    float radius = 0;
    float outlineHalf = kUiUnbounded;
    float cutX = kUiUnbounded;
    float fill = 1;
    int icon = -1;
    friend bool operator==(const UiQuad&, const UiQuad&) = default;
};

// One glyph of a text run: the pen position (whole picture pixels, baseline) of a code point of a
// face at a pixel size. Glyphs without ink (spaces) and fully transparent ones are left out.
struct UiGlyph {
    char32_t codePoint = 0;
    bool bold = false;
    int pixelSize = 0;
    float x = 0, baseline = 0;
    Color color;
    friend bool operator==(const UiGlyph&, const UiGlyph&) = default;
};

struct UiTextRun {
    const Text* text = nullptr;  // the label it shows
    UiRect box;                  // the label's rectangle, picture pixels
    // A scrolled label's glyphs are cut to its rectangle; others are drawn whole.
    bool clipped = false;
    uint32_t firstGlyph = 0, glyphCount = 0;  // in the layer's glyphs
    friend bool operator==(const UiTextRun&, const UiTextRun&) = default;
};

struct UiDrawItem {
    enum class Kind : uint8_t { Quad, Text } kind = Kind::Quad;
    uint32_t index = 0;  // in the layer's quads or texts
    friend bool operator==(const UiDrawItem&, const UiDrawItem&) = default;
};

struct UiDrawLayer {
    std::vector<UiDrawItem> items;  // drawing order
    std::vector<UiQuad> quads;
    std::vector<UiTextRun> texts;
    std::vector<UiGlyph> glyphs;

    void Clear();
    const UiQuad& QuadAt(size_t item) const { return quads[items[item].index]; }
    const UiTextRun& TextAt(size_t item) const { return texts[items[item].index]; }
    const UiGlyph* GlyphsOf(const UiTextRun& run) const { return glyphs.data() + run.firstGlyph; }
    friend bool operator==(const UiDrawLayer&, const UiDrawLayer&) = default;
};

struct UiDrawList {
    int pictureW = 0, pictureH = 0;
    UiDrawLayer behind;  // elements under a RectTransform marked behindScene, and their children
    UiDrawLayer front;
    bool inputFocused = false;  // a visible input field has the focus (text input wanted)

    void Clear();
    friend bool operator==(const UiDrawList&, const UiDrawList&) = default;
};

struct UiDrawInput {
    int pictureW = static_cast<int>(kReferenceWidth), pictureH = static_cast<int>(kReferenceHeight);
    double seconds = 0;      // real time: the caret blinks with it
    uint64_t focusedId = 0;  // the object the keyboard focus ring is drawn around; 0: none shown
};

// Icon names known to the UI's vector shader, as codes; -1 for an unknown name.
int UiIconCode(const std::string& name);

// Builds the draw list. Keeps the labels' layouts from frame to frame (a label is laid out again
// when anything its layout depends on changed) and warns once about each unknown icon.
class UiDrawListBuilder {
public:
    void Build(const Scene& scene, const UiDrawInput& input, GlyphSource& glyphs, UiDrawList& out);

private:
    struct TextKey {
        std::string text;
        float fontSize, scale, w, h;
        bool bold, rich;
        TextAlign alignment;
        Color color;
        float scroll;
        float smallestShare;
        uint64_t glyphsVersion;
        bool operator==(const TextKey&) const = default;
    };
    struct CachedText {
        TextKey key;
        LaidOutText layout;
        uint64_t usedFrame = 0;
    };
    struct Frame;
    void AddImage(Frame& f, const GameObject& o, const Image& image, const UiRect& r);
    void AddText(Frame& f, const GameObject& o, const Text& text, const UiRect& r);
    const LaidOutText& LayoutOf(Frame& f, const Text& text, const UiRect& r, Color color);

    std::unordered_map<const Text*, CachedText> texts_;
    std::unordered_set<std::string> unknownIcons_;
    uint64_t frame_ = 0;
};

}  // namespace rg
