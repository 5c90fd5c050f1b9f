#pragma once
// The two UI fonts (regular and bold) opened by SDL_ttf at the pixel sizes asked for: the glyph
// metrics that text layout needs, with no GL context. The headless run lays out its labels from
// these, and the font atlas rasterises its glyphs from the same faces.
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/ui/TextLayout.h"

struct _TTF_Font;  // SDL_ttf's font handle

namespace rg {

class FontFaces : public GlyphSource {
public:
    // Opens the fonts (files); null, with a message, when the regular one cannot be used.
    static std::unique_ptr<FontFaces> Create(const std::string& regularFile, const std::string& boldFile,
                                             std::string& error);
    ~FontFaces() override;
    FontFaces(const FontFaces&) = delete;
    FontFaces& operator=(const FontFaces&) = delete;

    FontMetrics Metrics(bool bold, int pixelSize) override;
    float Advance(bool bold, int pixelSize, char32_t codePoint) override;
    float Kerning(bool bold, int pixelSize, char32_t left, char32_t right) override;

    // The face at that size (opened on first use), or null when it cannot be opened.
    _TTF_Font* Font(bool bold, int pixelSize);
    // The code point the face draws for `codePoint`: itself, or U+FFFD or '?' when it has none.
    static char32_t Provided(_TTF_Font* font, char32_t codePoint);
    static int ClampedSize(int pixelSize);

    static std::string DefaultRegularFile();
    static std::string DefaultBoldFile();

private:
    FontFaces() = default;
    struct Face;
    Face& FaceFor(bool bold, int pixelSize);

    std::string files_[2];
    std::unordered_map<uint32_t, std::unique_ptr<Face>> faces_;
};

}  // namespace rg
