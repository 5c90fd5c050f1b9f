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

struct Line {
    std::vector<PlacedGlyph> glyphs;
    float width = 0;  // right edge of the last visible glyph
    float ascent = 0, descent = 0, skip = 0;
    bool HasGlyphs() const { return !glyphs.empty(); }
};

bool IsSpace(char32_t c) { return c == U' ' || c == U'\t'; }

}  // namespace

int PixelSize(float referenceSize, float scale) {
    return std::max(1, static_cast<int>(std::lround(referenceSize * scale)));
}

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
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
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

std::vector<RichRun> RunsOf(const Text& text) {
    if (text.richText) return ParseRichText(text.text, text.fontSize, text.bold);
    RichRun run;
    run.text = text.text;
    run.bold = text.bold;
    run.size = text.fontSize;
    return {run};
}

LaidOutText LayoutText(const std::vector<RichRun>& runs, const TextBox& box, GlyphSource& source) {
    std::vector<Style> styles;
    std::vector<Item> items;
    for (const RichRun& run : runs) {
        Color c = run.color.value_or(box.color);
        if (run.color) c.a *= box.color.a;
        styles.push_back({run.bold, PixelSize(std::max(run.size, box.smallestSize), box.scale), c});
        const int s = static_cast<int>(styles.size()) - 1;
        if (run.pos) {
            Item stop{Item::Stop};
            stop.stopX = run.posIsFraction ? *run.pos * box.width : *run.pos * box.scale;
            items.push_back(stop);
        }
        for (char32_t cp : DecodeUtf8(run.text)) {
            if (cp == U'\r') continue;
            Item it{cp == U'\n' ? Item::Break : IsSpace(cp) ? Item::Space : Item::Glyph, cp, s};
            items.push_back(it);
        }
    }
    const Style baseStyle{box.bold, PixelSize(box.fontSize, box.scale), box.color};

    std::vector<Line> lines(1);
    float x = 0;
    char32_t prev = 0;
    int prevStyle = -1;
    auto styleOf = [&](const Item& it) -> const Style& { return styles[static_cast<size_t>(it.style)]; };
    auto grow = [&](Line& line, const Style& st) {
        const FontMetrics m = source.Metrics(st.bold, st.pixelSize);
        line.ascent = std::max(line.ascent, m.ascent);
        line.descent = std::max(line.descent, m.descent);
        line.skip = std::max(line.skip, m.lineSkip);
    };
    auto advance = [&](const Item& it) {
        const Style& st = styleOf(it);
        return source.Advance(st.bold, st.pixelSize, it.cp);
    };
    auto kern = [&](const Item& it) {
        if (prevStyle != it.style || prev == 0) return 0.0f;
        const Style& st = styleOf(it);
        return source.Kerning(st.bold, st.pixelSize, prev, it.cp);
    };
    auto newLine = [&] {
        lines.emplace_back();
        x = 0;
        prev = 0;
        prevStyle = -1;
    };
    auto place = [&](const Item& it) {
        const Style& st = styleOf(it);
        x += kern(it);
        Line& line = lines.back();
        line.glyphs.push_back({it.cp, st.bold, st.pixelSize, x, 0, st.color});
        x += advance(it);
        line.width = std::max(line.width, x);
        grow(line, st);
        prev = it.cp;
        prevStyle = it.style;
    };

    for (size_t i = 0; i < items.size();) {
        const Item& it = items[i];
        if (it.kind == Item::Break) {
            grow(lines.back(), styleOf(it));
            newLine();
            ++i;
            continue;
        }
        if (it.kind == Item::Stop) {
            x = it.stopX;
            prev = 0;
            ++i;
            continue;
        }
        if (it.kind == Item::Space) {
            grow(lines.back(), styleOf(it));
            // Spaces at the start of a wrapped line are dropped.
            const bool wrappedStart =
                lines.size() > 1 && !lines.back().HasGlyphs() && x == 0 && i > 0 && items[i - 1].kind != Item::Break;
            if (!wrappedStart) {
                x += kern(it) + advance(it);
                prev = it.cp;
                prevStyle = it.style;
            }
            ++i;
            continue;
        }
        // A word: glyphs up to the next space, break or stop.
        size_t end = i;
        float w = 0;
        {
            char32_t p = prev;
            int ps = prevStyle;
            for (; end < items.size() && items[end].kind == Item::Glyph; ++end) {
                const Item& g = items[end];
                if (ps == g.style && p != 0) w += source.Kerning(styleOf(g).bold, styleOf(g).pixelSize, p, g.cp);
                w += advance(g);
                p = g.cp;
                ps = g.style;
            }
        }
        const bool lineHasContent = lines.back().HasGlyphs() || x > 0;
        if (box.width > 0 && x + w > box.width + 0.5f && lineHasContent) newLine();
        for (; i < end; ++i) {
            // A word longer than the whole width is broken between characters.
            if (box.width > 0 && lines.back().HasGlyphs() && x + advance(items[i]) > box.width + 0.5f && w > box.width)
                newLine();
            place(items[i]);
        }
    }

    // Vertical placement: lines stacked from the top by their line skip.
    LaidOutText out;
    const FontMetrics baseMetrics = source.Metrics(baseStyle.bold, baseStyle.pixelSize);
    float total = 0;
    for (Line& line : lines) {
        if (line.skip == 0) {
            line.ascent = baseMetrics.ascent;
            line.descent = baseMetrics.descent;
            line.skip = baseMetrics.lineSkip;
        }
        total += line.skip;
    }
    float top;
    switch (box.alignment) {
        case TextAlign::TopLeft:
        case TextAlign::TopCenter: top = box.height; break;
        case TextAlign::BottomCenter: top = total; break;
        default: top = (box.height + total) * 0.5f; break;
    }
    const bool left = box.alignment == TextAlign::TopLeft || box.alignment == TextAlign::MiddleLeft;
    const bool right = box.alignment == TextAlign::MiddleRight;
    out.contentHeight = total;
    float y = top + box.scroll;
    for (size_t li = 0; li < lines.size(); ++li) {
        Line& line = lines[li];
        const float baseline = y - line.ascent - (line.skip - line.ascent - line.descent) * 0.5f;
        y -= line.skip;
        // Lines scrolled above the box are cut; so are those that fall below it, except the first.
        if (box.scroll > 0 && baseline + line.ascent > box.height + 0.5f) continue;
        if (li > 0 && baseline < 0 && box.height > 0) break;
        const float shift = left ? 0 : right ? box.width - line.width : (box.width - line.width) * 0.5f;
        for (PlacedGlyph& g : line.glyphs) {
            g.x += shift;
            g.baseline = baseline;
            out.glyphs.push_back(g);
        }
        ++out.lines;
        out.caretBaseline = baseline;
        out.caretX = (li == lines.size() - 1 ? x : line.width) + shift;
        out.caretPixelSize = line.glyphs.empty() ? baseStyle.pixelSize : line.glyphs.back().pixelSize;
    }
    return out;
}

}  // namespace rg
