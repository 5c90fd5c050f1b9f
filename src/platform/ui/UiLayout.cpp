#include "platform/ui/UiLayout.h"

#include <algorithm>
#include <optional>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/ScreenProjection.h"
#include "platform/ui/UiComponents.h"
#include "platform/ui/UiSystem.h"

namespace rg {

float UiLayout::ContentHeight(const Text& text, float width, float height) {
    Measured& m = measured_[&text];
    if (m.text == text.text && m.fontSize == text.fontSize && m.width == width && m.height == height &&
        m.bold == text.bold && m.rich == text.richText && m.smallestShare == text.smallestRunShare &&
        m.glyphsVersion == glyphs_->Version())
        return m.contentHeight;
    TextBox box;
    box.width = width;
    box.height = height;
    box.alignment = text.alignment;
    box.fontSize = text.fontSize;
    box.smallestSize = text.fontSize * text.smallestRunShare;
    box.bold = text.bold;
    const LaidOutText laid = LayoutText(RunsOf(text), box, *glyphs_);
    m = {text.text,          text.fontSize,     width, height, text.bold, text.richText, text.smallestRunShare,
         glyphs_->Version(), laid.contentHeight};
    return m.contentHeight;
}

namespace {

float WorldScale(const GameObject& o) {
    float s = 1;
    // Only x is multiplied, so scales are taken as uniform; x scales of 2 and 0.5 along the chain
    // give 1.
    for (const GameObject* p = &o; p; p = p->transform.Parent()) s *= p->transform.localScale.x;
    return s;
}

void PlaceAnchors(Scene& scene) {
    std::optional<ReferenceProjection> projection;  // taken at the first anchor: most frames have none
    for (GameObject* object : scene.ObjectsWith(TraitUiLayout)) {
        WorldAnchor* anchor = object->GetComponent<WorldAnchor>();
        if (!anchor || !object->ActiveInHierarchy() || object->IsBeingDestroyed()) continue;
        GameObject& o = *object;
        const GameObject* parent = o.transform.Parent();
        auto* rt = o.GetComponent<RectTransform>();
        if (!parent || !rt) continue;
        const glm::vec3 world = parent->transform.Position();
        if (!projection) projection.emplace(scene);
        glm::vec2 at;
        const float perUnit = projection->PixelsPerUnit(world);
        const bool shown = anchor->enabled && perUnit > 0 && projection->ToReference(world, at);
        // The anchor's own scale stays 1 so the scale chain of its parents is what hides it.
        o.transform.localScale = glm::vec3(shown ? 1.0f : 0.0f);
        if (!shown) continue;
        const float side = anchor->size * WorldScale(*parent) * perUnit;
        rt->rect = {at.x - side * 0.5f, at.y - side * 0.5f, side, side};
    }
}

}  // namespace

const UiLayoutResult& UiLayout::Run(Scene& scene) {
    last_ = {};
    PlaceAnchors(scene);
    // The elements a frame shows (UiSystem::DrawOrder's), in any order: each is laid out alone.
    for (GameObject* o : scene.ObjectsWith(TraitUiLayout)) {
        if (!o->HasTrait(TraitUiRect) || !UiSystem::IsVisible(*o)) continue;
        if (InputField* field = o->GetComponent<InputField>()) {
            if (field->textObject)
                if (Text* shown = field->textObject->GetComponent<Text>()) shown->text = field->text();
            if (field->focused) last_.inputFocused = true;
        }
        Text* text = o->GetComponent<Text>();
        if (!text || !text->scrollable) continue;
        const UiRect& rect = o->GetComponent<RectTransform>()->rect;
        // Laid out at the reference scale: the limits do not depend on the window's size.
        if (glyphs_) text->contentHeight = ContentHeight(*text, rect.w, rect.h);
        text->scrollOffset = std::clamp(text->scrollOffset, 0.0f, std::max(0.0f, text->contentHeight - rect.h));
    }
    // Forget labels that are gone; a label seen again is simply measured again.
    if (measured_.size() > 256) measured_.clear();
    return last_;
}

}  // namespace rg
