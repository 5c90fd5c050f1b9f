/*
 * Measures glyphs with FreeType and decides which font file draws each code point, in whole pixels
 * rounded as SDL_ttf does. FaceFor opens one face per style, size and fallback flag and keeps it;
 * MeasuredOf caches, on the first face, who draws a code point and how far it advances. Advance,
 * Kerning and DrawnBy all go through that cache, so layout and drawing agree on the source.
 * AddFallback empties the cache and raises the version, because a missing code point may now have
 * a face.
 */
#include "platform/ui/FontFaces.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <filesystem>
#include <optional>

#include "platform/Facades.h"

namespace rg {

// One font file open at one size; a null face marks a failed open. The destructor calls into
// FreeType, so a Face has to go before the library does.
struct FontFaces::Face {
    FT_Face face = nullptr;
    FontMetrics metrics;
    std::unordered_map<char32_t, Measured> glyphs;  // a first face's: who draws each code point
    ~Face() {
        if (face) FT_Done_Face(face);
    }
};

namespace {

constexpr int kMaxPixelSize = 512;

// 26.6 fixed point to whole pixels, rounded the way SDL_ttf rounds them.
int Floor26(FT_Pos x) { return static_cast<int>((x & -64) / 64); }
// Adding 63 carries any fraction to the next pixel: 650 (just over 10 pixels) becomes 713, masked
// to 704, which is 11, while an exact 640 stays 10.
int Ceil26(FT_Pos x) { return Floor26(x + 63); }

// Bit 0 is bold, bit 1 fallback, and the size sits above them: 16 pixels, bold, fallback gives 64
// + 2 + 1 = 67.
uint32_t FaceKey(bool bold, int pixelSize, bool fallback) {
    return (static_cast<uint32_t>(pixelSize) << 2) | (fallback ? 2u : 0u) | (bold ? 1u : 0u);
}

std::string FreeTypeError(FT_Error error) {
    // Null when FreeType was built without error strings, hence the number as a stand-by.
    const char* text = FT_Error_String(error);
    return text ? text : "FreeType error " + std::to_string(error);
}

// The Unicode charmap SDL_ttf picks: UCS-4 first, else the first of the 16-bit Unicode ones.
void SelectUnicodeCharmap(FT_Face face) {
    FT_CharMap found = nullptr;
    for (int i = 0; i < face->num_charmaps && !found; ++i) {
        const FT_CharMap map = face->charmaps[i];
        if (map->platform_id == 3 && map->encoding_id == 10) found = map;
    }
    for (int i = 0; i < face->num_charmaps && !found; ++i) {
        const FT_CharMap map = face->charmaps[i];
        if ((map->platform_id == 3 && (map->encoding_id == 1 || map->encoding_id == 0)) ||
            (map->platform_id == 2 && map->encoding_id == 1) || map->platform_id == 0)
            found = map;
    }
    if (found) FT_Set_Charmap(face, found);  // on failure the face's default charmap stays
}

// The size as SDL_ttf sets it (points at 72 dpi, so pixels; a bitmap font's size is the index of
// its strike), then the face's ascent, descent and line skip in whole pixels.
FT_Error SetSize(FT_Face face, int pixelSize, FontMetrics& metrics) {
    if (FT_IS_SCALABLE(face)) {
        // The height is in 1/64 point, so 16 goes in as 1024. A zero width follows the height, and
        // zero resolutions mean 72 dpi.
        if (const FT_Error error = FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(pixelSize) * 64, 0, 0))
            return error;
        // A scalable face gives its ascender, descender and height in font units; y_scale turns
        // them into 1/64 pixels.
        const FT_Fixed scale = face->size->metrics.y_scale;
        metrics.ascent = static_cast<float>(Ceil26(FT_MulFix(face->ascender, scale)));
        // FreeType's descender is negative below the baseline: -4.2 pixels rounds up to -4 and is
        // stored as 4.
        metrics.descent = static_cast<float>(-Ceil26(FT_MulFix(face->descender, scale)));
        metrics.lineSkip = static_cast<float>(Ceil26(FT_MulFix(face->height, scale)));
        return 0;
    }
    if (face->num_fixed_sizes <= 0) return FT_Err_Invalid_Pixel_Size;
    // The size serves as an index and is clamped to the strikes present: with three of them, 16
    // selects index 2.
    if (const FT_Error error = FT_Select_Size(face, std::clamp(pixelSize, 0, face->num_fixed_sizes - 1))) return error;
    metrics.ascent = static_cast<float>(Ceil26(face->size->metrics.ascender));
    metrics.descent = static_cast<float>(-Ceil26(face->size->metrics.descender));
    metrics.lineSkip = static_cast<float>(Ceil26(face->size->metrics.height));
    return 0;
}

// Glyph index 0 is FreeType's answer for a code point the charmap lacks.
bool Provides(FT_Face face, char32_t cp) { return FT_Get_Char_Index(face, cp) != 0; }

// What a face draws for a code point it does not have.
char32_t Substitute(FT_Face face) { return Provides(face, 0xFFFD) ? 0xFFFD : U'?'; }

// The hinted advance in whole pixels (rounded up); none when the glyph does not load.
std::optional<int> AdvanceOf(FT_Face face, FT_UInt index) {
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) return std::nullopt;
    return Ceil26(face->glyph->metrics.horiAdvance);
}

bool IsByteOrderMark(char32_t cp) { return cp == 0xFEFF || cp == 0xFFFE; }

}  // namespace

std::string FontFaces::DefaultRegularFile() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }
std::string FontFaces::DefaultBoldFile() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"; }
std::string FontFaces::FallbackRegularFile() { return "/assets/fonts/whole/DejaVuSans.ttf"; }
std::string FontFaces::FallbackBoldFile() { return "/assets/fonts/whole/DejaVuSans-Bold.ttf"; }

// FaceFor, DrawnBy and the atlas all clamp through here, so sizes beyond the range share faces and
// cache entries: 0 becomes 1, 600 becomes 512.
int FontFaces::ClampedSize(int pixelSize) { return std::clamp(pixelSize, 1, kMaxPixelSize); }

std::unique_ptr<FontFaces> FontFaces::Create(const std::string& regularFile, const std::string& boldFile,
                                             std::string& error) {
    for (const std::string& f : {regularFile, boldFile})
        if (!std::filesystem::exists(f)) {
            error = "font file missing: " + f + " (install fonts-dejavu-core)";
            return nullptr;
        }
    std::unique_ptr<FontFaces> faces(new FontFaces());
    if (const FT_Error status = FT_Init_FreeType(&faces->library_)) {
        error = "FreeType: " + FreeTypeError(status);
        return nullptr;
    }
    faces->files_[0] = regularFile;
    faces->files_[1] = boldFile;
    // The regular face must open, or no text can be laid out at all.
    if (!faces->FaceFor(false, 16).face) {
        error = "cannot open font " + regularFile;
        return nullptr;
    }
    // Creation succeeds without these files too: code points the first face lacks then count as
    // missing, and AddFallback can be called again later.
    faces->AddFallback(FallbackRegularFile(), FallbackBoldFile());
    return faces;
}

// The faces are done before their library.
FontFaces::~FontFaces() {
    // Members are destroyed after this body has run, when the library would already be gone, hence
    // the explicit clear.
    faces_.clear();
    if (library_) FT_Done_FreeType(library_);
}

bool FontFaces::AddFallback(const std::string& regularFile, const std::string& boldFile) {
    // Fallback files are taken once and then stay, since cached faces are keyed without the file
    // name and would go on using the old ones.
    if (HasFallback()) return false;
    std::error_code ignored;
    // Both files must exist, or neither is taken. The error_code form answers false where the
    // plain one would throw.
    if (!std::filesystem::exists(regularFile, ignored) || !std::filesystem::exists(boldFile, ignored)) return false;
    fallbackFiles_[0] = regularFile;
    fallbackFiles_[1] = boldFile;
    // What was measured as missing may be there now.
    for (auto& [key, face] : faces_) face->glyphs.clear();
    ++version_;
    return true;
}

const std::string& FontFaces::FileOf(bool bold, bool fallback) const {
    return (fallback ? fallbackFiles_ : files_)[bold ? 1 : 0];
}

// Opens the face on first use and keeps the outcome, failures included, so a bad file is logged
// once per key. The reference stays valid while other faces are added, because each Face is held
// by pointer and faces_ is emptied only in the destructor.
FontFaces::Face& FontFaces::FaceFor(bool bold, int pixelSize, bool fallback) {
    pixelSize = ClampedSize(pixelSize);
    auto& slot = faces_[FaceKey(bold, pixelSize, fallback)];
    if (!slot) {
        slot = std::make_unique<Face>();
        const std::string& file = FileOf(bold, fallback);
        FT_Error status = FT_New_Face(library_, file.c_str(), 0, &slot->face);
        if (status == 0) {
            SelectUnicodeCharmap(slot->face);
            status = SetSize(slot->face, pixelSize, slot->metrics);
        }
        if (status != 0) {
            Log::Warning("cannot open font " + file + " at " + std::to_string(pixelSize) +
                         " pixels: " + FreeTypeError(status));
            // The file may have opened while no size could be set. Releasing and nulling the face
            // lets callers test for null alone and keeps the destructor from freeing it twice.
            if (slot->face) FT_Done_Face(slot->face);
            slot->face = nullptr;
            slot->metrics = {};
        }
    }
    return *slot;
}

FontFaces::Measured FontFaces::MeasuredOf(bool bold, int pixelSize, char32_t cp) {
    Face& face = FaceFor(bold, pixelSize);
    const auto found = face.glyphs.find(cp);
    if (found != face.glyphs.end()) return found->second;
    // Measure may open the fallback face and so add to faces_; `face` still holds, as the Face
    // itself does not move.
    const Measured measured = Measure(bold, pixelSize, cp);
    face.glyphs.emplace(cp, measured);
    return measured;
}

// Tries the first face, then the fallback, and last the first face's substitute character. The
// advance comes from whichever face and character were chosen.
FontFaces::Measured FontFaces::Measure(bool bold, int pixelSize, char32_t cp) {
    FT_Face face = FaceFor(bold, pixelSize).face;
    if (!face) return {};
    Measured m{Source::First};
    char32_t shown = cp;
    if (!Provides(face, cp)) {
        FT_Face fallback = HasFallback() ? FaceFor(bold, pixelSize, true).face : nullptr;
        if (fallback && Provides(fallback, cp)) {
            m.source = Source::Fallback;
            face = fallback;
        } else {
            // `face` is still the first one here, so the width is that of the same substitute
            // DrawnBy hands out.
            m.source = Source::Missing;
            shown = Substitute(face);
        }
    }
    if (const std::optional<int> advance = AdvanceOf(face, FT_Get_Char_Index(face, shown))) {
        m.advance = static_cast<float>(*advance);
        // Set only when the glyph loaded; Kerning answers -1 for a pair where it is not set.
        m.loads = true;
    }
    return m;
}

// Names the file, size and character that draw a code point. A missing one has fallback false, so
// its file and substitute come from the first face, as in Measure. When the face did not open, the
// result is empty, and the atlas then finds no font and draws nothing.
FontFaces::Drawn FontFaces::DrawnBy(bool bold, int pixelSize, char32_t cp) {
    const Measured m = MeasuredOf(bold, pixelSize, cp);
    const bool fallback = m.source == Source::Fallback;
    FT_Face face = FaceFor(bold, pixelSize, fallback).face;
    if (!face) return {};
    // The atlas opens the file at this size, so it must be the one that was measured.
    const int size = ClampedSize(pixelSize);
    if (m.source == Source::Missing) return {FileOf(bold, fallback), size, Substitute(face), true};
    return {FileOf(bold, fallback), size, cp, false};
}

FontMetrics FontFaces::Metrics(bool bold, int pixelSize) { return FaceFor(bold, pixelSize).metrics; }

float FontFaces::Advance(bool bold, int pixelSize, char32_t cp) { return MeasuredOf(bold, pixelSize, cp).advance; }

// FreeType's kerning of the pair's glyphs, in whole pixels rounded down; -1 when a glyph does not
// load (as SDL_ttf answers).
float FontFaces::Kerning(bool bold, int pixelSize, char32_t left, char32_t right) {
    const Measured first = MeasuredOf(bold, pixelSize, left);
    const Source source = first.source;
    // Kerning pairs live inside one face.
    const Measured second = MeasuredOf(bold, pixelSize, right);
    // Glyph indices mean something only within their own face, so mixed pairs get 0. Missing ones
    // do too, and this comes before the load test, so they never answer -1.
    if (source == Source::Missing || second.source != source) return 0.0f;
    FT_Face face = FaceFor(bold, pixelSize, source == Source::Fallback).face;
    if (!face || IsByteOrderMark(left) || IsByteOrderMark(right)) return 0.0f;
    if (!first.loads || !second.loads) return -1.0f;
    FT_Vector delta;
    if (FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right), FT_KERNING_DEFAULT,
                       &delta) != 0)
        return -1.0f;
    // delta is in 1/64 pixel: -128 becomes -2.
    return static_cast<float>(delta.x >> 6);
}

}  // namespace rg
