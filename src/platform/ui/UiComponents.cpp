#include "platform/ui/UiComponents.h"

#include "platform/core/GameObject.h"

namespace rg {

void InputField::SetText(const std::string& value) {
    std::string v = value;
    if (characterLimit > 0 && v.size() > characterLimit) v.resize(characterLimit);
    if (v == text_) return;
    text_ = v;
    onValueChanged.Invoke(text_);
}

}  // namespace rg
