// A scrollable label: its lines move with a drag or the wheel, within its content, and the
// lines moved out of the box are not drawn.
#include <gtest/gtest.h>

#include "FreshContext.h"
#include "platform/Facades.h"
#include "platform/core/Engine.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UiComponents.h"
#include "platform/ui/UiDrawList.h"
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

// A list of 50 rows of 20 px in a 300 px box, laid out by a frame.
struct ListRig {
    FreshContext fresh;
    FixedGlyphs glyphs;
    rg::Engine engine{fresh.context, rg::MakeBulletPhysics(), &glyphs};
    rg::Text* text = nullptr;
    ListRig() {
        rg::GameObject& o = engine.GetScene().CreateObject("list");
        o.AddComponent<rg::RectTransform>().rect = {100, 100, 500, 300};
        text = &o.AddComponent<rg::Text>();
        text->scrollable = true;
        text->alignment = rg::TextAlign::TopLeft;
        for (int line = 0; line < 50; ++line) text->text += "row\n";
        text->text.pop_back();
        engine.GetScene().AwakeAll();
        engine.Frame(1.0f / 60);
    }
};

TEST(TextScroll, ATouchDragFlingsTheListOnUntilItSlowsDownOrIsPressed) {
    ListRig rig;
    rg::Text& text = *rig.text;
    rg::Input::PointerDown(300, 200);
    rig.engine.Frame(1.0f / 60);
    for (float y = 220; y <= 280; y += 20) {  // 20 px a frame upwards: 1200 px a second
        rg::Input::PointerMove(300, y);
        rig.engine.Frame(1.0f / 60);
    }
    EXPECT_FLOAT_EQ(text.scrollOffset, 80);
    rg::Input::PointerUp();
    rig.engine.Frame(1.0f / 60);
    float last = text.scrollOffset, lastStep = 1e9f;
    int moving = 0;
    for (int frame = 0; frame < 120; ++frame) {
        rig.engine.Frame(1.0f / 60);
        const float step = text.scrollOffset - last;
        if (step > 0) {
            ++moving;
            EXPECT_LT(step, lastStep) << "the fling slows down, frame " << frame;
            lastStep = step;
        }
        last = text.scrollOffset;
    }
    EXPECT_GT(moving, 10) << "the list kept moving after the finger left";
    EXPECT_GT(text.scrollOffset, 300);
    EXPECT_LT(text.scrollOffset, 700) << "and stopped on its own before the end";
    const float rest = text.scrollOffset;
    rig.engine.Frame(1.0f / 60);
    EXPECT_FLOAT_EQ(text.scrollOffset, rest) << "it has come to rest";

    // A new fling is caught by the next press.
    rg::Input::PointerDown(300, 200);
    rig.engine.Frame(1.0f / 60);
    rg::Input::PointerMove(300, 260);
    rig.engine.Frame(1.0f / 60);
    rg::Input::PointerUp();
    rig.engine.Frame(1.0f / 60);
    rg::Input::PointerDown(300, 200);
    rig.engine.Frame(1.0f / 60);
    const float caught = text.scrollOffset;
    rig.engine.Frame(1.0f / 60);
    rig.engine.Frame(1.0f / 60);
    EXPECT_FLOAT_EQ(text.scrollOffset, caught);
    rg::Input::PointerUp();
}

// The list shows that it scrolls: a bar right of it whose thumb is as long as the share in view
// and moves down as the list does; none when every line is in view.
TEST(TextScroll, AScrollBarShowsTheShareInViewAndWhereItIs) {
    ListRig rig;
    rg::Text& text = *rig.text;
    rg::UiDrawListBuilder builder;
    rg::UiDrawList list;
    rg::UiDrawInput input;  // the reference size: picture pixels are reference pixels
    auto barQuads = [&] {
        builder.Build(rig.engine.GetScene(), input, rig.glyphs, list);
        std::vector<rg::UiQuad> bar;
        for (const rg::UiQuad& q : list.front.quads)
            if (q.rect.x >= 600) bar.push_back(q);
        return bar;
    };
    std::vector<rg::UiQuad> bar = barQuads();
    ASSERT_EQ(bar.size(), 2u);
    const rg::UiQuad &track = bar[0], &thumb = bar[1];
    EXPECT_FLOAT_EQ(track.rect.y, 100);
    EXPECT_FLOAT_EQ(track.rect.h, 300);
    EXPECT_NEAR(thumb.rect.h, 90, 0.5f) << "300 of 1000 in view";
    EXPECT_NEAR(thumb.rect.y + thumb.rect.h, 400, 0.5f) << "at the top";
    EXPECT_GT(thumb.color.a, track.color.a);

    text.scrollOffset = 700;  // the end
    bar = barQuads();
    ASSERT_EQ(bar.size(), 2u);
    EXPECT_NEAR(bar[1].rect.y, 100, 0.5f) << "at the bottom";

    text.text = "row\nrow";
    text.scrollOffset = 0;
    rig.engine.Frame(1.0f / 60);
    EXPECT_TRUE(barQuads().empty());
}

// Rich text's smaller runs (the Top 100's dates) are drawn no smaller than the label's floor.
TEST(TextScroll, SmallRunsKeepTheLabelsSmallestSize) {
    std::vector<rg::RichRun> runs(2);
    runs[0].text = "1. Ann";
    runs[0].size = 36;
    runs[1].text = "12/03/24";
    runs[1].size = 21;
    rg::TextBox box;
    box.width = 900;
    box.height = 100;
    FixedGlyphs glyphs;
    auto dateSize = [&] {
        const rg::LaidOutText laid = rg::LayoutText(runs, box, glyphs);
        return laid.glyphs.back().pixelSize;
    };
    EXPECT_EQ(dateSize(), 21);
    box.smallestSize = 36 * 0.72f;
    EXPECT_EQ(dateSize(), 26);
    EXPECT_GE(dateSize(), 0.7 * 36);
}

}  // namespace
