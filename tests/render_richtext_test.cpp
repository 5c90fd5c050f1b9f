// Rich-text markup into styled runs, and the layout of runs inside a label's rectangle (with a
// fixed-width fake font, so positions can be worked out by hand).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/RichText.h"
#include "platform/ui/TextLayout.h"

namespace {

using rg::Color;
using rg::RichRun;

// The defaults describe text outside any tag in a 40-pixel label, so a case spells out only what
// its tags change. A missing colour means that the markup sets none, and posIsFraction is compared
// only when a position is expected.
struct WantRun {
    std::string text;
    std::optional<Color> color = std::nullopt;
    bool bold = false;
    float size = 40;
    std::optional<float> pos = std::nullopt;
    bool posIsFraction = true;
};

// The name also becomes part of the test's name, so it must stay distinct once its punctuation is
// replaced.
struct ParseCase {
    const char* name;
    const char* markup;
    std::vector<WantRun> runs;
};

constexpr Color kLime{0xC0 / 255.0f, 1, 0, 1};
// In the short form each digit is doubled, so #BBB stands for #BBBBBB.
constexpr Color kGreyBBB{0xBB / 255.0f, 0xBB / 255.0f, 0xBB / 255.0f, 1};

// All cases are parsed at base size 40 without bold, which gives the sizes: -15 leaves 25, +5
// gives 45 and 50% gives 20. A closing tag returns to the style around it, so "d" in the nested
// case is back at 40 but still bold and grey. Unknown or malformed tags remain text, while stray
// closing tags vanish and the text on both sides joins into one run.
const ParseCase kParseCases[] = {
    {"plain text is one run", "Time 01:05.3", {{"Time 01:05.3"}}},
    {"colour in six digits", "a<color=#C0ff00>b</color>c", {{"a"}, {"b", kLime}, {"c"}}},
    {"colour in three digits", "<color=#BBB>12/03</color>", {{"12/03", kGreyBBB}}},
    {"colour with alpha in four digits", "<color=#fff0>.</color>", {{".", Color{1, 1, 1, 0}}}},
    {"colour with alpha in eight digits", "<color=#FF000080>x</color>", {{"x", Color{1, 0, 0, 128 / 255.0f}}}},
    {"quoted colour and a name",
     "<color=\"#00DBFF\">b</color><color=red>r</color>",
     {{"b", Color{0, 0xDB / 255.0f, 1, 1}}, {"r", Color{1, 0, 0, 1}}}},
    {"bold", "<b>Blue:</b> more", {{"Blue:", std::nullopt, true}, {" more"}}},
    {"tag names ignore case", "<B>x</B>", {{"x", std::nullopt, true}}},
    {"relative size down", "a<size=-15>b</size>c", {{"a"}, {"b", std::nullopt, false, 25}, {"c"}}},
    {"relative size up and absolute",
     "<size=+5>a</size><size=60>b</size>",
     {{"a", std::nullopt, false, 45}, {"b", std::nullopt, false, 60}}},
    {"size in percent", "<size=50%>a</size>", {{"a", std::nullopt, false, 20}}},
    {"nested styles unwind in order",
     "<color=#BBB>a<b>b<size=-10>c</size>d</b>e</color>f",
     {{"a", kGreyBBB},
      {"b", kGreyBBB, true},
      {"c", kGreyBBB, true, 30},
      {"d", kGreyBBB, true},
      {"e", kGreyBBB},
      {"f"}}},
    {"nested colours restore the outer one",
     "<color=#BBB>a<color=red>b</color>c</color>",
     {{"a", kGreyBBB}, {"b", Color{1, 0, 0, 1}}, {"c", kGreyBBB}}},
    {"leaderboard row",
     "1. Anna<pos=62%><size=-15>12/03/2024</size></pos><pos=81%>01:05.3</pos>",
     {{"1. Anna"}, {"12/03/2024", std::nullopt, false, 25, 0.62f}, {"01:05.3", std::nullopt, false, 40, 0.81f}}},
    {"position in pixels", "a<pos=120>b", {{"a"}, {"b", std::nullopt, false, 40, 120.0f, false}}},
    {"a line break tag", "a<br>b", {{"a\nb"}}},
    {"unknown tags stay as text", "<i>x</i> <u>", {{"<i>x</i> <u>"}}},
    {"malformed values stay as text",
     "<color=#GG0000>x<size=big>y<pos=a%>z",
     {{"<color=#GG0000>x<size=big>y<pos=a%>z"}}},
    {"five hex digits are not a colour", "<color=#12345>x", {{"<color=#12345>x"}}},
    {"an unclosed bracket stays as text", "a < b and <b>c", {{"a < b and "}, {"c", std::nullopt, true}}},
    {"a lone less-than before a tag", "1<2 <b>x</b>", {{"1<2 "}, {"x", std::nullopt, true}}},
    {"stray closing tags are dropped", "a</b></color></size>b", {{"ab"}}},
    {"empty styles leave no run", "<b></b><color=red></color>x", {{"x"}}},
    {"noparse shows tags as written",
     "a<noparse><size=400><color=red>B</color></noparse><b>c</b>",
     {{"a<size=400><color=red>B</color>"}, {"c", std::nullopt, true}}},
    {"noparse tags ignore case", "<NoParse><b>x</b></NOPARSE>", {{"<b>x</b>"}}},
    {"an unclosed noparse runs to the end", "<b>a</b><noparse><b>b", {{"a", std::nullopt, true}, {"<b>b"}}},
    {"multibyte text passes through", "<b>àèéíïòóúüçñ</b> ¿¡·", {{"àèéíïòóúüçñ", std::nullopt, true}, {" ¿¡·"}}},
};

class ParseRichText : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseRichText, GivesTheRuns) {
    const ParseCase& c = GetParam();
    const std::vector<RichRun> runs = rg::ParseRichText(c.markup, 40, false);
    // Fatal on a mismatch, because the loop uses the same index for both lists.
    ASSERT_EQ(runs.size(), c.runs.size()) << c.markup;
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        const WantRun& want = c.runs[i];
        EXPECT_EQ(runs[i].text, want.text);
        // Also fatal: if only the wanted colour were present, the lines below would read an empty
        // optional.
        ASSERT_EQ(runs[i].color.has_value(), want.color.has_value());
        if (want.color) {
            EXPECT_FLOAT_EQ(runs[i].color->r, want.color->r);
            EXPECT_FLOAT_EQ(runs[i].color->g, want.color->g);
            EXPECT_FLOAT_EQ(runs[i].color->b, want.color->b);
            EXPECT_FLOAT_EQ(runs[i].color->a, want.color->a);
        }
        EXPECT_EQ(runs[i].bold, want.bold);
        EXPECT_FLOAT_EQ(runs[i].size, want.size);
        ASSERT_EQ(runs[i].pos.has_value(), want.pos.has_value());
        if (want.pos) {
            EXPECT_FLOAT_EQ(*runs[i].pos, *want.pos);
            EXPECT_EQ(runs[i].posIsFraction, want.posIsFraction);
        }
    }
}

// The last argument turns each case's name into a test name. GoogleTest accepts only letters,
// digits and underscores there, and the names must be unique, so two cases may not differ in
// punctuation alone.
INSTANTIATE_TEST_SUITE_P(Cases, ParseRichText, ::testing::ValuesIn(kParseCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    // For example, "size in percent" becomes "size_in_percent". The cast above is needed because
    // isalnum is undefined for negative values, which a plain char can hold.
    return n;
});

// Whatever a name holds, escaped it reads back exactly and brings no style of its own.
TEST(EscapeMarkup, ShowsAnyTextLiterallyInsideARow) {
    // The list has complete tags, lone brackets and text that itself closes a noparse block, so
    // merely wrapping a name in noparse would fail on "a</noparse><b>c".
    const char* const literals[] = {
        "<size=400>BIG",
        "<color=red>Red</color>",
        "<pos=0%>x",
        "<b>",
        "<noparse>a</noparse>b",
        "a</noparse><b>c",
        "<<<>>>",
        "<",
        "plain",
        "",
        "Zoë<李>",
    };
    for (const char* literal : literals) {
        SCOPED_TRACE(literal);
        // The name sits between a colour and a column, as in a leaderboard row, so an unescaped
        // tag would show up as a change in its own run or in the time after it.
        const std::string row = "<color=#BBB>" + rg::EscapeMarkup(literal) + "</color><pos=81%>01:05.3</pos>";
        const std::vector<RichRun> runs = rg::ParseRichText(row, 40, false);
        // An empty name leaves nothing for the colour to style, so only the time's run remains.
        ASSERT_EQ(runs.size(), *literal ? 2u : 1u);
        if (*literal) {
            EXPECT_EQ(runs[0].text, literal);
            EXPECT_FLOAT_EQ(runs[0].size, 40);
            ASSERT_TRUE(runs[0].color);
            EXPECT_FLOAT_EQ(runs[0].color->r, kGreyBBB.r);
            EXPECT_FALSE(runs[0].bold);
            // No position may appear, or a name such as "<pos=0%>x" could move itself over another
            // column.
            EXPECT_FALSE(runs[0].pos);
        }
        EXPECT_EQ(runs.back().text, "01:05.3");
        // The tab stands for the jump to the time's column. With an empty name nothing comes
        // before that column, so no tab is expected.
        EXPECT_EQ(rg::PlainText(runs), std::string(literal) + (*literal ? "\t" : "") + "01:05.3");
    }
}

TEST(PlainText, DropsTheTagsAndSetsColumnsApart) {
    // A positioned run is set apart by a tab only when text precedes it, so "<pos=10%>x" gives
    // just "x". Line breaks pass through unchanged, and the unknown <i> stays, as it does in the
    // parser.
    const struct {
        const char* markup;
        const char* plain;
    } cases[] = {
        {"<b>Blue:</b> more", "Blue: more"},
        {"1. Anna<pos=62%><size=-15>12/03/24</size></pos><pos=81%>01:05.3</pos>\n2. Bo<pos=81%>00:01.0</pos>\n",
         "1. Anna\t12/03/24\t01:05.3\n2. Bo\t00:01.0\n"},
        {"<pos=10%>x", "x"},
        {"a<br>b<i>", "a\nb<i>"},
    };
    for (const auto& c : cases) EXPECT_EQ(rg::PlainText(rg::ParseRichText(c.markup, 40, false)), c.plain) << c.markup;
}

TEST(ParseRichTextBold, ALabelInBoldStaysBoldInsideAndAfterTags) {
    // The label's own bold is the outermost style, so </b> ends the inner bold and returns to
    // bold, not to regular.
    const auto runs = rg::ParseRichText("a<b>b</b>c", 40, true);
    ASSERT_EQ(runs.size(), 1u);  // every run has the same style, so they merge
    EXPECT_EQ(runs[0].text, "abc");
    EXPECT_TRUE(runs[0].bold);
}

TEST(ParseRichTextSize, NeverBelowOnePixel) {
    // 40 - 100 would be -60; the result is held at 1 so that a font size is never zero or
    // negative.
    const auto runs = rg::ParseRichText("<size=-100>x</size>", 40, false);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_FLOAT_EQ(runs[0].size, 1);
}

// --- Layout ------------------------------------------------------------------------------------

// Every glyph is half its pixel size wide; ascent 0.8, descent 0.2, line skip 1.25 of the size.
class FixedFont : public rg::GlyphSource {
public:
    // At 20 pixels this gives ascent 16, descent 4 and line skip 25. The skip is 5 more than
    // ascent and descent together, and half of that is the 2.5 of leading used in the alignment
    // cases.
    rg::FontMetrics Metrics(bool, int px) override {
        return {0.8f * static_cast<float>(px), 0.2f * static_cast<float>(px), 1.25f * static_cast<float>(px)};
    }
    // A regular glyph at 20 pixels is 10 wide and a bold one 12, whatever the character, so widths
    // follow from counting letters.
    float Advance(bool bold, int px, char32_t) override { return static_cast<float>(px) * (bold ? 0.6f : 0.5f); }
};

// One run without markup. At the default size each character takes 10 pixels, which the widths in
// the layout tests rely on.
std::vector<RichRun> Plain(const std::string& text, float size = 20) {
    RichRun r;
    r.text = text;
    r.size = size;
    return {r};
}

// The font size stays at 20 even when a test gives its runs another size; the runs' own sizes
// decide how large their glyphs are.
rg::TextBox Box(float w, float h, rg::TextAlign align, float scale = 1) {
    rg::TextBox b;
    b.width = w;
    b.height = h;
    b.alignment = align;
    b.scale = scale;
    b.fontSize = 20;
    return b;
}

// The text of each laid-out line, rebuilt from the glyphs' baselines (spaces are not placed).
std::vector<std::string> Lines(const rg::LaidOutText& t) {
    std::vector<std::string> lines;
    // A value no real baseline has, so the first glyph opens the first line. Exact comparison
    // works because the glyphs of one line share one baseline.
    float baseline = 1e9f;
    for (const rg::PlacedGlyph& g : t.glyphs) {
        if (g.baseline != baseline) {
            lines.emplace_back();
            baseline = g.baseline;
        }
        // Narrowing to char is enough because the texts laid out here are plain ASCII.
        lines.back() += static_cast<char>(g.codePoint);
    }
    // A blank line has no glyphs and so leaves no entry, which is why tests that care about blank
    // lines also check the line count.
    return lines;
}

TEST(LayoutText, WrapsAtWordsInsideTheWidth) {
    FixedFont font;
    // 10 px per glyph: "aaa bbb ccc" is 110 px; 75 px hold "aaa bbb" (70 px) and no more.
    const auto t = rg::LayoutText(Plain("aaa bbb ccc"), Box(75, 200, rg::TextAlign::TopLeft), font);
    EXPECT_EQ(Lines(t), (std::vector<std::string>{"aaabbb", "ccc"}));
    EXPECT_EQ(t.lines, 2);
    // x is a glyph's left edge; adding its 10-pixel advance gives the right edge, which must not
    // pass the width.
    for (const auto& g : t.glyphs) EXPECT_LE(g.x + 10, 75.0f) << static_cast<char>(g.codePoint);
    // The wrapped line starts at the left edge: its leading space is dropped.
    EXPECT_FLOAT_EQ(t.glyphs[6].x, 0);
}

TEST(LayoutText, BreaksAWordLongerThanTheWidth) {
    FixedFont font;
    // Three glyphs take 30 of the 35 pixels and a fourth would need 40, so the word is cut after
    // every third letter although it has no space to break at.
    const auto t = rg::LayoutText(Plain("abcdefgh"), Box(35, 200, rg::TextAlign::TopLeft), font);
    EXPECT_EQ(Lines(t), (std::vector<std::string>{"abc", "def", "gh"}));
}

TEST(LayoutText, KeepsExplicitLineBreaksAndEmptyLines) {
    FixedFont font;
    const auto t = rg::LayoutText(Plain("ab\n\ncd"), Box(500, 200, rg::TextAlign::TopLeft), font);
    // The empty middle line is missing from this list; only the count of 3 and the gap between the
    // baselines show that it takes up room.
    EXPECT_EQ(Lines(t), (std::vector<std::string>{"ab", "cd"}));
    EXPECT_EQ(t.lines, 3);
    // Two line skips of 25 px between the first and the third line.
    EXPECT_FLOAT_EQ(t.glyphs[0].baseline - t.glyphs[2].baseline, 50);
}

// Baselines are measured upwards from the bottom of the box, so text at the top has the larger
// value.
struct AlignCase {
    rg::TextAlign align;
    float firstX;    // of "ab" (20 px wide) in a 100 x 60 box
    float baseline;  // one line: 25 px tall, ascent 16, 2.5 px of leading above the ascent
};

TEST(LayoutText, AlignsTheBlockInTheBox) {
    FixedFont font;
    // Each baseline is the top edge of the line minus leading and ascent. That edge is at 60 for
    // top alignment, at (60 + 25) / 2 = 42.5 for middle and at 25 for bottom. Sideways, the
    // 20-pixel text starts at 0, at (100 - 20) / 2 = 40 or at 100 - 20 = 80.
    const AlignCase cases[] = {
        {rg::TextAlign::TopLeft, 0, 60 - 2.5f - 16},         {rg::TextAlign::TopCenter, 40, 60 - 2.5f - 16},
        {rg::TextAlign::MiddleLeft, 0, 42.5f - 2.5f - 16},   {rg::TextAlign::MiddleCenter, 40, 42.5f - 2.5f - 16},
        {rg::TextAlign::MiddleRight, 80, 42.5f - 2.5f - 16}, {rg::TextAlign::BottomCenter, 40, 25 - 2.5f - 16},
    };
    for (const AlignCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.align));
        const auto t = rg::LayoutText(Plain("ab"), Box(100, 60, c.align), font);
        // Fatal, because glyph 0 is read next.
        ASSERT_EQ(t.glyphs.size(), 2u);
        EXPECT_FLOAT_EQ(t.glyphs[0].x, c.firstX);
        EXPECT_FLOAT_EQ(t.glyphs[0].baseline, c.baseline);
    }
}

TEST(LayoutText, CentresEveryLineOnItsOwnWidth) {
    FixedFont font;
    const auto t = rg::LayoutText(Plain("aaaa\nbb"), Box(100, 100, rg::TextAlign::TopCenter), font);
    ASSERT_EQ(t.glyphs.size(), 6u);
    // (100 - 40) / 2 = 30 for the first line and (100 - 20) / 2 = 40 for the second, whose first
    // glyph has index 4. Centring the block as a whole would start both lines at 30.
    EXPECT_FLOAT_EQ(t.glyphs[0].x, 30);  // 40 px line
    EXPECT_FLOAT_EQ(t.glyphs[4].x, 40);  // 20 px line
}

TEST(LayoutText, PositionTagsPlaceColumnsAtFractionsOfTheWidth) {
    FixedFont font;
    const auto runs = rg::ParseRichText("1. A<pos=62%><size=-10>d</size></pos><pos=81%>t</pos>", 20, false);
    const auto t = rg::LayoutText(runs, Box(1000, 100, rg::TextAlign::TopLeft), font);
    // The space is not placed, so "1", "." and "A" are glyphs 0 to 2, "d" is 3 and "t" is 4.
    // Columns are measured from the left edge of the box, not from the end of the text before
    // them: 62% of 1000 is 620.
    ASSERT_EQ(t.glyphs.size(), 5u);
    EXPECT_FLOAT_EQ(t.glyphs[3].x, 620);
    EXPECT_EQ(t.glyphs[3].pixelSize, 10);
    EXPECT_FLOAT_EQ(t.glyphs[4].x, 810);
    EXPECT_EQ(t.glyphs[4].pixelSize, 20);
    // One line: the smaller run shares the baseline.
    EXPECT_FLOAT_EQ(t.glyphs[3].baseline, t.glyphs[0].baseline);
}

TEST(LayoutText, ScalesReferenceSizesToDevicePixels) {
    FixedFont font;
    // A 40 px label at half scale is drawn with a 20 px font: 10 px per glyph.
    const auto t = rg::LayoutText(Plain("ab", 40), Box(100, 50, rg::TextAlign::TopLeft, 0.5f), font);
    ASSERT_EQ(t.glyphs.size(), 2u);
    // The scale is applied before the font is asked for its widths: 40 * 0.5 = 20, so the second
    // glyph starts 10 pixels in.
    EXPECT_EQ(t.glyphs[0].pixelSize, 20);
    EXPECT_FLOAT_EQ(t.glyphs[1].x, 10);
}

TEST(LayoutText, CutsLinesBelowTheBoxButKeepsTheFirst) {
    FixedFont font;
    // 25 px per line in a 60 px box: two lines fit, the third falls below.
    const auto t = rg::LayoutText(Plain("a\nb\nc\nd"), Box(100, 60, rg::TextAlign::TopLeft), font);
    // Two lines take 50 of the 60 pixels; a third would reach 75, so it is left out whole instead
    // of being drawn across the edge.
    EXPECT_EQ(Lines(t), (std::vector<std::string>{"a", "b"}));
    // A box smaller than one line still shows that line.
    const auto tiny = rg::LayoutText(Plain("a\nb"), Box(100, 5, rg::TextAlign::TopLeft), font);
    EXPECT_EQ(Lines(tiny), (std::vector<std::string>{"a"}));
}

TEST(LayoutText, ColoursRunsAndKeepsTheLabelAlpha) {
    FixedFont font;
    rg::TextBox box = Box(100, 50, rg::TextAlign::TopLeft);
    // An alpha below 1 is needed here to tell the label's alpha from that of the tag.
    box.color = {0.2f, 0.3f, 0.4f, 0.5f};
    const auto t = rg::LayoutText(rg::ParseRichText("a<color=#FF0000>b</color>", 20, false), box, font);
    ASSERT_EQ(t.glyphs.size(), 2u);
    EXPECT_EQ(t.glyphs[0].color, box.color);
    // The tag replaces red, green and blue, but its full alpha does not override the label's 0.5,
    // so coloured words fade along with the rest of the label.
    EXPECT_EQ(t.glyphs[1].color, (Color{1, 0, 0, 0.5f}));
}

TEST(LayoutText, CaretFollowsTheLastCharacterAndStartsAtTheAlignment) {
    FixedFont font;
    const auto typed = rg::LayoutText(Plain("ab "), Box(100, 50, rg::TextAlign::MiddleLeft), font);
    // Three characters of 10 pixels each. The space has no glyph, so a caret placed after the last
    // glyph would stop at 20 and seem not to move when a space is typed.
    EXPECT_FLOAT_EQ(typed.caretX, 30);  // the trailing space counts
    const auto empty = rg::LayoutText(Plain(""), Box(100, 50, rg::TextAlign::MiddleCenter), font);
    // With no text the caret stands where centred text would begin, at 100 / 2. Its size must be
    // given too, as there is no glyph to take it from.
    EXPECT_FLOAT_EQ(empty.caretX, 50);
    EXPECT_EQ(empty.caretPixelSize, 20);
}

TEST(DecodeUtf8, ReadsEveryLengthAndReplacesBrokenBytes) {
    // The characters take 1, 2, 2, 3 and 4 bytes, so every sequence length is covered.
    EXPECT_EQ(rg::DecodeUtf8("aç·€😀"), (std::vector<char32_t>{U'a', U'ç', U'·', U'€', U'😀'}));
    // The text ends after the first byte of a two-byte character, so the decoder must not read on
    // past the end.
    EXPECT_EQ(rg::DecodeUtf8("a\xC3"), (std::vector<char32_t>{U'a', 0xFFFD}));
    // The second byte does not continue the first, so only the first is replaced and "(" is read
    // afresh. The last byte continues nothing and is replaced on its own.
    EXPECT_EQ(rg::DecodeUtf8("\xE2\x28\xA1"), (std::vector<char32_t>{0xFFFD, U'(', 0xFFFD}));
    // These bytes have the shape of a three-byte character but would give U+D800, which UTF-8
    // forbids. Each byte is replaced separately, hence three marks.
    EXPECT_EQ(rg::DecodeUtf8("\xED\xA0\x80"), (std::vector<char32_t>{0xFFFD, 0xFFFD, 0xFFFD}));  // a surrogate
}

}  // namespace
