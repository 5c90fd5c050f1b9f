#pragma once
// The UI toolkit's elements. Every element sits on an object with a RectTransform that gives
// its rectangle in reference pixels of the 1080 x 1920 portrait screen, origin bottom-left.
// Elements are drawn in hierarchy order (parents before children, siblings in creation order)
// and the topmost one under the pointer receives it.
#include <string>

#include "platform/Facades.h"
#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"

namespace rg {

struct UiRect {
    float x = 0, y = 0, w = 0, h = 0;  // lower-left corner and size
    bool Contains(float px, float py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
    float CenterX() const { return x + w * 0.5f; }
    float CenterY() const { return y + h * 0.5f; }
    friend bool operator==(const UiRect&, const UiRect&) = default;
};

class RectTransform : public ComponentOf<RectTransform> {
public:
    static constexpr unsigned kDeclaredTraits = TraitUiRect;
    UiRect rect;
    bool behindScene = false;  // drawn before the 3D scene (a background), with its children
    // Presentation only (a pulse): the drawing scales the element and its children about its
    // centre (its left edge for left-aligned text) by this times its transform's scale.
    float visualScale = 1;
    // A panel that keeps the keyboard focus inside it while it is open (the topmost one does).
    bool modal = false;
};

enum class FillMethod { None, Horizontal, Radial };
// Drawn shapes stand in for sprites; icons are our own vector drawings.
// Frame: the outline of a rounded rectangle, its stroke a tenth of the shorter side.
enum class ImageShape { Rect, RoundedRect, Circle, Ring, Icon, Frame };

class Image : public ComponentOf<Image> {
public:
    Color color = Color::White();
    float fillAmount = 1;  // 0 empty .. 1 full
    FillMethod fillMethod = FillMethod::None;
    ImageShape shape = ImageShape::Rect;
    std::string icon;  // icon name when shape is Icon
    float cornerRadius = 24;
    bool raycastTarget = false;  // blocks touches beneath it
};

enum class TextAlign { TopLeft, TopCenter, MiddleLeft, MiddleCenter, MiddleRight, BottomCenter };

class Text : public ComponentOf<Text> {
public:
    static constexpr unsigned kDeclaredTraits = TraitUiLayout;
    std::string text;
    Color color = Color::White();
    float fontSize = 48;  // reference pixels
    bool bold = false;
    bool richText = false;       // renders <color>, <b>, <size>, <pos> markup
    float smallestRunShare = 0;  // rich text drawn smaller than the label is drawn at least this share of its size
    Color darkHalo{0, 0, 0, 0};  // a light edge around the label's near-black glyphs (alpha 0: none)
    TextAlign alignment = TextAlign::MiddleCenter;
    // A scrollable label takes drags and the mouse wheel to move its lines up and down.
    bool scrollable = false;
    float scrollOffset = 0;   // reference pixels the lines are moved up
    float contentHeight = 0;  // reference pixels of every line, as last laid out by the renderer
};

class Button : public ComponentOf<Button> {
public:
    Event<> onClick;
    bool interactable = true;
    bool pressed = false;  // held down right now (drawn darker)
    bool primary = false;  // takes the keyboard focus when its screen opens

    Button() = default;
    Button(const Button& other)
        : ComponentOf<Button>(other), interactable(other.interactable), primary(other.primary) {}
};

class InputField : public ComponentOf<InputField> {
public:
    static constexpr unsigned kDeclaredTraits = TraitUiLayout;
    Event<const std::string&> onValueChanged;
    GameObject* placeholder = nullptr;  // shown while the text is empty
    GameObject* textObject = nullptr;   // holds the Text that shows what was typed
    Button* submit = nullptr;           // pressed by Return in the field, when it can be pressed
    bool focused = false;
    size_t characterLimit = 0;  // in characters (UTF-8 code points); 0: no limit

    const std::string& text() const { return text_; }
    // Sets the text and fires the change notification when it differs.
    void SetText(const std::string& value);

    InputField() = default;
    InputField(const InputField& other)
        : ComponentOf<InputField>(other), characterLimit(other.characterLimit), text_(other.text_) {}

private:
    std::string text_;
};

class PointerArea : public ComponentOf<PointerArea> {
public:
    Event<> onPointerDown;
    Event<> onPointerUp;

    PointerArea() = default;
    PointerArea(const PointerArea& other) : ComponentOf<PointerArea>(other) {}
};

// Keeps its rectangle over its parent, a 3D object, as the front camera shows it: centred on the
// parent's position and `size` times the parent's shown diameter (its world scale) across. The
// UI layout step places it; it is hidden (scale 0) while no camera shows the parent.
class WorldAnchor : public ComponentOf<WorldAnchor> {
public:
    static constexpr unsigned kDeclaredTraits = TraitUiLayout;
    float size = 1;
};

// Takes the keyboard focus like a button (the board, for its cell cursor). While it holds the
// focus the arrows and the press key go to onKey instead of moving the focus; Tab still leaves it.
// A disabled target is passed over.
class KeyTarget : public ComponentOf<KeyTarget> {
public:
    Event<NavKey> onKey;
    bool primary = false;  // takes the keyboard focus when it appears

    KeyTarget() = default;
    KeyTarget(const KeyTarget& other) : ComponentOf<KeyTarget>(other), primary(other.primary) {}
};

}  // namespace rg
