/*
 * Builds the UI elements of the scene in layers: Rect creates an object with its rectangle, and
 * the other makers add an image, a text or a button on top of it. The canvas must be set before an
 * element without a parent is made, and the index before anything is named.
 */
#include "scene/SceneContext.h"

#include "platform/core/Scene.h"
#include "scene/SceneIndex.h"
#include "screen/EventFeed.h"

rg::GameObject& SceneContext::Rect(const std::string& name, rg::GameObject* parent, rg::UiRect r) {
    rg::GameObject& o = scene.CreateObject(name, parent ? parent : canvas);
    o.AddComponent<rg::RectTransform>().rect = r;
    return o;
}

// Unlike Picture, a panel is explicitly made a raycast target.
rg::GameObject& SceneContext::Panel(const std::string& name, rg::GameObject* parent, rg::UiRect r, rg::Color c) {
    rg::GameObject& o = Rect(name, parent, r);
    rg::Image& image = o.AddComponent<rg::Image>();
    image.color = c;
    image.shape = rg::ImageShape::RoundedRect;
    image.raycastTarget = true;
    return o;
}

rg::Text& SceneContext::Label(const std::string& name, rg::GameObject* parent, rg::UiRect r, float size,
                              rg::TextAlign align) {
    rg::GameObject& o = Rect(name, parent, r);
    rg::Text& t = o.AddComponent<rg::Text>();
    t.fontSize = size;
    t.alignment = align;
    return t;
}

rg::Image& SceneContext::Picture(const std::string& name, rg::GameObject* parent, rg::UiRect r, rg::Color c) {
    rg::GameObject& o = Rect(name, parent, r);
    rg::Image& image = o.AddComponent<rg::Image>();
    image.color = c;
    return image;
}

// The caption is a child yet gets the same r, as rectangles are not relative to the parent. For
// the name "Play" the child is "PlayText", but only the button's object enters the index, as
// "Play"; the caption is reachable through the out parameter, which may be null.
rg::Button& SceneContext::MakeButton(const std::string& name, rg::GameObject* parent, rg::UiRect r, rg::Color c,
                                     rg::Text** caption, float textSize) {
    rg::GameObject& o = Rect(name, parent, r);
    rg::Image& image = o.AddComponent<rg::Image>();
    image.color = c;
    image.shape = rg::ImageShape::RoundedRect;
    rg::Button& b = o.AddComponent<rg::Button>();
    // Added before the button is returned, so a caller's own listener can only come after it.
    AnswerPresses(b);
    rg::Text& t = Label(name + "Text", &o, r, textSize);
    t.bold = true;
    if (caption) *caption = &t;
    Name(name, &o);
    return b;
}

void SceneContext::AnswerPresses(rg::Button& b) {
    b.onClick.AddListener([] { EventFeed::Send(GameEvent::Kind::ButtonPressed); });
}

// The pointer's type picks the list. Entries are appended without a check, so a repeated name is
// kept twice.
void SceneContext::Name(const std::string& field, rg::GameObject* o) { index->objects.push_back({field, o}); }
void SceneContext::Name(const std::string& field, rg::Text* t) { index->labels.push_back({field, t}); }
void SceneContext::Name(const std::string& field, rg::Image* i) { index->images.push_back({field, i}); }
void SceneContext::Name(const std::string& field, rg::InputField* f) { index->inputs.push_back({field, f}); }
