#include "platform/ui/UiComponents.h"

#include "platform/core/GameObject.h"

namespace rg {

namespace {

// Keeps at most `limit` characters (UTF-8 code points), never splitting one.
void TruncateCodePoints(std::string& s, size_t limit) {
    size_t count = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;  // continuation byte
        if (count++ == limit) {
            s.resize(i);
            return;
        }
    }
}

}  // namespace

void InputField::SetText(const std::string& value) {
    std::string v = value;
    if (characterLimit > 0) TruncateCodePoints(v, characterLimit);
    if (v == text_) return;
    text_ = v;
    onValueChanged.Invoke(text_);
}

}  // namespace rg
