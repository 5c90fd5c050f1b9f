#pragma once
// The UI layout step of the frame: what the player would see, decided from the scene and the
// glyph metrics alone, the same with or without a window. Input fields show their text in their
// text object, scrollable labels learn their content height in reference pixels and keep their
// offset within it, and the focused input field is found. Drawing only reads what this decided.
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/RichText.h"
#include "platform/ui/TextLayout.h"

namespace rg {

class Scene;
class Text;

struct UiLayoutResult {
    bool inputFocused = false;  // a visible input field has the focus (text input wanted)
};

class UiLayout {
public:
    // `glyphs` may be null: content heights are then left as they are.
    explicit UiLayout(GlyphSource* glyphs) : glyphs_(glyphs) {}

    const UiLayoutResult& Run(Scene& scene);
    const UiLayoutResult& Last() const { return last_; }
    void Reset() { measured_.clear(); }

private:
    struct Measured {
        std::string text;
        float fontSize = 0, width = 0, height = 0;
        bool bold = false, rich = false;
        float smallestShare = 0;
        uint64_t glyphsVersion = 0;
        float contentHeight = 0;
    };
    float ContentHeight(const Text& text, float width, float height);

    GlyphSource* glyphs_;
    std::unordered_map<const Text*, Measured> measured_;
    UiLayoutResult last_;
};

}  // namespace rg
