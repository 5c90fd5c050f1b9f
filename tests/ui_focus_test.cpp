// The keyboard focus on a small scene of its own: nothing under an open panel takes it, a panel's
// primary button takes it when the panel opens and gives it back when it closes, a hidden or
// disabled control loses it, and Up and Down scroll an open list before they move the focus.
#include <gtest/gtest.h>

#include "FreshContext.h"
#include "platform/Facades.h"
#include "platform/core/Engine.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UiComponents.h"
#include "platform/ui/UiFocus.h"

namespace {

// Lines are 20 px high and glyphs 10 px wide whatever the face or size, so the scroll offsets
// expected below follow from plain arithmetic and not from a real font.
class FixedGlyphs : public rg::GlyphSource {
public:
    rg::FontMetrics Metrics(bool, int) override { return {15, 5, 20}; }
    float Advance(bool, int, char32_t) override { return 10; }
};

class UiFocusScene : public ::testing::Test {
protected:
    void SetUp() override { engine = std::make_unique<rg::Engine>(fresh.context, rg::MakeBulletPhysics(), &glyphs); }
    // The engine has to go before the members it uses. The button listeners write into clicked,
    // which is declared after engine and would otherwise be destroyed before it.
    void TearDown() override { engine.reset(); }
    // The rectangle is x, y, width and height, with y growing upwards: a control at y 1500 is
    // above one at y 1300, and Up moves towards the larger y.
    rg::GameObject& Make(const std::string& name, rg::UiRect r, rg::GameObject* parent = nullptr) {
        rg::GameObject& o = engine->GetScene().CreateObject(name, parent);
        o.AddComponent<rg::RectTransform>().rect = r;
        return o;
    }
    rg::Button& ButtonAt(const std::string& name, rg::UiRect r, rg::GameObject* parent = nullptr) {
        rg::Button& b = Make(name, r, parent).AddComponent<rg::Button>();
        b.onClick.AddListener([this, name] { clicked += name + " "; });
        return b;
    }
    // The key is only handed to the input here. The focus moves, or the button is pressed, in the
    // frame that follows.
    void Frame(rg::NavKey key) {
        rg::Input::PressKey(key);
        engine->Frame(1.0f / 60);
    }
    std::string Focused() {
        const rg::GameObject* o = engine->KeyFocus().Focused(engine->GetScene());
        return o ? o->name : "(none)";
    }

    FreshContext fresh;
    FixedGlyphs glyphs;
    std::unique_ptr<rg::Engine> engine;
    std::string clicked;
};

TEST_F(UiFocusScene, APanelTakesTheFocusWithItsPrimaryAndGivesItBack) {
    ButtonAt("left", {100, 1500, 300, 100});
    ButtonAt("right", {600, 1500, 300, 100}).primary = true;
    rg::GameObject& panel = Make("panel", {0, 0, 1080, 1920});
    rg::Image& veil = panel.AddComponent<rg::Image>();
    veil.raycastTarget = true;  // covers everything under it
    ButtonAt("ok", {400, 800, 300, 100}, &panel).primary = true;
    ButtonAt("cancel", {400, 600, 300, 100}, &panel);
    panel.SetActive(false);
    engine->GetScene().AwakeAll();

    engine->Frame(1.0f / 60);
    EXPECT_EQ(Focused(), "right") << "the screen's primary button";
    EXPECT_FALSE(engine->KeyFocus().Shown());
    Frame(rg::NavKey::Left);
    EXPECT_EQ(Focused(), "left");
    EXPECT_TRUE(engine->KeyFocus().Shown()) << "a key shows the focus";

    panel.SetActive(true);
    engine->Frame(1.0f / 60);
    // Only "ok" and "cancel" are left. The veil is a raycast target over the whole picture, so
    // "left" and "right" drop out although they are still active.
    EXPECT_EQ(rg::UiFocus::Candidates(engine->GetScene()).size(), 2u) << "nothing under the veil";
    EXPECT_EQ(Focused(), "ok");
    Frame(rg::NavKey::Down);
    EXPECT_EQ(Focused(), "cancel");
    Frame(rg::NavKey::Up);
    // The first Up goes from "cancel" back to "ok". The second would reach the buttons at y 1500
    // if the veil did not keep them out.
    Frame(rg::NavKey::Up);
    EXPECT_EQ(Focused(), "ok") << "the buttons under the veil cannot be reached";
    Frame(rg::NavKey::Press);
    EXPECT_EQ(clicked, "ok ");

    panel.SetActive(false);
    engine->Frame(1.0f / 60);
    // The focus does not return to "left", which had it just before the panel opened, but to the
    // button marked primary.
    EXPECT_EQ(Focused(), "right") << "back to the screen's primary button";

    rg::Input::PointerDown(10, 10);
    engine->Frame(1.0f / 60);
    EXPECT_FALSE(engine->KeyFocus().Shown()) << "a press hides it";
}

TEST_F(UiFocusScene, HiddenOrDisabledControlsLoseTheFocusAndArePassedOver) {
    rg::Button& a = ButtonAt("a", {100, 1500, 300, 100});
    rg::Button& b = ButtonAt("b", {100, 1300, 300, 100});
    rg::GameObject& area = Make("area", {100, 1000, 300, 100});
    rg::KeyTarget& target = area.AddComponent<rg::KeyTarget>();
    std::string keys;
    target.onKey.AddListener([&keys](rg::NavKey k) { keys += rg::NavKeyName(k) + std::string(" "); });
    engine->GetScene().AwakeAll();
    engine->Frame(1.0f / 60);
    EXPECT_EQ(Focused(), "a");
    Frame(rg::NavKey::Next);
    Frame(rg::NavKey::Next);
    EXPECT_EQ(Focused(), "area");
    // Up would move the focus from an ordinary button to "b". The key target takes the key through
    // onKey instead, while Next still moves the focus on, as it did to get here.
    Frame(rg::NavKey::Up);
    Frame(rg::NavKey::Press);
    EXPECT_EQ(keys, "Up Press ") << "a key target keeps the arrows and the press";
    EXPECT_EQ(Focused(), "area");
    EXPECT_TRUE(clicked.empty());

    // Both change before the next frame, so that frame finds "a" as the only control that can take
    // the focus.
    target.enabled = false;
    b.interactable = false;
    engine->Frame(1.0f / 60);
    EXPECT_EQ(Focused(), "a") << "the focus left the disabled target for the first control left";
    Frame(rg::NavKey::Next);
    EXPECT_EQ(Focused(), "a") << "the one control left: Tab comes round to it";
    // The object stays active and its button stays interactable, so the zero scale alone has to
    // take it out of the focus.
    a.gameObject().transform.localScale = glm::vec3(0);  // hidden by scale
    engine->Frame(1.0f / 60);
    EXPECT_EQ(Focused(), "(none)");
    Frame(rg::NavKey::Press);
    EXPECT_TRUE(clicked.empty()) << "nothing to press";
}

TEST_F(UiFocusScene, UpAndDownScrollAnOpenListThenMoveTheFocus) {
    rg::GameObject& list = Make("list", {100, 600, 800, 300});
    rg::Text& text = list.AddComponent<rg::Text>();
    text.scrollable = true;
    text.alignment = rg::TextAlign::TopLeft;
    for (int line = 0; line < 30; ++line) text.text += "row\n";  // 30 lines of 20 px: 600 px
    // Without the last line break the text has 30 lines; with it there would be an empty 31st, and
    // the end of the scroll would move.
    text.text.pop_back();
    ButtonAt("above", {100, 1200, 300, 100});
    ButtonAt("below", {100, 300, 300, 100}).primary = true;
    engine->GetScene().AwakeAll();
    engine->Frame(1.0f / 60);
    ASSERT_EQ(Focused(), "below");

    Frame(rg::NavKey::Down);
    // One press scrolls 160 px, eight lines. A second would reach 320, but 600 px of text in a
    // rectangle of 300 leaves only 300 to scroll.
    EXPECT_FLOAT_EQ(text.scrollOffset, 160);
    Frame(rg::NavKey::Down);
    EXPECT_FLOAT_EQ(text.scrollOffset, 300) << "held at the end of the content";
    EXPECT_EQ(Focused(), "below");
    // The two presses go from 300 to 140 and then to 0, where the offset is held instead of going
    // to -20.
    Frame(rg::NavKey::Up);
    Frame(rg::NavKey::Up);
    EXPECT_FLOAT_EQ(text.scrollOffset, 0);
    EXPECT_EQ(Focused(), "below") << "the list took both";
    Frame(rg::NavKey::Up);
    EXPECT_EQ(Focused(), "above") << "at the top of the list Up moves the focus";
}

}  // namespace
