// A scrollable label: its lines move with a drag or the wheel, within its content, and the
// lines moved out of the box are not drawn.
#include <gtest/gtest.h>

#include "FreshContext.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UiComponents.h"
#include "platform/ui/UiSystem.h"

namespace {

// Every glyph 10 px wide; lines 20 px apart.
class FixedGlyphs : public rg::GlyphSource {
public:
    rg::FontMetrics Metrics(bool, int) override { return {15, 5, 20}; }
    float Advance(bool, int, char32_t) override { return 10; }
};

TEST(TextScroll, LinesScrolledAboveTheBoxAreCut) {
    std::vector<rg::RichRun> runs(1);
    runs[0].text = "a\nb\nc\nd\ne";
    runs[0].size = 20;
    rg::TextBox box;
    box.width = 100;
    box.height = 40;  // two lines
    box.alignment = rg::TextAlign::TopLeft;
    FixedGlyphs glyphs;
    const rg::LaidOutText still = rg::LayoutText(runs, box, glyphs);
    EXPECT_EQ(still.contentHeight, 100);
    ASSERT_FALSE(still.glyphs.empty());
    EXPECT_EQ(still.glyphs.front().codePoint, U'a');
    box.scroll = 40;
    const rg::LaidOutText moved = rg::LayoutText(runs, box, glyphs);
    ASSERT_FALSE(moved.glyphs.empty());
    EXPECT_EQ(moved.glyphs.front().codePoint, U'c') << "a and b left the top";
    EXPECT_EQ(moved.glyphs.size(), 2u);
}

TEST(TextScroll, DragAndWheelMoveTheLinesWithinTheContentTheLayoutMeasured) {
    FreshContext fresh;
    FixedGlyphs glyphs;
    rg::Engine engine(fresh.context, rg::MakeBulletPhysics(), &glyphs);
    rg::GameObject& o = engine.GetScene().CreateObject("list");
    o.AddComponent<rg::RectTransform>().rect = {100, 100, 500, 300};
    rg::Text& text = o.AddComponent<rg::Text>();
    text.scrollable = true;
    text.alignment = rg::TextAlign::TopLeft;
    for (int line = 0; line < 50; ++line) text.text += "row\n";  // 50 lines of 20 px
    text.text.pop_back();
    engine.GetScene().AwakeAll();
    engine.Frame(1.0f / 60);
    EXPECT_FLOAT_EQ(text.contentHeight, 1000) << "measured by the layout step, with nothing drawn";

    rg::Input::PointerDown(300, 200);
    engine.Frame(1.0f / 60);
    rg::Input::PointerMove(300, 350);  // drag up by 150
    engine.Frame(1.0f / 60);
    EXPECT_FLOAT_EQ(text.scrollOffset, 150);
    rg::Input::PointerMove(300, 1900);  // far beyond the end of the content
    engine.Frame(1.0f / 60);
    EXPECT_FLOAT_EQ(text.scrollOffset, 700) << "1000 of content in a box of 300";
    rg::Input::PointerUp();
    engine.Frame(1.0f / 60);

    rg::Input::PointerMove(300, 200);
    rg::Input::Wheel(2);  // away from the user: back towards the top
    engine.Frame(1.0f / 60);
    EXPECT_FLOAT_EQ(text.scrollOffset, 540);

    text.text =
        "one\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine\nten\neleven\ntwelve\nthirteen\nfourteen\nfifteen\nsixtee"
        "n\nseventeen\neighteen\nnineteen\ntwenty";
    engine.Frame(1.0f / 60);
    EXPECT_FLOAT_EQ(text.contentHeight, 400);
    EXPECT_FLOAT_EQ(text.scrollOffset, 100) << "shorter content: the offset is held within it";
    rg::Input::Wheel(50);
    engine.Frame(1.0f / 60);
    EXPECT_FLOAT_EQ(text.scrollOffset, 0);
}

}  // namespace
