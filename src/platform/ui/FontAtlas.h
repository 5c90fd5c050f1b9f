#pragma once
// Glyphs of the two UI fonts (regular and bold, measured and chosen by FontFaces) rasterised by
// SDL_ttf at the pixel sizes asked for, packed into one single-channel image in memory, which the
// UI renderer copies into its texture. A glyph is rasterised once; the atlas is cleared and
// refilled only when it runs out of room (Generation() then changes).
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/FontFaces.h"

struct _TTF_Font;  // SDL_ttf's font handle

namespace rg {

struct AtlasGlyph {
    bool visible = false;       // false for glyphs without ink
    int width = 0, height = 0;  // bitmap size, pixels
    int left = 0, top = 0;      // bitmap's top-left from the pen: x right, y up from the baseline
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    bool missing = false;  // no face has the code point: this is U+FFFD's (or '?')
};

class FontAtlas : public GlyphSource {
public:
    // Opens the fonts (files); null, with a message, when that fails.
    static std::unique_ptr<FontAtlas> Create(const std::string& regularFile, const std::string& boldFile,
                                             std::string& error, int atlasSize = 2048);
    ~FontAtlas() override;

    FontMetrics Metrics(bool bold, int pixelSize) override;
    float Advance(bool bold, int pixelSize, char32_t codePoint) override;
    float Kerning(bool bold, int pixelSize, char32_t left, char32_t right) override;
    uint64_t Version() const override { return faces_->Version(); }

    // The faces' fallback fonts (FontFaces::AddFallback); true when they were taken now. The
    // glyphs drawn as missing so far are rasterised again when next asked for.
    bool AddFallback(const std::string& regularFile, const std::string& boldFile);

    // The glyph's place in the atlas, rasterised on first use. When the atlas is full it is
    // cleared (Generation() changes) and the glyph goes into the fresh atlas.
    const AtlasGlyph& Glyph(bool bold, int pixelSize, char32_t codePoint);
    // The image: Size() x Size() bytes of coverage, row 0 at v = 0.
    const uint8_t* Pixels() const { return pixels_.data(); }
    int Size() const { return size_; }
    // The rows changed since the last call, [first, end); first == end when none did.
    void TakeChangedRows(int& first, int& end);
    // The centre of a white block of the atlas: shapes sample it so one shader draws everything.
    float WhiteU() const { return 2.0f / static_cast<float>(size_); }
    float WhiteV() const { return 2.0f / static_cast<float>(size_); }
    uint64_t Generation() const { return generation_; }
    size_t GlyphCount() const { return glyphs_.size(); }
    int Rasterised() const { return rasterised_; }  // glyph bitmaps made so far, over the run

    static std::string DefaultRegularFile() { return FontFaces::DefaultRegularFile(); }
    static std::string DefaultBoldFile() { return FontFaces::DefaultBoldFile(); }

private:
    FontAtlas() = default;
    struct TtfFont;
    _TTF_Font* FontOf(const FontFaces::Drawn& drawn);
    struct Entry {
        bool placed = false;
        AtlasGlyph glyph;
    };
    Entry& EntryFor(bool bold, int pixelSize, char32_t codePoint);
    bool Place(_TTF_Font* font, char32_t shown, Entry& entry);
    void Clear();
    void ReserveWhite();

    std::unique_ptr<FontFaces> faces_;
    std::unordered_map<std::string, std::unique_ptr<TtfFont>> fonts_;  // by file and pixel size
    std::unordered_map<uint64_t, Entry> glyphs_;
    int size_ = 2048;
    std::vector<uint8_t> pixels_;
    int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
    int dirtyMin_ = 0, dirtyMax_ = 0;  // rows changed, [min, max)
    uint64_t generation_ = 0;
    int rasterised_ = 0;
};

}  // namespace rg
