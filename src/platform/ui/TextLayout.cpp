/*
 * Turns styled runs of text into glyphs with a pen position each, in three passes that LayoutText
 * runs in order. Itemise flattens the runs into characters, breaks and stops that refer to their
 * style by index; LineBreaker deals them out to lines, with x counted from the line's left edge;
 * PlaceLines then shifts each line to its alignment and gives it a baseline. The pen left by the
 * second pass goes to the third, which needs it for the caret.
 */
#include "platform/ui/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace rg {
namespace {

struct Style {
    bool bold;
    int pixelSize;
    Color color;
};

struct Item {
    enum Kind { Glyph, Space, Break, Stop } kind;
    char32_t cp = 0;
    int style = 0;
    float stopX = 0;  // for Stop: pixels from the line's left edge
};

// The width leaves out trailing spaces, so centred and right-aligned lines are placed by what is
// visible. A skip of 0 marks a line that no item has given a height yet.
struct Line {
    std::vector<PlacedGlyph> glyphs;
    float width = 0;  // right edge of the last visible glyph
    float ascent = 0, descent = 0, skip = 0;
    bool HasGlyphs() const { return !glyphs.empty(); }
};

bool IsSpace(char32_t c) { return c == U' ' || c == U'\t'; }

}  // namespace

// Rounds to the nearest whole pixel, never below 1: 48 at scale 0.35 is 16.8 and gives 17.
int PixelSize(float referenceSize, float scale) {
    return std::max(1, static_cast<int>(std::lround(referenceSize * scale)));
}

// A malformed sequence yields U+FFFD and skips only its first byte, so decoding picks up again at
// the next good character: the bytes E2 82 41 give two U+FFFD and then 'A'.
std::vector<char32_t> DecodeUtf8(std::string_view s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The lead byte's length bits are masked off and each continuation byte adds six bits: C3
        // A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Surrogates and values above U+10FFFF are no characters, even when their bytes are well
        // formed.
        if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

// A plain label's run carries no colour, so Itemise gives it the box's colour.
std::vector<RichRun> RunsOf(const Text& text) {
    if (text.richText) return ParseRichText(text.text, text.fontSize, text.bold);
    RichRun run;
    run.text = text.text;
    run.bold = text.bold;
    run.size = text.fontSize;
    return {run};
}

namespace {

// The runs as one stream of items, each with its style.
struct Itemised {
    std::vector<Style> styles;
    std::vector<Item> items;
};

Itemised Itemise(const std::vector<RichRun>& runs, const TextBox& box) {
    Itemised out;
    for (const RichRun& run : runs) {
        Color c = run.color.value_or(box.color);
        // A tag's colour keeps the label's fade: alpha 0.5 inside a label at 0.55 is drawn at
        // 0.275.
        if (run.color) c.a *= box.color.a;
        out.styles.push_back({run.bold, PixelSize(std::max(run.size, box.smallestSize), box.scale), c});
        const int s = static_cast<int>(out.styles.size()) - 1;
        if (run.pos) {
            // With a width of 500, 62% stops at 310 pixels; a plain 120 at scale 0.5 stops at 60.
            Item stop{Item::Stop};
            stop.stopX = run.posIsFraction ? *run.pos * box.width : *run.pos * box.scale;
            out.items.push_back(stop);
        }
        for (char32_t cp : DecodeUtf8(run.text)) {
            // Dropped so that a CR LF pair makes one line break and no glyph.
            if (cp == U'\r') continue;
            out.items.push_back({cp == U'\n' ? Item::Break : IsSpace(cp) ? Item::Space : Item::Glyph, cp, s});
        }
    }
    return out;
}

// Fills lines from the left with the items: words wrap at the box's width, a word wider than the
// whole width is broken between characters. Leaves each line's glyphs at their pen x.
class LineBreaker {
public:
    // Starts with one line, so lines_.back() is valid from the first item on and even an empty
    // text has a line to carry the caret.
    LineBreaker(const Itemised& text, const TextBox& box, GlyphSource& source)
        : text_(text), box_(box), source_(source), lines_(1) {}

    void Run() {
        const std::vector<Item>& items = text_.items;
        for (size_t i = 0; i < items.size();) {
            switch (items[i].kind) {
                case Item::Break:
                    // The break's own style gives the line its height, so a blank line in a large
                    // run is as tall as that run's text.
                    Grow(lines_.back(), StyleOf(items[i]));
                    NewLine();
                    ++i;
                    break;
                case Item::Stop:
                    // The pen jumps to the stop, to the left as well as to the right. Clearing
                    // prev_ keeps the glyph after it from being kerned against one it no longer
                    // touches.
                    x_ = items[i].stopX;
                    prev_ = 0;
                    ++i;
                    break;
                case Item::Space:
                    AddSpace(i);
                    ++i;
                    break;
                case Item::Glyph: i = AddWord(i); break;
            }
        }
    }
    std::vector<Line>& Lines() { return lines_; }
    float PenX() const { return x_; }  // after the last item

private:
    const Style& StyleOf(const Item& it) const { return text_.styles[static_cast<size_t>(it.style)]; }
    // Ascent, descent and skip grow separately, so a line of mixed sizes has room for the tallest
    // of each.
    void Grow(Line& line, const Style& st) {
        const FontMetrics m = source_.Metrics(st.bold, st.pixelSize);
        line.ascent = std::max(line.ascent, m.ascent);
        line.descent = std::max(line.descent, m.descent);
        line.skip = std::max(line.skip, m.lineSkip);
    }
    float Advance(const Item& it) {
        const Style& st = StyleOf(it);
        return source_.Advance(st.bold, st.pixelSize, it.cp);
    }
    // Kerning applies between neighbours of one style.
    float Kern(char32_t before, int beforeStyle, const Item& it) {
        if (beforeStyle != it.style || before == 0) return 0.0f;
        const Style& st = StyleOf(it);
        return source_.Kerning(st.bold, st.pixelSize, before, it.cp);
    }
    void NewLine() {
        lines_.emplace_back();
        x_ = 0;
        prev_ = 0;
        prevStyle_ = -1;
    }
    void Follow(const Item& it) {
        prev_ = it.cp;
        prevStyle_ = it.style;
    }
    void Place(const Item& it) {
        const Style& st = StyleOf(it);
        // Kerning moves the pen before the glyph's x is recorded, the advance after it.
        x_ += Kern(prev_, prevStyle_, it);
        Line& line = lines_.back();
        line.glyphs.push_back({it.cp, st.bold, st.pixelSize, x_, 0, st.color});
        x_ += Advance(it);
        // The maximum matters after a stop to the left, where the pen can end short of glyphs
        // already placed.
        line.width = std::max(line.width, x_);
        Grow(line, st);
        Follow(it);
    }
    // A space does not wrap by itself: one that passes the right edge stays on its line and the
    // next word moves down. It moves the pen but not the line's width.
    void AddSpace(size_t i) {
        const Item& it = text_.items[i];
        Grow(lines_.back(), StyleOf(it));
        // Spaces at the start of a wrapped line are dropped.
        const bool wrappedStart = lines_.size() > 1 && !lines_.back().HasGlyphs() && x_ == 0 && i > 0 &&
                                  text_.items[i - 1].kind != Item::Break;
        if (wrappedStart) return;
        x_ += Kern(prev_, prevStyle_, it) + Advance(it);
        Follow(it);
    }
    // A word: the glyphs from `i` up to the next space, break or stop. Returns where it ends.
    size_t AddWord(size_t i) {
        const std::vector<Item>& items = text_.items;
        size_t end = i;
        float w = 0;
        char32_t p = prev_;
        int ps = prevStyle_;
        // The whole word is measured before a glyph is placed, with the kerning against what
        // precedes it.
        for (; end < items.size() && items[end].kind == Item::Glyph; ++end) {
            w += Kern(p, ps, items[end]);
            w += Advance(items[end]);
            p = items[end].cp;
            ps = items[end].style;
        }
        const bool lineHasContent = lines_.back().HasGlyphs() || x_ > 0;
        // The half pixel absorbs rounding. In a box 100 wide with the pen at 60, a word of 40
        // fits, while one of 45 starts a new line. On an empty line it stays, since a new line
        // would offer no more room; a width of 0 turns wrapping off.
        if (box_.width > 0 && x_ + w > box_.width + 0.5f && lineHasContent) NewLine();
        for (; i < end; ++i) {
            // Only a word wider than the box is split, and a line takes at least one glyph first,
            // so a box narrower than a character still makes progress.
            if (box_.width > 0 && lines_.back().HasGlyphs() && x_ + Advance(items[i]) > box_.width + 0.5f &&
                w > box_.width)
                NewLine();
            Place(items[i]);
        }
        return end;
    }

    const Itemised& text_;
    const TextBox& box_;
    GlyphSource& source_;
    std::vector<Line> lines_;
    float x_ = 0;
    char32_t prev_ = 0;
    int prevStyle_ = -1;
};

// Stacks the lines from the top by their line skip inside the box (lines without glyphs take the
// box's own size), aligns each, cuts the lines scrolled or fallen out of the box, and puts the caret
// after the last character.
LaidOutText PlaceLines(std::vector<Line>& lines, float penX, const TextBox& box, GlyphSource& source) {
    const int basePixelSize = PixelSize(box.fontSize, box.scale);
    const FontMetrics baseMetrics = source.Metrics(box.bold, basePixelSize);
    float total = 0;
    for (Line& line : lines) {
        // Happens for an empty text and for the line after a final line break, where no item has
        // set a height.
        if (line.skip == 0) {
            line.ascent = baseMetrics.ascent;
            line.descent = baseMetrics.descent;
            line.skip = baseMetrics.lineSkip;
        }
        total += line.skip;
    }
    // The top edge of the first line, with y pointing up. Middle alignment splits the spare height
    // evenly: 80 pixels of lines in a box of 200 start at 140, which leaves 60 above and below.
    float top;
    switch (box.alignment) {
        case TextAlign::TopLeft:
        case TextAlign::TopCenter: top = box.height; break;
        case TextAlign::BottomCenter: top = total; break;
        default: top = (box.height + total) * 0.5f; break;
    }
    const bool left = box.alignment == TextAlign::TopLeft || box.alignment == TextAlign::MiddleLeft;
    const bool right = box.alignment == TextAlign::MiddleRight;
    LaidOutText out;
    out.contentHeight = total;
    float y = top + box.scroll;
    for (size_t li = 0; li < lines.size(); ++li) {
        Line& line = lines[li];
        // Half of the skip beyond ascent and descent goes above the text: with y 200, ascent 30,
        // descent 10 and skip 50 the baseline is 165.
        const float baseline = y - line.ascent - (line.skip - line.ascent - line.descent) * 0.5f;
        y -= line.skip;
        // Lines scrolled above the box are cut; so are those that fall below it, except the first.
        if (box.scroll > 0 && baseline + line.ascent > box.height + 0.5f) continue;
        // Later lines lie lower still, so the loop can end here; contentHeight already counts
        // them.
        if (li > 0 && baseline < 0 && box.height > 0) break;
        const float shift = left ? 0 : right ? box.width - line.width : (box.width - line.width) * 0.5f;
        for (PlacedGlyph& g : line.glyphs) {
            g.x += shift;
            g.baseline = baseline;
            out.glyphs.push_back(g);
        }
        ++out.lines;
        out.caretBaseline = baseline;
        // The last line takes the pen, which includes typed trailing spaces that its width leaves
        // out. When lines are cut at the bottom, the caret stays at the end of the last one kept.
        out.caretX = (li == lines.size() - 1 ? penX : line.width) + shift;
        out.caretPixelSize = line.glyphs.empty() ? basePixelSize : line.glyphs.back().pixelSize;
    }
    return out;
}

}  // namespace

LaidOutText LayoutText(const std::vector<RichRun>& runs, const TextBox& box, GlyphSource& source) {
    const Itemised text = Itemise(runs, box);
    LineBreaker breaker(text, box, source);
    breaker.Run();
    return PlaceLines(breaker.Lines(), breaker.PenX(), box, source);
}

}  // namespace rg
