#pragma once
// Lays out a label's runs inside its rectangle: word wrap at the rectangle's width, explicit
// line breaks, <pos> stops, horizontal and vertical alignment. Works in device pixels with the
// y axis up; the glyph metrics come from a GlyphSource (the font atlas, or a fake in tests).
#include <cstdint>
#include <vector>

#include "platform/ui/RichText.h"
#include "platform/ui/UiComponents.h"

namespace rg {

struct FontMetrics {
    float ascent = 0;   // above the baseline, pixels
    float descent = 0;  // below the baseline, positive, pixels
    float lineSkip = 0;
};

class GlyphSource {
public:
    virtual ~GlyphSource() = default;
    virtual FontMetrics Metrics(bool bold, int pixelSize) = 0;
    virtual float Advance(bool bold, int pixelSize, char32_t codePoint) = 0;
    virtual float Kerning(bool /*bold*/, int /*pixelSize*/, char32_t /*left*/, char32_t /*right*/) { return 0; }
    // Changes whenever the faces measure a glyph differently than before (fonts added): text laid
    // out under another version is to be laid out again.
    virtual uint64_t Version() const { return 0; }
};

struct PlacedGlyph {
    char32_t codePoint = 0;
    bool bold = false;
    int pixelSize = 0;
    float x = 0, baseline = 0;  // pen position, pixels from the box's lower-left corner
    Color color;
};

struct TextBox {
    float width = 0, height = 0;  // pixels
    TextAlign alignment = TextAlign::MiddleCenter;
    float scale = 1;               // device pixels per reference pixel
    Color color = Color::White();  // for runs without a colour of their own
    float fontSize = 48;           // reference pixels: the size of empty lines and of the caret
    float smallestSize = 0;        // reference pixels: no run is drawn smaller
    bool bold = false;
    float scroll = 0;  // pixels the lines are moved up; lines leaving the top are cut
};

struct LaidOutText {
    std::vector<PlacedGlyph> glyphs;  // spaces are left out
    int lines = 0;
    float contentHeight = 0;              // pixels, every line
    float caretX = 0, caretBaseline = 0;  // pen position after the last character
    int caretPixelSize = 0;
};

int PixelSize(float referenceSize, float scale);
std::vector<char32_t> DecodeUtf8(std::string_view text);
// The runs a label is laid out from: its markup parsed, or its text as one run.
std::vector<RichRun> RunsOf(const Text& text);
LaidOutText LayoutText(const std::vector<RichRun>& runs, const TextBox& box, GlyphSource& glyphs);

}  // namespace rg
