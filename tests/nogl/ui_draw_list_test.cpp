// What the UI draws, read from its draw list with no GL at all (this program links no GL): small
// scenes of UI elements against the shapes and glyphs they must give, in drawing order, in pixels
// of the picture; and building the list leaves the scene as it was.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Scene.h"
#include "platform/ui/UiComponents.h"
#include "platform/ui/UiDrawList.h"

namespace {

// Glyph metrics that make positions easy to work out: every character is half its pixel size
// wide, the ascent is 0.8 and the descent 0.2 of it, and a line is exactly the pixel size tall.
class FixedGlyphs : public rg::GlyphSource {
public:
    // At 20 pixels, the size of most labels here, this gives an ascent of 16, a descent of 4 and a
    // line of 20. The expected baselines below come from these numbers.
    rg::FontMetrics Metrics(bool, int pixelSize) override {
        const float s = static_cast<float>(pixelSize);
        return {0.8f * s, 0.2f * s, s};
    }
    // Character and weight are ignored, so the width of a text is its character count times one
    // advance: "AB" at 20 pixels is 2 x 10 = 20 wide.
    float Advance(bool, int pixelSize, char32_t) override { return width * static_cast<float>(pixelSize); }
    uint64_t Version() const override { return version; }

    float width = 0.5f;  // of the pixel size
    // To be raised together with a change of width, as the sign that earlier measurements no
    // longer hold.
    uint64_t version = 0;
};

// Holds one scene, one builder and one list for the whole test. Since the builder stays the same
// between calls of Build(), tests that build twice also check that nothing it kept from the first
// time shows up wrongly in the second.
class UiDrawListTest : public ::testing::Test {
protected:
    // Rectangles are given in reference pixels of the whole picture, also for a child: its
    // position is not relative to its parent. The y axis points up, so rect.y is the lower edge.
    rg::GameObject& Element(const char* name, rg::UiRect rect, rg::GameObject* parent = nullptr) {
        rg::GameObject& o = scene.CreateObject(name, parent);
        o.AddComponent<rg::RectTransform>().rect = rect;
        return o;
    }
    rg::Image& AddImage(const char* name, rg::UiRect rect, rg::Color color, rg::GameObject* parent = nullptr) {
        rg::Image& image = Element(name, rect, parent).AddComponent<rg::Image>();
        image.color = color;
        return image;
    }
    // The font size is in reference pixels too, so in a picture of half the size the glyphs come
    // out at 10 pixels.
    rg::Text& AddLabel(const char* name, rg::UiRect rect, const std::string& text, rg::TextAlign alignment,
                       rg::GameObject* parent = nullptr) {
        rg::Text& label = Element(name, rect, parent).AddComponent<rg::Text>();
        label.text = text;
        label.fontSize = 20;
        label.alignment = alignment;
        return label;
    }
    // Fills the same list again on each call. References to quads, runs or glyphs from an earlier
    // build should not be used after the next one; the tests fetch them anew.
    const rg::UiDrawList& Build() {
        builder.Build(scene, input, glyphs, list);
        return list;
    }
    // The glyphs of the layer's text run at `item`, as (x, baseline) pen positions.
    static std::vector<std::pair<float, float>> PensOf(const rg::UiDrawLayer& layer, size_t item) {
        std::vector<std::pair<float, float>> pens;
        const rg::UiTextRun& run = layer.TextAt(item);
        for (uint32_t i = 0; i < run.glyphCount; ++i)
            pens.emplace_back(layer.GlyphsOf(run)[i].x, layer.GlyphsOf(run)[i].baseline);
        return pens;
    }

    rg::Scene scene;
    FixedGlyphs glyphs;
    rg::UiDrawInput input;  // a 1080 x 1920 picture: picture pixels are reference pixels
    rg::UiDrawListBuilder builder;
    rg::UiDrawList list;
};

using Pens = std::vector<std::pair<float, float>>;

// The four sides are checked without stopping, so a failure shows the whole wrong rectangle. The
// expected one is taken by value to allow a braced list at the call.
void ExpectRect(const rg::UiRect& r, rg::UiRect expected) {
    EXPECT_FLOAT_EQ(r.x, expected.x);
    EXPECT_FLOAT_EQ(r.y, expected.y);
    EXPECT_FLOAT_EQ(r.w, expected.w);
    EXPECT_FLOAT_EQ(r.h, expected.h);
}

// --- Images -----------------------------------------------------------------------------------

struct ImageCase {
    // Also becomes the suffix of the test's name, so it must be unique in the table and made of
    // characters that GoogleTest accepts there.
    const char* name;
    rg::ImageShape shape;
    rg::FillMethod fill;
    // Has an effect on the expected shape only in the rows with a fill method; the others leave it
    // at 1.
    float amount;
    const char* icon;
    // The picture's size in pixels. Against the 1080 x 1920 reference, 540 x 960 halves positions,
    // sizes and radii.
    int pictureW, pictureH;
    rg::UiQuad expected;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ImageCase. Without it a failure would print the raw bytes of the row.
void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.name; }

// The defaults describe a plain filled shape: no outline, no cut, full, no icon. A row in the
// table then names only what differs from that.
rg::UiQuad Quad(rg::UiQuadShape shape, rg::UiRect rect, float radius, float outlineHalf = rg::kUiUnbounded,
                float cutX = rg::kUiUnbounded, float fill = 1, int icon = -1) {
    rg::UiQuad q;
    q.shape = shape;
    q.rect = rect;
    // Must stay equal to the colour the parameterized test gives its image, as the two are
    // compared.
    q.color = {0.2f, 0.4f, 0.6f, 0.8f};
    q.radius = radius;
    q.outlineHalf = outlineHalf;
    q.cutX = cutX;
    q.fill = fill;
    q.icon = icon;
    return q;
}

using S = rg::ImageShape;
using F = rg::FillMethod;
using Q = rg::UiQuadShape;
// A short name for "no limit", for the rows that have to pass an outline or a cut just to reach a
// later argument.
constexpr float kU = rg::kUiUnbounded;

// Every image of these is 200 x 100 reference pixels at (100, 300), corner radius 24.
const ImageCase kImageCases[] = {
    {"rect", S::Rect, F::None, 1, "", 1080, 1920, Quad(Q::Box, {100, 300, 200, 100}, 0)},
    {"rectAtHalfSize", S::Rect, F::None, 1, "", 540, 960, Quad(Q::Box, {50, 150, 100, 50}, 0)},
    {"rounded", S::RoundedRect, F::None, 1, "", 1080, 1920, Quad(Q::Box, {100, 300, 200, 100}, 24)},
    {"roundedAtHalfSize", S::RoundedRect, F::None, 1, "", 540, 960, Quad(Q::Box, {50, 150, 100, 50}, 12)},
    // Circles and rings are inscribed in the rectangle, centred.
    {"circle", S::Circle, F::None, 1, "", 1080, 1920, Quad(Q::Box, {150, 300, 100, 100}, 50)},
    {"ring", S::Ring, F::None, 1, "", 1080, 1920, Quad(Q::Box, {150, 300, 100, 100}, 50, 7)},
    {"frame", S::Frame, F::None, 1, "", 1080, 1920, Quad(Q::Box, {100, 300, 200, 100}, 24, 5)},
    // A horizontally filled rounded bar is shortened (keeping its round end); a rectangle is cut.
    {"roundedBarQuarter", S::RoundedRect, F::Horizontal, 0.25f, "", 1080, 1920, Quad(Q::Box, {100, 300, 50, 100}, 24)},
    {"roundedBarSliver", S::RoundedRect, F::Horizontal, 0.1f, "", 1080, 1920, Quad(Q::Box, {100, 300, 20, 100}, 10)},
    {"rectCutAtQuarter", S::Rect, F::Horizontal, 0.25f, "", 1080, 1920, Quad(Q::Box, {100, 300, 200, 100}, 0, kU, -50)},
    {"rectHorizontalFull", S::Rect, F::Horizontal, 1, "", 1080, 1920, Quad(Q::Box, {100, 300, 200, 100}, 0)},
    {"circleRadial", S::Circle, F::Radial, 0.3f, "", 1080, 1920,
     Quad(Q::RadialCircle, {150, 300, 100, 100}, 24, kU, kU, 0.3f)},
    {"rectRadial", S::Rect, F::Radial, 0.5f, "", 1080, 1920,
     Quad(Q::RadialRect, {100, 300, 200, 100}, 24, kU, kU, 0.5f)},
    {"radialFull", S::Circle, F::Radial, 1, "", 1080, 1920, Quad(Q::Box, {150, 300, 100, 100}, 50)},
    {"iconMute", S::Icon, F::None, 1, "mute", 1080, 1920, Quad(Q::Icon, {100, 300, 200, 100}, 24, kU, kU, 1, 1)},
    {"iconShield", S::Icon, F::None, 1, "symbol-shield", 1080, 1920,
     Quad(Q::Icon, {100, 300, 200, 100}, 24, kU, kU, 1, 11)},
};

class UiDrawListImages : public UiDrawListTest, public ::testing::WithParamInterface<ImageCase> {};

// The circle's side is the shorter one, 100, centred at x = 100 + (200 - 100) / 2 = 150. A rounded
// bar filled to 0.1 is 200 x 0.1 = 20 wide, so its radius drops from 24 to half of that, 10; at
// 0.25 it is 50 wide and 24 still fits. The rectangle keeps its size and is cut at x = 150, which
// is -50 measured from its centre at 200.
TEST_P(UiDrawListImages, AnImageGivesOneShapeInItsRectangle) {
    const ImageCase& c = GetParam();
    rg::Image& image = AddImage("image", {100, 300, 200, 100}, {0.2f, 0.4f, 0.6f, 0.8f});
    image.shape = c.shape;
    image.fillMethod = c.fill;
    image.fillAmount = c.amount;
    image.icon = c.icon;
    input.pictureW = c.pictureW;
    input.pictureH = c.pictureH;
    const rg::UiDrawLayer& front = Build().front;
    // Both checks must stop the test: QuadAt(0) makes sense only if the first item exists and is a
    // quad.
    ASSERT_EQ(front.items.size(), 1u);
    ASSERT_EQ(front.items[0].kind, rg::UiDrawItem::Kind::Quad);
    const rg::UiQuad& q = front.QuadAt(0);
    EXPECT_EQ(q.shape, c.expected.shape);
    ExpectRect(q.rect, c.expected.rect);
    EXPECT_EQ(q.color, c.expected.color);
    EXPECT_FLOAT_EQ(q.radius, c.expected.radius);
    EXPECT_FLOAT_EQ(q.outlineHalf, c.expected.outlineHalf);
    EXPECT_FLOAT_EQ(q.cutX, c.expected.cutX);
    EXPECT_FLOAT_EQ(q.fill, c.expected.fill);
    EXPECT_EQ(q.icon, c.expected.icon);
    // Nothing here asks to be behind the scene, so the whole output belongs in the front layer.
    EXPECT_TRUE(list.behind.items.empty());
}

// Names each test after its row instead of its index, so a failing shape can be recognized and run
// by itself.
INSTANTIATE_TEST_SUITE_P(Shapes, UiDrawListImages, ::testing::ValuesIn(kImageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- What draws nothing -----------------------------------------------------------------------

TEST_F(UiDrawListTest, HiddenInactiveEmptyAndTransparentElementsDrawNothing) {
    const rg::Color c{1, 0, 0, 1};
    AddImage("inactive", {0, 0, 50, 50}, c).gameObject().SetActive(false);
    rg::GameObject& off = Element("inactiveParent", {0, 0, 50, 50});
    off.SetActive(false);
    // Active and enabled itself: only the parent hides it.
    AddImage("underInactive", {0, 0, 50, 50}, c, &off);
    rg::GameObject& squashed = Element("scaleZero", {0, 0, 50, 50});
    // The zero scale is on the parent, which draws nothing itself, so this tests that the scale
    // reaches the children.
    squashed.transform.localScale = {0, 0, 0};
    AddImage("underScaleZero", {0, 0, 50, 50}, c, &squashed);
    AddImage("disabled", {0, 0, 50, 50}, c).enabled = false;
    AddImage("transparent", {0, 0, 50, 50}, {1, 0, 0, 0});
    AddImage("noWidth", {0, 0, 0, 50}, c);
    rg::Image& empty = AddImage("emptyFill", {0, 0, 50, 50}, c);
    // An amount of 0 leaves nothing of a shape with a fill method. Without one the amount would
    // not come into play.
    empty.fillMethod = rg::FillMethod::Radial;
    empty.fillAmount = 0;
    rg::Image& unknown = AddImage("unknownIcon", {0, 0, 50, 50}, c);
    unknown.shape = rg::ImageShape::Icon;
    unknown.icon = "no-such-icon";
    AddLabel("disabledLabel", {0, 0, 200, 40}, "AB", rg::TextAlign::MiddleCenter).enabled = false;
    // Spaces alone give no glyph to draw, so there must not be an empty text run either.
    AddLabel("blankLabel", {0, 0, 200, 40}, "   ", rg::TextAlign::MiddleCenter);
    AddLabel("clearLabel", {0, 0, 200, 40}, "AB", rg::TextAlign::MiddleCenter).color = {1, 1, 1, 0};
    // An input field's placeholder hides while the field holds text.
    rg::GameObject& field = Element("field", {0, 0, 300, 60});
    // Hides the fixture's member of the same name in this test. Build() still uses the member, so
    // the field's text has no effect on the draw input.
    rg::InputField& input = field.AddComponent<rg::InputField>();
    input.placeholder = &AddImage("placeholder", {0, 0, 50, 50}, c, &field).gameObject();
    // The field has no text object here, so the typed text adds no item and only the hidden
    // placeholder is tested.
    input.SetText("typed");
    Build();
    EXPECT_TRUE(list.front.items.empty()) << list.front.items.size() << " items";
    EXPECT_TRUE(list.behind.items.empty());

    // The same elements shown again draw.
    off.SetActive(true);
    squashed.transform.localScale = {1, 1, 1};
    input.SetText("");
    Build();
    EXPECT_EQ(list.front.items.size(), 3u);  // under the parent, under the scale, the placeholder
}

// --- Drawing order ------------------------------------------------------------------------------

TEST_F(UiDrawListTest, ParentsBeforeChildrenSiblingsInCreationOrderAndBackgroundsBehindTheScene) {
    // Each image's red channel names it.
    auto red = [](float r) { return rg::Color{r, 1, 1, 1}; };
    rg::GameObject& canvasA = AddImage("canvasA", {0, 0, 100, 100}, red(0.1f)).gameObject();
    rg::GameObject& a1 = AddImage("a1", {0, 0, 10, 10}, red(0.2f), &canvasA).gameObject();
    AddImage("a2", {0, 0, 10, 10}, red(0.4f), &canvasA);
    // Created after a2 but expected before it: a child follows its parent directly, ahead of the
    // parent's next sibling.
    AddImage("a1child", {0, 0, 10, 10}, red(0.3f), &a1);
    rg::GameObject& background = AddImage("background", {0, 0, 1080, 1920}, red(0.7f)).gameObject();
    // Set on the parent alone. The child has no flag of its own and must still end up in the layer
    // behind, after its parent.
    background.GetComponent<rg::RectTransform>()->behindScene = true;
    AddImage("onBackground", {0, 0, 10, 10}, red(0.8f), &background);
    rg::GameObject& canvasB = Element("canvasB", {0, 0, 100, 100});  // no image of its own
    AddImage("b1", {0, 0, 10, 10}, red(0.5f), &canvasB);
    // A text between two images, to show that both kinds share one order and texts are not
    // collected at the end.
    AddLabel("b2", {0, 0, 200, 40}, "AB", rg::TextAlign::MiddleCenter, &canvasB);
    AddImage("b3", {0, 0, 10, 10}, red(0.6f), &canvasB);
    Build();

    std::vector<float> front;
    // A text has no quad to ask for a colour, so it is entered as -1, which no red value here can
    // be.
    for (size_t i = 0; i < list.front.items.size(); ++i)
        front.push_back(list.front.items[i].kind == rg::UiDrawItem::Kind::Text ? -1 : list.front.QuadAt(i).color.r);
    EXPECT_EQ(front, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, -1, 0.6f}));
    ASSERT_EQ(list.behind.items.size(), 2u);
    EXPECT_FLOAT_EQ(list.behind.QuadAt(0).color.r, 0.7f);
    EXPECT_FLOAT_EQ(list.behind.QuadAt(1).color.r, 0.8f);
    // Item 5 is the label: four images of canvas A and b1 come before it, and canvas B itself
    // draws nothing.
    EXPECT_EQ(list.front.TextAt(5).glyphCount, 2u);
}

// --- Text ---------------------------------------------------------------------------------------

TEST_F(UiDrawListTest, ALabelsGlyphsSitAtItsLayoutPositionWithItsAlignment) {
    // 20-pixel glyphs: "AB" is 20 wide, its line 20 tall with the baseline 16 under its top.
    const struct {
        // Worked out for the rectangle (100, 200, 200, 40). Centred, the 20-wide text starts at
        // 100 + (200 - 20) / 2 = 190, and on the right at 300 - 20 = 280. With y pointing up the
        // top edge is 240, so the top baseline is 240 - 16 = 224. In the middle the line's top is
        // 230 and the baseline 214, and at the bottom 220 and 204.
        rg::TextAlign alignment;
        Pens pens;
    } cases[] = {
        {rg::TextAlign::TopLeft, {{100, 224}, {110, 224}}},     {rg::TextAlign::TopCenter, {{190, 224}, {200, 224}}},
        {rg::TextAlign::MiddleLeft, {{100, 214}, {110, 214}}},  {rg::TextAlign::MiddleCenter, {{190, 214}, {200, 214}}},
        {rg::TextAlign::MiddleRight, {{280, 214}, {290, 214}}}, {rg::TextAlign::BottomCenter, {{190, 204}, {200, 204}}},
    };
    rg::Text& label = AddLabel("label", {100, 200, 200, 40}, "AB", rg::TextAlign::TopLeft);
    label.color = {0.9f, 0.8f, 0.7f, 1};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        // The same label is used for all cases, so a layout kept from the case before would fail
        // the next one.
        label.alignment = c.alignment;
        Build();
        ASSERT_EQ(list.front.items.size(), 1u);
        ASSERT_EQ(list.front.items[0].kind, rg::UiDrawItem::Kind::Text);
        const rg::UiTextRun& run = list.front.TextAt(0);
        // The run refers to the label component itself, not to a copy of its text.
        EXPECT_EQ(run.text, &label);
        EXPECT_FALSE(run.clipped);
        ExpectRect(run.box, {100, 200, 200, 40});
        EXPECT_EQ(PensOf(list.front, 0), c.pens);
        const rg::UiGlyph& first = list.front.GlyphsOf(run)[0];
        EXPECT_EQ(first.codePoint, U'A');
        EXPECT_EQ(first.pixelSize, 20);
        EXPECT_FALSE(first.bold);
        EXPECT_EQ(first.color, label.color);
    }
}

TEST_F(UiDrawListTest, TextIsLaidOutAtThePicturesPixelSizeOnWholePixels) {
    input.pictureW = 540;
    input.pictureH = 960;
    // Odd coordinates on purpose: at half size they fall on half pixels, which is where rounding
    // matters.
    rg::Text& label = AddLabel("label", {101, 201, 200, 40}, "AB", rg::TextAlign::TopLeft);
    label.bold = true;
    Build();
    ASSERT_EQ(list.front.items.size(), 1u);
    const rg::UiTextRun& run = list.front.TextAt(0);
    // The box keeps its fractions. Only the pen positions are moved to whole pixels: from the
    // rounded corner (51, 101) the top is 101 + 20 = 121, and the baseline 121 - 8 = 113.
    ExpectRect(run.box, {50.5f, 100.5f, 100, 20});
    // 10-pixel glyphs, 5 wide, baseline 8 under the top; the rectangle's corner rounds to (51, 101).
    EXPECT_EQ(PensOf(list.front, 0), (Pens{{51, 113}, {56, 113}}));
    EXPECT_EQ(list.front.GlyphsOf(run)[0].pixelSize, 10);
    EXPECT_TRUE(list.front.GlyphsOf(run)[0].bold);
}

TEST_F(UiDrawListTest, AScrolledLabelIsClippedToItsRectangleAndShiftedByItsOffset) {
    rg::Text& label = AddLabel("list", {100, 200, 200, 40}, "A\nB\nC\nD", rg::TextAlign::TopLeft);
    label.scrollable = true;
    // Four lines of 20 make 80, twice the height of the rectangle. That is what calls for a scroll
    // bar.
    label.contentHeight = 80;
    Build();
    ASSERT_EQ(list.front.items.size(), 3u) << "the text, then the scroll bar's track and thumb";
    EXPECT_EQ(list.front.items[0].kind, rg::UiDrawItem::Kind::Text);
    // Alignment alone leaves this flag off, as the label tests above show; a scrollable label sets
    // it.
    EXPECT_TRUE(list.front.TextAt(0).clipped);
    ExpectRect(list.front.TextAt(0).box, {100, 200, 200, 40});
    EXPECT_EQ(PensOf(list.front, 0), (Pens{{100, 224}, {100, 204}}));  // A and B; C falls below
    EXPECT_EQ(list.front.GlyphsOf(list.front.TextAt(0))[0].codePoint, U'A');

    // The pens come out the same as before, so the code points have to tell that other lines are
    // now shown.
    label.scrollOffset = 20;  // one line up: A leaves at the top, C comes in
    Build();
    EXPECT_EQ(PensOf(list.front, 0), (Pens{{100, 224}, {100, 204}}));
    EXPECT_EQ(list.front.GlyphsOf(list.front.TextAt(0))[0].codePoint, U'B');
    EXPECT_EQ(list.front.GlyphsOf(list.front.TextAt(0))[1].codePoint, U'C');

    label.scrollOffset = 10;  // half a line: the lines that would stick out at either edge are left out
    Build();
    // Line B now spans 230 down to 210 and fits between 240 and 200. A would reach up to 250 and C
    // down to 190, so one glyph remains.
    EXPECT_EQ(PensOf(list.front, 0), (Pens{{100, 214}}));
    EXPECT_EQ(list.front.GlyphsOf(list.front.TextAt(0))[0].codePoint, U'B');
}

TEST_F(UiDrawListTest, RichTextColoursAndSizesReachTheGlyphs) {
    rg::Text& label =
        AddLabel("rich", {100, 200, 400, 60}, "A<color=#ff0000>B</color><size=40>C</size>", rg::TextAlign::TopLeft);
    label.richText = true;
    // A half-transparent label, so that the alpha of the coloured glyph can be told from the 1 its
    // own colour would have.
    label.color = {0, 1, 0, 0.5f};
    Build();
    ASSERT_EQ(list.front.items.size(), 1u);
    const rg::UiTextRun& run = list.front.TextAt(0);
    ASSERT_EQ(run.glyphCount, 3u);
    const rg::UiGlyph* g = list.front.GlyphsOf(run);
    EXPECT_EQ(g[0].color, (rg::Color{0, 1, 0, 0.5f}));
    EXPECT_EQ(g[1].color, (rg::Color{1, 0, 0, 0.5f}));  // its own colour, the label's alpha
    EXPECT_EQ(g[2].pixelSize, 40);
    // A and B are 10 wide each, so C starts at 100 + 20. Its own width of 20 does not matter for
    // its start.
    EXPECT_FLOAT_EQ(g[2].x, 120);
    // One line as tall as its largest glyph (40): every baseline 32 under the top.
    EXPECT_FLOAT_EQ(g[0].baseline, 228);
    // The line's height follows the largest glyph, so all three share the ascent 0.8 x 40 = 32:
    // the top edge 260 less 32 is 228.
    EXPECT_FLOAT_EQ(g[2].baseline, 228);
}

TEST_F(UiDrawListTest, ALabelChangedBetweenFramesIsLaidOutAgain) {
    rg::Text& label = AddLabel("label", {100, 200, 200, 40}, "AB", rg::TextAlign::TopLeft);
    // The first build gives the builder a layout that the changes below make out of date.
    Build();
    label.text = "XYZ";
    Build();
    ASSERT_EQ(list.front.TextAt(0).glyphCount, 3u);
    EXPECT_EQ(list.front.GlyphsOf(list.front.TextAt(0))[2].codePoint, U'Z');
    label.alignment = rg::TextAlign::MiddleRight;
    label.color = {1, 0, 0, 1};
    Build();
    // "XYZ" is 30 wide, so it starts at 300 - 30 = 270 when aligned to the right.
    EXPECT_FLOAT_EQ(list.front.GlyphsOf(list.front.TextAt(0))[0].x, 270);
    EXPECT_EQ(list.front.GlyphsOf(list.front.TextAt(0))[0].color, (rg::Color{1, 0, 0, 1}));
    // Only the rectangle moves, with text and alignment kept. The right edge is now 200 and the
    // text starts at 200 - 30 = 170.
    label.gameObject().GetComponent<rg::RectTransform>()->rect.x = 0;
    Build();
    EXPECT_FLOAT_EQ(list.front.GlyphsOf(list.front.TextAt(0))[0].x, 170);
}

// Nothing in the scene changes between the two builds, only the glyph source does. Watching the
// label's own fields would not be enough to notice it.
TEST_F(UiDrawListTest, ALabelIsLaidOutAgainWhenItsGlyphsAreMeasuredAnew) {
    AddLabel("label", {100, 200, 200, 40}, "AB", rg::TextAlign::TopLeft);
    Build();
    EXPECT_FLOAT_EQ(list.front.GlyphsOf(list.front.TextAt(0))[1].x, 110);
    glyphs.width = 1.0f;  // fonts added: the glyphs measure anew
    ++glyphs.version;
    Build();
    // The advance is now the full 20 pixels, so the second pen moves from 110 to 120.
    EXPECT_FLOAT_EQ(list.front.GlyphsOf(list.front.TextAt(0))[1].x, 120);
}

// --- Buttons, focus, caret ----------------------------------------------------------------------

TEST_F(UiDrawListTest, ADisabledButtonIsDimmedAndAPressedOneDarkened) {
    rg::Image& image = AddImage("button", {100, 200, 300, 80}, {0.5f, 0.5f, 0.5f, 1});
    rg::Button& button = image.gameObject().AddComponent<rg::Button>();
    // The caption is a child of the button, so it has to take its dimming from the parent's button
    // component.
    rg::Text& label = AddLabel("caption", {100, 200, 300, 80}, "OK", rg::TextAlign::MiddleCenter, &image.gameObject());
    label.color = {1, 1, 1, 1};
    const struct {
        // Pressing scales the colour by 0.72 (0.5 becomes 0.36) and leaves the alpha and the
        // caption's alpha alone. Disabling replaces the colour with a greyer one and lowers both
        // alphas to 0.55.
        bool interactable, pressed;
        rg::Color image;
        float labelAlpha;
    } cases[] = {
        {true, false, {0.5f, 0.5f, 0.5f, 1}, 1},
        {false, false, {0.3f, 0.3f, 0.31f, 0.55f}, 0.55f},
        {true, true, {0.36f, 0.36f, 0.36f, 1}, 1},
        {false, true, {0.3f, 0.3f, 0.31f, 0.55f}, 0.55f},  // disabled wins
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.interactable) + std::to_string(c.pressed));
        button.interactable = c.interactable;
        // Set directly, with no pointer involved: drawing reads the state and does not work it
        // out.
        button.pressed = c.pressed;
        Build();
        ASSERT_EQ(list.front.items.size(), 2u);
        const rg::Color got = list.front.QuadAt(0).color;
        EXPECT_FLOAT_EQ(got.r, c.image.r);
        EXPECT_FLOAT_EQ(got.g, c.image.g);
        EXPECT_FLOAT_EQ(got.b, c.image.b);
        EXPECT_FLOAT_EQ(got.a, c.image.a);
        const rg::UiTextRun& run = list.front.TextAt(1);
        EXPECT_FLOAT_EQ(list.front.GlyphsOf(run)[0].color.a, c.labelAlpha);
    }
}

TEST_F(UiDrawListTest, TheFocusRingIsDrawnLastAroundTheFocusedControl) {
    rg::Image& focused = AddImage("focused", {100, 200, 300, 80}, {0, 0, 1, 1});
    focused.gameObject().AddComponent<rg::Button>();
    AddImage("later", {500, 200, 100, 100}, {0, 1, 0, 1});  // drawn after the control, under the ring
    // Has no image, so it adds nothing to the item counts in this test.
    rg::GameObject& board = Element("board", {0, 400, 1080, 1000});
    board.AddComponent<rg::KeyTarget>();

    Build();
    EXPECT_EQ(list.front.items.size(), 2u) << "no focus shown: no ring";

    // The ring follows the id in the draw input. No field of the button itself is changed.
    input.focusedId = focused.gameObject().Id();
    Build();
    ASSERT_EQ(list.front.items.size(), 4u);
    // A dark outline outside a white one, 8 pixels out from the control, corners of 32.
    const rg::UiQuad& dark = list.front.QuadAt(2);
    const rg::UiQuad& white = list.front.QuadAt(3);
    // The white ring's rectangle is the control grown by 8 on all sides: 100 - 8 = 92 and 300 + 16
    // = 316. The dark one is grown by 5 more, to 87 and 326, and its radius grows with it from 32
    // to 37.
    ExpectRect(dark.rect, {87, 187, 326, 106});
    EXPECT_FLOAT_EQ(dark.radius, 37);
    EXPECT_FLOAT_EQ(dark.outlineHalf, 7);
    EXPECT_EQ(dark.color, (rg::Color{0.05f, 0.05f, 0.08f, 0.9f}));
    ExpectRect(white.rect, {92, 192, 316, 96});
    EXPECT_FLOAT_EQ(white.radius, 32);
    EXPECT_FLOAT_EQ(white.outlineHalf, 4.5f);
    EXPECT_EQ(white.color, rg::Color::White());

    input.pictureW = 540;
    input.pictureH = 960;
    Build();
    // In a picture of half the size the distance from the control shrinks too: 92 becomes 46 and
    // 316 becomes 158.
    ExpectRect(list.front.QuadAt(3).rect, {46, 96, 158, 48});

    // A key target shows its focus itself.
    input.focusedId = board.Id();
    Build();
    EXPECT_EQ(list.front.items.size(), 2u);
}

TEST_F(UiDrawListTest, AFocusedInputFieldShowsABlinkingCaretAfterItsText) {
    rg::GameObject& field = Element("field", {100, 200, 400, 60});
    // The trailing underscore keeps the fixture's `input` reachable, whose clock this test has to
    // set.
    rg::InputField& input_ = field.AddComponent<rg::InputField>();
    rg::Text& shown = AddLabel("shown", {110, 210, 380, 40}, "AB", rg::TextAlign::MiddleLeft, &field);
    shown.color = {0.1f, 0.1f, 0.1f, 1};
    // The caret is placed by the layout of this label and takes its colour, so the field has to
    // know it.
    input_.textObject = &shown.gameObject();

    Build();
    EXPECT_FALSE(list.inputFocused);
    EXPECT_EQ(list.front.items.size(), 1u) << "no caret while the field is not focused";

    input_.focused = true;
    // 3.2 lies 0.2 into its second, inside the visible part; 3.7 below lies 0.7 into it, outside.
    input.seconds = 3.2;  // the caret shows for the first 0.6 s of every second
    Build();
    EXPECT_TRUE(list.inputFocused);
    ASSERT_EQ(list.front.items.size(), 2u);
    ASSERT_EQ(list.front.items[1].kind, rg::UiDrawItem::Kind::Quad);
    // After "AB" (20 wide) from (110, 210), a pixel's gap; from 0.6 of the descent under the
    // baseline (224) up 0.95 of the ascent and that much descent; 3 pixels wide.
    const rg::UiQuad& caret = list.front.QuadAt(1);
    // x is 110 + 20 + 1 = 131. The lower edge is 224 - 0.6 x 4 = 221.6, which lands on pixel 222,
    // and the upper one is 224 + 0.95 x 16 = 239.2, on 239. That leaves a height of 17.
    ExpectRect(caret.rect, {131, 222, 3, 17});
    EXPECT_EQ(caret.color, shown.color);

    input.seconds = 3.7;
    Build();
    EXPECT_EQ(list.front.items.size(), 1u);
}

// --- No write-back ------------------------------------------------------------------------------

// Everything of the scene's UI elements that drawing could be tempted to touch.
std::string Snapshot(const rg::Scene& scene) {
    std::ostringstream s;
    for (const auto& o : scene.Objects()) {
        s << o->name << ' ' << o->ActiveSelf() << ' ' << o->transform.localScale.x << ' ' << o->transform.localScale.y
          << ';';
        // The enabled flags of all components come first, also of kinds that have no line of their
        // own below.
        for (const auto& c : o->Components()) s << c->enabled << ',';
        // An object without this component adds nothing, so the same function serves elements of
        // any make-up.
        if (const auto* rt = o->GetComponent<rg::RectTransform>())
            s << rt->rect.x << ',' << rt->rect.y << ',' << rt->rect.w << ',' << rt->rect.h << ',' << rt->behindScene;
        if (const auto* i = o->GetComponent<rg::Image>())
            s << i->color.r << i->color.a << i->fillAmount << static_cast<int>(i->shape) << i->icon << i->cornerRadius;
        if (const auto* t = o->GetComponent<rg::Text>())
            s << t->text << t->color.a << t->fontSize << t->scrollOffset << '/' << t->contentHeight << t->bold;
        if (const auto* b = o->GetComponent<rg::Button>()) s << b->interactable << b->pressed;
        if (const auto* f = o->GetComponent<rg::InputField>()) s << f->text() << f->focused;
        s << '\n';
    }
    return s.str();
}

// The scene mixes a scrolled label, a filled bar, a focused and disabled button and an input
// field, with some values out of range, since those are the ones drawing might be tempted to
// correct in place.
TEST_F(UiDrawListTest, BuildingTheListTwiceChangesNothingInTheSceneAndGivesTheSameList) {
    rg::Image& panel = AddImage("panel", {40, 300, 1000, 1200}, {0.1f, 0.1f, 0.2f, 1});
    rg::GameObject& p = panel.gameObject();
    rg::Text& rows = AddLabel("rows", {60, 400, 960, 300}, "1. Ann\n2. Bea\n3. Carles\n4. Dolors\n5. Eudald",
                              rg::TextAlign::TopLeft, &p);
    rows.scrollable = true;
    // Five lines of 20 are 100 tall and fit in the 300 of the rectangle, so there is nothing to
    // scroll and any offset above 0 is too much.
    rows.contentHeight = 100;
    rows.scrollOffset = 70;  // beyond what the content allows: drawing must not clamp it
    rg::Image& bar = AddImage("bar", {60, 320, 960, 20}, {1, 1, 0, 1}, &p);
    bar.fillMethod = rg::FillMethod::Horizontal;
    bar.fillAmount = 1.5f;  // out of range: drawn full, kept as it is
    rg::Image& button = AddImage("button", {60, 1300, 400, 100}, {0, 0, 1, 1}, &p);
    button.gameObject().AddComponent<rg::Button>().interactable = false;
    AddLabel("caption", {60, 1300, 400, 100}, "Save", rg::TextAlign::MiddleCenter, &button.gameObject());
    rg::GameObject& field = Element("field", {500, 1300, 500, 100}, &p);
    rg::InputField& in = field.AddComponent<rg::InputField>();
    in.focused = true;
    // The label starts out empty and must still be empty at the end, although the field's text is
    // set below.
    in.textObject = &AddLabel("typed", {510, 1310, 480, 80}, "", rg::TextAlign::MiddleLeft, &field).gameObject();
    in.placeholder = &AddLabel("hint", {510, 1310, 480, 80}, "Name", rg::TextAlign::MiddleLeft, &field).gameObject();
    in.SetText("Zoe");  // the UI layout step, not drawing, copies it into the shown label
    input.focusedId = button.gameObject().Id();
    // Early in the second, so the caret of the focused field belongs to the list as well.
    input.seconds = 0.1;

    const std::string before = Snapshot(scene);
    Build();
    // A full copy, because the next build writes into the same list and a reference would compare
    // it with itself.
    const rg::UiDrawList first = list;
    Build();
    EXPECT_EQ(Snapshot(scene), before);
    EXPECT_TRUE(list == first) << "the same scene gives the same list";
    // Makes sure that the comparison above was about a real list: two empty ones would be equal
    // too.
    EXPECT_GT(first.front.items.size(), 5u);
    // Repeats two points of the snapshot by themselves, so that a failure names the value that was
    // written back.
    EXPECT_FLOAT_EQ(rows.scrollOffset, 70);
    EXPECT_EQ(in.textObject->GetComponent<rg::Text>()->text, "");
}

}  // namespace
