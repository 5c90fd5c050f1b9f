/*
 * Rasterises glyphs with SDL_ttf and packs them, left to right on shelves, into one coverage
 * image. FontFaces decides which file, size and code point draw a glyph; Glyph caches the outcome,
 * and Place renders, trims and copies the ink. When a glyph does not fit, Clear drops all
 * placements and raises the generation, so coordinates taken before are void. TakeChangedRows
 * reports the rows to upload and resets the range.
 */
#include "platform/ui/FontAtlas.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <filesystem>

#include "platform/Facades.h"

namespace rg {

struct FontAtlas::TtfFont {
    TTF_Font* font = nullptr;
    ~TtfFont() {
        if (font) TTF_CloseFont(font);
    }
};

namespace {

// Size and style fill the upper half, the code point the lower: bold at 32 pixels gives face 0x41,
// so 'A' gets 0x4100000041.
uint64_t GlyphKey(bool bold, int pixelSize, char32_t cp) {
    const uint64_t face = (static_cast<uint64_t>(pixelSize) << 1) | (bold ? 1u : 0u);
    return (face << 32) | static_cast<uint64_t>(cp);
}

// The gap right of and below each glyph, so that sampling at an edge does not pick up a
// neighbour's ink.
constexpr int kPadding = 1;

}  // namespace

std::unique_ptr<FontAtlas> FontAtlas::Create(const std::string& regularFile, const std::string& boldFile,
                                             std::string& error, int atlasSize) {
    if (!TTF_WasInit() && TTF_Init() != 0) {
        error = std::string("SDL_ttf: ") + TTF_GetError();
        return nullptr;
    }
    std::unique_ptr<FontFaces> faces = FontFaces::Create(regularFile, boldFile, error);
    if (!faces) return nullptr;
    std::unique_ptr<FontAtlas> atlas(new FontAtlas());
    atlas->faces_ = std::move(faces);
    atlas->size_ = atlasSize;
    atlas->pixels_.assign(static_cast<size_t>(atlasSize) * static_cast<size_t>(atlasSize), 0);
    // Minimum above maximum means no rows changed; ReserveWhite then widens the range to rows 0 to
    // 4.
    atlas->dirtyMin_ = atlasSize;
    atlas->dirtyMax_ = 0;
    atlas->ReserveWhite();
    return atlas;
}

FontAtlas::~FontAtlas() = default;

TTF_Font* FontAtlas::FontOf(const FontFaces::Drawn& drawn) {
    if (drawn.file.empty()) return nullptr;
    // The newline keeps a file name that ends in digits from running into the size.
    auto& slot = fonts_[drawn.file + '\n' + std::to_string(drawn.pixelSize)];
    // A failed open leaves a slot with a null font, so the warning comes once per file and size.
    if (!slot) {
        slot = std::make_unique<TtfFont>();
        slot->font = TTF_OpenFont(drawn.file.c_str(), drawn.pixelSize);
        if (!slot->font) Log::Warning(std::string("cannot open font: ") + TTF_GetError());
    }
    return slot->font;
}

FontAtlas::Entry& FontAtlas::EntryFor(bool bold, int pixelSize, char32_t cp) {
    // Clamped as FontFaces does it, so sizes 600 and 512 share one entry. A new entry starts
    // unplaced.
    return glyphs_[GlyphKey(bold, FontFaces::ClampedSize(pixelSize), cp)];
}

FontMetrics FontAtlas::Metrics(bool bold, int pixelSize) { return faces_->Metrics(bold, pixelSize); }

float FontAtlas::Advance(bool bold, int pixelSize, char32_t cp) { return faces_->Advance(bold, pixelSize, cp); }

float FontAtlas::Kerning(bool bold, int pixelSize, char32_t left, char32_t right) {
    return faces_->Kerning(bold, pixelSize, left, right);
}

bool FontAtlas::AddFallback(const std::string& regularFile, const std::string& boldFile) {
    if (!faces_->AddFallback(regularFile, boldFile)) return false;
    // Their place in the atlas stays taken until it is next cleared.
    std::erase_if(glyphs_, [](const auto& kv) { return kv.second.glyph.missing; });
    return true;
}

// The reference points into glyphs_: adding other glyphs leaves it valid, but Clear ends it, and
// AddFallback does if the glyph was missing. A caller that collects coordinates has to compare
// Generation() afterwards, since a later glyph may have cleared the atlas.
const AtlasGlyph& FontAtlas::Glyph(bool bold, int pixelSize, char32_t cp) {
    Entry* e = &EntryFor(bold, pixelSize, cp);
    if (!e->placed) {
        const FontFaces::Drawn drawn = faces_->DrawnBy(bold, pixelSize, cp);
        TTF_Font* font = FontOf(drawn);
        if (font && !Place(font, drawn.codePoint, *e)) {
            // Out of room: start a fresh atlas; earlier placements are void from now on.
            Clear();
            // Clear emptied glyphs_, so the old pointer dangles and the entry must be fetched
            // anew.
            e = &EntryFor(bold, pixelSize, cp);
            Place(font, drawn.codePoint, *e);
        }
        // Set after Place, which resets the glyph to its defaults.
        e->glyph.missing = drawn.missing;
        e->placed = true;
    }
    return e->glyph;
}

// False means only that there was no room, which makes Glyph clear and retry. Blank characters and
// failed renders return true with an invisible glyph, as a fresh atlas would not help them.
bool FontAtlas::Place(TTF_Font* font, char32_t shown, Entry& entry) {
    entry.glyph = AtlasGlyph{};
    if (shown == U' ' || shown == U'\t' || shown == 0xA0) return true;
    SDL_Surface* surface = TTF_RenderGlyph32_Blended(font, shown, SDL_Color{255, 255, 255, 255});
    if (!surface) return true;
    ++rasterised_;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(surface);
    if (!argb) return true;
    SDL_LockSurface(argb);
    const int w = argb->w, h = argb->h;
    // Rows lie pitch bytes apart, which may exceed w * 4, so the row is found in bytes. Alpha, the
    // top byte in ARGB8888, holds the coverage.
    auto alpha = [&](int x, int y) {
        const auto* row = static_cast<const uint8_t*>(argb->pixels) + static_cast<ptrdiff_t>(y) * argb->pitch;
        return static_cast<uint8_t>(reinterpret_cast<const uint32_t*>(row)[x] >> 24);
    };
    // The box starts inverted: without ink x1 stays -1 and the glyph takes no room.
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (alpha(x, y)) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    bool fitted = true;
    if (x1 >= 0) {
        const int gw = x1 - x0 + 1, gh = y1 - y0 + 1;
        // In a 2048 atlas at shelfX_ 2030, a glyph 20 wide needs 2051, so it opens a new shelf
        // below the tallest glyph of this one.
        if (shelfX_ + gw + kPadding > size_) {
            shelfY_ += shelfH_ + kPadding;
            shelfX_ = 0;
            shelfH_ = 0;
        }
        if (gw + kPadding > size_ || shelfY_ + gh + kPadding > size_) {
            fitted = false;
        } else {
            for (int y = 0; y < gh; ++y)
                for (int x = 0; x < gw; ++x)
                    pixels_[static_cast<size_t>(shelfY_ + y) * static_cast<size_t>(size_) +
                            static_cast<size_t>(shelfX_ + x)] = alpha(x0 + x, y0 + y);
            // The surface's pen origin: x at the left bearing when it is negative, baseline at the ascent.
            int minx = 0, maxx, miny, maxy, adv;
            TTF_GlyphMetrics32(font, shown, &minx, &maxx, &miny, &maxy, &adv);
            const int originX = std::max(0, -minx);
            const int ascent = TTF_FontAscent(font);
            AtlasGlyph& g = entry.glyph;
            g.visible = true;
            g.width = gw;
            g.height = gh;
            // With minx -2 the pen is at column 2, so ink from column 0 gives left -2.
            g.left = x0 - originX;
            g.top = ascent - y0;
            const float inv = 1.0f / static_cast<float>(size_);
            g.u0 = static_cast<float>(shelfX_) * inv;
            g.v0 = static_cast<float>(shelfY_) * inv;
            g.u1 = static_cast<float>(shelfX_ + gw) * inv;
            g.v1 = static_cast<float>(shelfY_ + gh) * inv;
            dirtyMin_ = std::min(dirtyMin_, shelfY_);
            dirtyMax_ = std::max(dirtyMax_, shelfY_ + gh);
            shelfX_ += gw + kPadding;
            shelfH_ = std::max(shelfH_, gh);
        }
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    return fitted;
}

void FontAtlas::Clear() {
    glyphs_.clear();
    std::fill(pixels_.begin(), pixels_.end(), 0);
    shelfX_ = shelfY_ = shelfH_ = 0;
    dirtyMin_ = 0;
    dirtyMax_ = size_;
    ++generation_;
    // Must follow the fill and the shelf reset, or the white block would be wiped and glyphs
    // packed over it.
    ReserveWhite();
}

// The centre of the 4 x 4 block is at pixel 2, where WhiteU and WhiteV point, with white on all
// sides. The shelf then starts at x 5, at least 4 high, so glyphs stay off the block.
void FontAtlas::ReserveWhite() {
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            pixels_[static_cast<size_t>(y) * static_cast<size_t>(size_) + static_cast<size_t>(x)] = 255;
    shelfX_ = 4 + kPadding;
    shelfH_ = std::max(shelfH_, 4);
    dirtyMin_ = 0;
    dirtyMax_ = std::max(dirtyMax_, 4);
}

void FontAtlas::TakeChangedRows(int& first, int& end) {
    // Without changes the minimum is size_ and the maximum 0, so this yields the empty range [0,
    // 0), not an inverted one.
    first = std::min(dirtyMin_, dirtyMax_);
    end = dirtyMax_;
    dirtyMin_ = size_;
    dirtyMax_ = 0;
}

}  // namespace rg
