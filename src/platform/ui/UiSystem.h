#pragma once
// Turns the frame's pointer edges into UI events: pointer-down and pointer-up on areas,
// clicks on buttons (released over the button that took the press), focus and typing for
// input fields; and the navigation keys into moves of the keyboard focus and presses of the
// focused control (UiFocus). Runs in the input step of the frame.
#include <vector>

#include "platform/ui/UiComponents.h"
#include "platform/ui/UiFocus.h"

namespace rg {

class Scene;

class UiSystem {
public:
    void ProcessInput(Scene& scene);
    // Elements in drawing order (parents before children); inactive ones are left out.
    static std::vector<GameObject*> DrawOrder(const Scene& scene);
    // The topmost element under the point that takes touches, or null.
    static GameObject* HitTest(const Scene& scene, float x, float y);
    static bool IsVisible(const GameObject& o);  // active and not hidden by scale 0
    void Reset() {
        pressed_ = 0;
        focused_ = 0;
        keyFocus_.Reset();
    }
    // After the frame's steps: the keyboard focus follows the screens that opened or closed.
    // A field the shown focus lands on takes typing.
    void RefreshFocus(const Scene& scene);
    const UiFocus& KeyFocus() const { return keyFocus_; }
    // Moves a scrollable label's lines by `dy` reference pixels, within its content.
    static void Scroll(Text& text, float dy);

private:
    void DragScroll(Scene& scene);
    void HandleKey(Scene& scene, NavKey key);
    void BeginTyping(GameObject& o);  // when `o` is an input field
    void TypeIntoKeyFocus(const Scene& scene);
    void StopTypingUnderAPanel(const Scene& scene);
    static void Submit(const InputField& field);
    bool ScrollWithKey(Scene& scene, float direction);
    static constexpr float kKeyScrollStep = 160;  // reference pixels an arrow scrolls a list
    UiFocus keyFocus_;
    uint64_t pressed_ = 0;  // id of the object that took the pointer-down
    uint64_t focused_ = 0;  // id of the focused input field
    float lastPointerY_ = 0;
};

}  // namespace rg
