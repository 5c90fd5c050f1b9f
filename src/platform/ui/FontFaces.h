#pragma once
// The two UI fonts (regular and bold) opened by FreeType at the pixel sizes asked for: the glyph
// metrics that text layout needs, with no GL context and nothing of SDL. The headless run lays out
// its labels from these, and the font atlas rasterises the glyphs these faces choose. The metrics
// are FreeType's as SDL_ttf reports them (the atlas draws with SDL_ttf): the same charmap, size
// and hinted glyph loads, and the same roundings.
//
// A second pair of fonts may come later (a page starts with fonts cut down to the glyphs most
// names need and adds the whole fonts once they have arrived): a glyph the first faces lack is
// then measured and drawn from the second, and Version() changes so laid-out text is laid out
// again.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/ui/TextLayout.h"

struct FT_LibraryRec_;  // FreeType's library handle

namespace rg {

class FontFaces : public GlyphSource {
public:
    // Opens the fonts (files), and the fallback fonts where theirs are present; null, with a
    // message, when the regular one cannot be used.
    static std::unique_ptr<FontFaces> Create(const std::string& regularFile, const std::string& boldFile,
                                             std::string& error);
    ~FontFaces() override;
    FontFaces(const FontFaces&) = delete;
    FontFaces& operator=(const FontFaces&) = delete;

    FontMetrics Metrics(bool bold, int pixelSize) override;
    float Advance(bool bold, int pixelSize, char32_t codePoint) override;
    float Kerning(bool bold, int pixelSize, char32_t left, char32_t right) override;
    uint64_t Version() const override { return version_; }

    // Takes the two files as the fallback fonts when both are there and none are taken yet; true
    // when they were taken now. The faces open when a glyph first needs them.
    bool AddFallback(const std::string& regularFile, const std::string& boldFile);
    bool HasFallback() const { return !fallbackFiles_[0].empty(); }

    // What draws a code point: the font file and pixel size of its face (no file when none opens
    // at that size) and the code point to rasterise, which is U+FFFD (or '?') when no face has it
    // (`missing`).
    struct Drawn {
        std::string file;
        int pixelSize = 0;
        char32_t codePoint = 0;
        bool missing = false;
    };
    Drawn DrawnBy(bool bold, int pixelSize, char32_t codePoint);
    static int ClampedSize(int pixelSize);

    static std::string DefaultRegularFile();
    static std::string DefaultBoldFile();
    // Where the page writes the whole fonts once they have arrived.
    static std::string FallbackRegularFile();
    static std::string FallbackBoldFile();

private:
    FontFaces() = default;
    enum class Source : uint8_t { First, Fallback, Missing };
    struct Measured {
        Source source = Source::Missing;
        float advance = 0;
        bool loads = false;  // the glyph shown loads (else it has no advance and no kerning)
    };
    struct Face;
    Face& FaceFor(bool bold, int pixelSize, bool fallback = false);
    const std::string& FileOf(bool bold, bool fallback) const;
    Measured MeasuredOf(bool bold, int pixelSize, char32_t codePoint);
    Measured Measure(bool bold, int pixelSize, char32_t codePoint);

    FT_LibraryRec_* library_ = nullptr;
    std::string files_[2];
    std::string fallbackFiles_[2];
    std::unordered_map<uint32_t, std::unique_ptr<Face>> faces_;
    uint64_t version_ = 0;
};

}  // namespace rg
