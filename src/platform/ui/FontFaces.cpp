#include "platform/ui/FontFaces.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <filesystem>

#include "platform/Facades.h"

namespace rg {

struct FontFaces::Face {
    TTF_Font* font = nullptr;
    FontMetrics metrics;
    std::unordered_map<char32_t, Measured> glyphs;  // a first face's: who draws each code point
    ~Face() {
        if (font) TTF_CloseFont(font);
    }
};

namespace {

constexpr int kMaxPixelSize = 512;

uint32_t FaceKey(bool bold, int pixelSize, bool fallback) {
    return (static_cast<uint32_t>(pixelSize) << 2) | (fallback ? 2u : 0u) | (bold ? 1u : 0u);
}

// What a face draws for a code point it does not have.
char32_t Substitute(TTF_Font* font) { return TTF_GlyphIsProvided32(font, 0xFFFD) ? 0xFFFD : U'?'; }

}  // namespace

std::string FontFaces::DefaultRegularFile() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }
std::string FontFaces::DefaultBoldFile() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"; }
std::string FontFaces::FallbackRegularFile() { return "/assets/fonts/whole/DejaVuSans.ttf"; }
std::string FontFaces::FallbackBoldFile() { return "/assets/fonts/whole/DejaVuSans-Bold.ttf"; }

int FontFaces::ClampedSize(int pixelSize) { return std::clamp(pixelSize, 1, kMaxPixelSize); }

std::unique_ptr<FontFaces> FontFaces::Create(const std::string& regularFile, const std::string& boldFile,
                                             std::string& error) {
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
    if (!faces->FaceFor(false, 16).font) {
        error = std::string("cannot open font ") + regularFile + ": " + TTF_GetError();
        return nullptr;
    }
    faces->AddFallback(FallbackRegularFile(), FallbackBoldFile());
    return faces;
}

FontFaces::~FontFaces() = default;

bool FontFaces::AddFallback(const std::string& regularFile, const std::string& boldFile) {
    if (HasFallback()) return false;
    std::error_code ignored;
    if (!std::filesystem::exists(regularFile, ignored) || !std::filesystem::exists(boldFile, ignored)) return false;
    fallbackFiles_[0] = regularFile;
    fallbackFiles_[1] = boldFile;
    // What was measured as missing may be there now.
    for (auto& [key, face] : faces_) face->glyphs.clear();
    ++version_;
    return true;
}

FontFaces::Face& FontFaces::FaceFor(bool bold, int pixelSize, bool fallback) {
    pixelSize = ClampedSize(pixelSize);
    auto& slot = faces_[FaceKey(bold, pixelSize, fallback)];
    if (!slot) {
        slot = std::make_unique<Face>();
        const std::string& file = (fallback ? fallbackFiles_ : files_)[bold ? 1 : 0];
        slot->font = TTF_OpenFont(file.c_str(), pixelSize);
        if (!slot->font) {
            Log::Warning(std::string("cannot open font: ") + TTF_GetError());
        } else {
            TTF_SetFontKerning(slot->font, 1);
            slot->metrics.ascent = static_cast<float>(TTF_FontAscent(slot->font));
            slot->metrics.descent = static_cast<float>(-TTF_FontDescent(slot->font));
            slot->metrics.lineSkip = static_cast<float>(TTF_FontLineSkip(slot->font));
        }
    }
    return *slot;
}

FontFaces::Measured FontFaces::MeasuredOf(bool bold, int pixelSize, char32_t cp) {
    Face& face = FaceFor(bold, pixelSize);
    const auto found = face.glyphs.find(cp);
    if (found != face.glyphs.end()) return found->second;
    const Measured measured = Measure(bold, pixelSize, cp);
    face.glyphs.emplace(cp, measured);
    return measured;
}

FontFaces::Measured FontFaces::Measure(bool bold, int pixelSize, char32_t cp) {
    TTF_Font* font = FaceFor(bold, pixelSize).font;
    if (!font) return {};
    Measured m{Source::First};
    char32_t shown = cp;
    if (!TTF_GlyphIsProvided32(font, cp)) {
        TTF_Font* fallback = HasFallback() ? FaceFor(bold, pixelSize, true).font : nullptr;
        if (fallback && TTF_GlyphIsProvided32(fallback, cp)) {
            m.source = Source::Fallback;
            font = fallback;
        } else {
            m.source = Source::Missing;
            shown = Substitute(font);
        }
    }
    int minx, maxx, miny, maxy, advance = 0;
    if (TTF_GlyphMetrics32(font, shown, &minx, &maxx, &miny, &maxy, &advance) == 0)
        m.advance = static_cast<float>(advance);
    return m;
}

FontFaces::Drawn FontFaces::DrawnBy(bool bold, int pixelSize, char32_t cp) {
    const Measured m = MeasuredOf(bold, pixelSize, cp);
    TTF_Font* font = FaceFor(bold, pixelSize, m.source == Source::Fallback).font;
    if (!font) return {};
    if (m.source == Source::Missing) return {font, Substitute(font), true};
    return {font, cp, false};
}

FontMetrics FontFaces::Metrics(bool bold, int pixelSize) { return FaceFor(bold, pixelSize).metrics; }

float FontFaces::Advance(bool bold, int pixelSize, char32_t cp) { return MeasuredOf(bold, pixelSize, cp).advance; }

float FontFaces::Kerning(bool bold, int pixelSize, char32_t left, char32_t right) {
    const Source source = MeasuredOf(bold, pixelSize, left).source;
    // Kerning pairs live inside one face.
    if (source == Source::Missing || MeasuredOf(bold, pixelSize, right).source != source) return 0.0f;
    TTF_Font* font = FaceFor(bold, pixelSize, source == Source::Fallback).font;
    return font ? static_cast<float>(TTF_GetFontKerningSizeGlyphs32(font, left, right)) : 0.0f;
}

}  // namespace rg
