/*
 * Opens two font files through SDL_ttf and measures their glyphs, keeping one face for each
 * pairing of weight and pixel size. Metrics, Advance, Kerning and Font all reach their face
 * through FaceFor, which opens it on first use and keeps it in faces_ for the life of the object.
 * Advances are remembered per face too, so a repeated character costs a map lookup instead of
 * another SDL_ttf call.
 */
#include "platform/ui/FontFaces.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <filesystem>

#include "platform/core/Log.h"

namespace rg {

// Owns its font handle and closes it on destruction, so a Face must not be copied; the map holds
// it by unique_ptr.
struct FontFaces::Face {
    TTF_Font* font = nullptr;
    FontMetrics metrics;
    std::unordered_map<char32_t, float> advances;
    ~Face() {
        if (font) TTF_CloseFont(font);
    }
};

namespace {

constexpr int kMaxPixelSize = 512;

// The lowest bit holds the weight and the size sits above it: size 16 gives 32 for regular and 33
// for bold.
uint32_t FaceKey(bool bold, int pixelSize) { return (static_cast<uint32_t>(pixelSize) << 1) | (bold ? 1u : 0u); }

}  // namespace

std::string FontFaces::DefaultRegularFile() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }
std::string FontFaces::DefaultBoldFile() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"; }

int FontFaces::ClampedSize(int pixelSize) { return std::clamp(pixelSize, 1, kMaxPixelSize); }

std::unique_ptr<FontFaces> FontFaces::Create(const std::string& regularFile, const std::string& boldFile,
                                             std::string& error) {
    // SDL_ttf counts its initialisations, so the call is skipped when the library is already up.
    if (!TTF_WasInit() && TTF_Init() != 0) {
        error = std::string("SDL_ttf: ") + TTF_GetError();
        return nullptr;
    }
    for (const std::string& f : {regularFile, boldFile})
        if (!std::filesystem::exists(f)) {
            error = "font file missing: " + f + " (install fonts-dejavu-core)";
            return nullptr;
        }
    std::unique_ptr<FontFaces> faces(new FontFaces());
    faces->files_[0] = regularFile;
    faces->files_[1] = boldFile;
    // The regular face must open, or no text can be laid out at all.
    if (!faces->Font(false, 16)) {
        error = std::string("cannot open font ") + regularFile + ": " + TTF_GetError();
        return nullptr;
    }
    return faces;
}

FontFaces::~FontFaces() = default;

FontFaces::Face& FontFaces::FaceFor(bool bold, int pixelSize) {
    pixelSize = ClampedSize(pixelSize);
    // The map may rehash as faces are added, but each Face lives on the heap, so references handed
    // out earlier stay valid.
    auto& slot = faces_[FaceKey(bold, pixelSize)];
    if (!slot) {
        slot = std::make_unique<Face>();
        slot->font = TTF_OpenFont(files_[bold ? 1 : 0].c_str(), pixelSize);
        // A face that fails to open stays in the map with a null font and zero metrics, so the
        // warning comes once per key and the open is not retried.
        if (!slot->font) {
            Log::Warning(std::string("cannot open font: ") + TTF_GetError());
        } else {
            TTF_SetFontKerning(slot->font, 1);
            slot->metrics.ascent = static_cast<float>(TTF_FontAscent(slot->font));
            // SDL_ttf gives the descent as a negative number below the baseline; layout wants a
            // positive depth.
            slot->metrics.descent = static_cast<float>(-TTF_FontDescent(slot->font));
            slot->metrics.lineSkip = static_cast<float>(TTF_FontLineSkip(slot->font));
        }
    }
    return *slot;
}

TTF_Font* FontFaces::Font(bool bold, int pixelSize) { return FaceFor(bold, pixelSize).font; }

char32_t FontFaces::Provided(TTF_Font* font, char32_t cp) {
    if (TTF_GlyphIsProvided32(font, cp)) return cp;
    if (TTF_GlyphIsProvided32(font, 0xFFFD)) return 0xFFFD;
    return U'?';
}

FontMetrics FontFaces::Metrics(bool bold, int pixelSize) { return FaceFor(bold, pixelSize).metrics; }

float FontFaces::Advance(bool bold, int pixelSize, char32_t cp) {
    Face& face = FaceFor(bold, pixelSize);
    if (!face.font) return 0;
    // The zero goes in first, so a glyph whose metrics cannot be read is remembered with no
    // advance.
    auto [it, added] = face.advances.try_emplace(cp, 0.0f);
    if (added) {
        int minx, maxx, miny, maxy, advance = 0;
        if (TTF_GlyphMetrics32(face.font, Provided(face.font, cp), &minx, &maxx, &miny, &maxy, &advance) == 0)
            it->second = static_cast<float>(advance);
    }
    return it->second;
}

float FontFaces::Kerning(bool bold, int pixelSize, char32_t left, char32_t right) {
    TTF_Font* font = Font(bold, pixelSize);
    return font ? static_cast<float>(TTF_GetFontKerningSizeGlyphs32(font, left, right)) : 0.0f;
}

}  // namespace rg
