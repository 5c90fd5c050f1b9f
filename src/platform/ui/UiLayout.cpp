#include "platform/ui/UiLayout.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiComponents.h"
#include "platform/ui/UiSystem.h"

namespace rg {

std::vector<RichRun> RunsOf(const Text& text) {
    if (text.richText) return ParseRichText(text.text, text.fontSize, text.bold);
    RichRun run;
    run.text = text.text;
    run.bold = text.bold;
    run.size = text.fontSize;
    return {run};
}

float UiLayout::ContentHeight(const Text& text, float width, float height) {
    Measured& m = measured_[&text];
    if (m.text == text.text && m.fontSize == text.fontSize && m.width == width && m.height == height &&
        m.bold == text.bold && m.rich == text.richText)
        return m.contentHeight;
    TextBox box;
    box.width = width;
    box.height = height;
    box.alignment = text.alignment;
    box.fontSize = text.fontSize;
    box.bold = text.bold;
    const LaidOutText laid = LayoutText(RunsOf(text), box, *glyphs_);
    m = {text.text, text.fontSize, width, height, text.bold, text.richText, laid.contentHeight};
    return m.contentHeight;
}

const UiLayoutResult& UiLayout::Run(Scene& scene) {
    last_ = {};
    for (GameObject* o : UiSystem::DrawOrder(scene)) {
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
