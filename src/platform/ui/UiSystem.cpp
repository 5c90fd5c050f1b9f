#include "platform/ui/UiSystem.h"

#include <algorithm>

#include "platform/Facades.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/input/FrameInput.h"

namespace rg {
namespace {

GameObject* FindById(const Scene& scene, uint64_t id) {
    if (id == 0) return nullptr;
    for (const auto& o : scene.Objects())
        if (o->Id() == id) return o.get();
    return nullptr;
}

// An image that is no raycast target, or a label that cannot scroll, does not by itself stop a
// touch from reaching what lies below.
bool TakesTouches(const GameObject& o) {
    if (o.GetComponent<Button>() || o.GetComponent<PointerArea>() || o.GetComponent<InputField>()) return true;
    if (const Text* text = o.GetComponent<Text>(); text && text->scrollable) return true;
    const Image* image = o.GetComponent<Image>();
    return image && image->raycastTarget;
}

// Whether the object and each of its ancestors are active, not being destroyed and not scaled to 0.
bool Shown(const GameObject& o) {
    if (!o.ActiveInHierarchy()) return false;  // cached: most elements not shown are inactive
    for (const GameObject* p = &o; p; p = p->transform.Parent())
        if (p->IsBeingDestroyed() || p->transform.localScale.x == 0.0f) return false;
    return true;
}

void EraseLastCodePoint(std::string& s) {
    while (!s.empty()) {
        // For the bytes 61 C3 A9 the loop drops A9 as a continuation byte, then C3 as the lead
        // byte, and stops with 61 left.
        const unsigned char c = static_cast<unsigned char>(s.back());
        s.pop_back();
        if ((c & 0xC0) != 0x80) break;  // stop after the lead byte of a UTF-8 sequence
    }
}

}  // namespace

bool UiSystem::IsVisible(const GameObject& o) {
    if (!o.ActiveInHierarchy() || o.IsBeingDestroyed()) return false;
    for (const GameObject* p = &o; p; p = p->transform.Parent())
        if (p->transform.localScale.x == 0.0f) return false;
    return true;
}

std::vector<GameObject*> UiSystem::DrawOrder(const Scene& scene) {
    std::vector<GameObject*> out;
    for (GameObject* o : scene.UiRectsInTreeOrder())
        if (Shown(*o)) out.push_back(o);
    return out;
}

GameObject* UiSystem::HitTest(const Scene& scene, float x, float y) {
    const std::vector<GameObject*> order = DrawOrder(scene);
    // Backwards, so the element drawn last, which is on top, wins.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        GameObject* o = *it;
        if (!TakesTouches(*o)) continue;
        if (o->GetComponent<RectTransform>()->rect.Contains(x, y)) return o;
    }
    return nullptr;
}

void UiSystem::Scroll(Text& text, float dy) {
    const auto* rt = text.gameObject().GetComponent<RectTransform>();
    // Without a rectangle, or with content that fits, there is no room and the offset becomes 0.
    const float room = rt ? std::max(0.0f, text.contentHeight - rt->rect.h) : 0.0f;
    text.scrollOffset = std::clamp(text.scrollOffset + dy, 0.0f, room);
}

void UiSystem::DragScroll(Scene& scene, const FrameInput& in, float dt) {
    if (in.wentDown || in.wheel != 0) momentum_.Stop();
    if (in.wheel != 0)
        if (GameObject* hit = HitTest(scene, in.pointer.x, in.pointer.y))
            if (Text* text = hit->GetComponent<Text>(); text && text->scrollable) Scroll(*text, -in.wheel * 80.0f);
    if (in.held && !in.wentDown)
        if (GameObject* pressed = FindById(scene, pressed_))
            if (Text* text = pressed->GetComponent<Text>(); text && text->scrollable) {
                const float dy = in.pointer.y - lastPointerY_;  // dragging up moves the lines up
                Scroll(*text, dy);
                momentum_.Dragged(pressed->Id(), dy, dt);
            }
    if (in.wentUp) momentum_.Released();
    else if (!in.held) momentum_.Step(scene, dt);
    lastPointerY_ = in.pointer.y;
}

// Up and Down scroll the open screen's list while it has lines further that way; at its end they
// move the focus. Key targets (the board) keep the arrows.
bool UiSystem::ScrollWithKey(Scene& scene, float direction) {
    GameObject* focused = keyFocus_.Focused(scene);
    if (focused && focused->GetComponent<KeyTarget>()) return false;
    bool scrolled = false;
    // Each scrollable label gets the step, and the clamp in Scroll leaves one at its end
    // unchanged. False therefore means that none could move, and HandleKey lets the key move the
    // focus.
    for (GameObject* o : UiFocus::ScrollableLabels(scene)) {
        Text& text = *o->GetComponent<Text>();
        const float before = text.scrollOffset;
        Scroll(text, direction * kKeyScrollStep);
        scrolled = scrolled || text.scrollOffset != before;
    }
    return scrolled;
}

void UiSystem::BeginTyping(GameObject& o) {
    if (auto* field = o.GetComponent<InputField>()) {
        field->focused = true;
        focused_ = o.Id();
    }
}

// A field that holds the shown keyboard focus takes typing: what is typed goes in at once.
void UiSystem::TypeIntoKeyFocus(const Scene& scene) {
    if (!keyFocus_.Shown()) return;
    GameObject* o = keyFocus_.Focused(scene);
    if (!o || o->Id() == focused_ || !o->GetComponent<InputField>() || !IsVisible(*o)) return;
    if (GameObject* before = FindById(scene, focused_))
        if (auto* field = before->GetComponent<InputField>()) field->focused = false;
    BeginTyping(*o);
}

// Return in a field presses its submit button, when that can be pressed now.
void UiSystem::Submit(const InputField& field) {
    Button* submit = field.submit;
    if (submit && submit->interactable && IsVisible(submit->gameObject())) submit->onClick.Invoke();
}

// While an input field takes typing, only Tab (on to the next control) and Return (its submit)
// act: a field that holds the keyboard focus keeps typing, one clicked into stops at Return.
void UiSystem::HandleKey(Scene& scene, NavKey key) {
    GameObject* typing = FindById(scene, focused_);
    if (auto* field = typing && IsVisible(*typing) ? typing->GetComponent<InputField>() : nullptr) {
        if (key != NavKey::Next && key != NavKey::Previous && key != NavKey::Press) return;
        field->focused = false;
        focused_ = 0;
        if (key == NavKey::Press) {
            Submit(*field);
            return;
        }
    }
    if ((key == NavKey::Up || key == NavKey::Down) && ScrollWithKey(scene, key == NavKey::Up ? -1.0f : 1.0f)) return;
    GameObject* pressed = keyFocus_.Handle(scene, key);
    if (!pressed) return;
    if (auto* button = pressed->GetComponent<Button>(); button && button->interactable) button->onClick.Invoke();
    BeginTyping(*pressed);
}

void UiSystem::ProcessInput(Scene& scene, const FrameInput& in, float unscaledSeconds) {
    if (GameObject* clicked = FindById(scene, in.clickObject))
        if (auto* button = clicked->GetComponent<Button>()) button->onClick.Invoke();
    DragScroll(scene, in, unscaledSeconds);
    GameObject* focused = FindById(scene, focused_);
    if (focused && !IsVisible(*focused)) focused = nullptr;
    if (InputField* field = focused ? focused->GetComponent<InputField>() : nullptr) {
        std::string text = field->text();
        for (int i = 0; i < in.backspaces; ++i) EraseLastCodePoint(text);
        for (const std::string& typed : in.typed) text += typed;
        field->SetText(text);
    }

    if (in.wentDown) {
        GameObject* hit = HitTest(scene, in.pointer.x, in.pointer.y);
        pressed_ = hit ? hit->Id() : 0;
        if (focused && hit != focused) {
            if (auto* f = focused->GetComponent<InputField>()) f->focused = false;
            focused_ = 0;
        }
        if (hit) {
            if (auto* area = hit->GetComponent<PointerArea>()) area->onPointerDown.Invoke();
            if (auto* button = hit->GetComponent<Button>()) button->pressed = button->interactable;
        }
    }
    if (in.wentUp) {
        GameObject* pressed = FindById(scene, pressed_);
        pressed_ = 0;
        if (pressed) {
            if (auto* button = pressed->GetComponent<Button>()) button->pressed = false;
            // Pointer-up goes to the area that took the press, wherever the pointer is now.
            if (auto* area = pressed->GetComponent<PointerArea>()) area->onPointerUp.Invoke();
            const bool over = pressed->GetComponent<RectTransform>()->rect.Contains(in.pointer.x, in.pointer.y);
            if (over && IsVisible(*pressed)) {
                if (auto* button = pressed->GetComponent<Button>(); button && button->interactable)
                    button->onClick.Invoke();
                BeginTyping(*pressed);
            }
        }
    }

    if (in.wentDown) keyFocus_.SetShown(false);
    if (!in.keys.empty()) keyFocus_.SetShown(true);
    for (NavKey key : in.keys) {
        HandleKey(scene, key);
        TypeIntoKeyFocus(scene);
    }
}

void UiSystem::RefreshFocus(const Scene& scene) {
    keyFocus_.Refresh(scene);
    StopTypingUnderAPanel(scene);
    TypeIntoKeyFocus(scene);
}

// A field that an open panel now covers (a question asked over it) stops taking typing, so the
// keys go to the panel: Return there is the panel's, not the field's submit.
void UiSystem::StopTypingUnderAPanel(const Scene& scene) {
    GameObject* typing = FindById(scene, focused_);
    if (!typing) return;
    const std::vector<GameObject*> candidates = UiFocus::Candidates(scene);
    if (std::find(candidates.begin(), candidates.end(), typing) != candidates.end()) return;
    if (auto* field = typing->GetComponent<InputField>()) field->focused = false;
    focused_ = 0;
}

}  // namespace rg
