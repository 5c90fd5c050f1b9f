/*
 * Turns label markup into runs of uniform style, and turns runs back into plain text.
 * ParseRichText scans the input once, gathering characters in a current run while ApplyTag updates
 * the nested style; when a tag changes the style or sets a position, the current run is flushed to
 * the result and a new one begins. Whatever ApplyTag refuses is copied as ordinary characters.
 * EscapeMarkup depends on the parser's noparse handling, so the two must change together.
 */
#include "platform/ui/RichText.h"

#include <algorithm>
#include <cctype>

#include "platform/core/NumberText.h"

namespace rg {
namespace {

const std::string kNoParseOpen = "<noparse>";
const std::string kNoParseClose = "</noparse>";

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Case is ignored in the text only, so the tag passed in must be lower case. The index must not
// exceed the text's size, or the unsigned subtraction wraps round.
bool StartsWithTag(std::string_view text, size_t at, std::string_view tag) {
    if (text.size() - at < tag.size()) return false;
    return Lower(text.substr(at, tag.size())) == tag;
}

// Quotes come off only as a matching pair; a value with a quote at one end keeps it and then
// usually fails to parse.
std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A plain decimal number filling the whole text (no sign).
std::optional<float> Number(std::string_view s) {
    if (s.empty() || s.front() == '+' || s.front() == '-') return std::nullopt;
    return ParseFloat(s);
}

// Colours and sizes are stacks whose last element is in force, while bold only needs a nesting
// depth. The sizes stack is never empty: ParseRichText pushes the base size first and a closing
// tag leaves that one in place.
struct Style {
    std::vector<Color> colors;
    int bold = 0;
    std::vector<float> sizes;
};

// Applies one tag's content (between < and >) to the style; false when it is not a tag we know.
bool ApplyTag(std::string_view tag, Style& style, std::optional<float>& pos, bool& posIsFraction, bool& lineBreak) {
    const bool closing = !tag.empty() && tag.front() == '/';
    if (closing) tag.remove_prefix(1);
    // Without an equals sign find returns npos, and the substr below then takes the whole tag as
    // the name.
    const size_t eq = tag.find('=');
    const std::string name = Lower(tag.substr(0, eq));
    const std::string_view value = eq == std::string_view::npos ? std::string_view{} : Unquote(tag.substr(eq + 1));
    const bool hasValue = eq != std::string_view::npos;

    if (closing) {
        if (hasValue) return false;
        if (name == "color") {
            if (!style.colors.empty()) style.colors.pop_back();
        } else if (name == "b") {
            style.bold = std::max(0, style.bold - 1);
        } else if (name == "size") {
            if (style.sizes.size() > 1) style.sizes.pop_back();
        } else if (name != "pos") {
            // A closing pos tag is accepted and has no effect, since a position applies to a
            // starting point and opens no nested style.
            return false;
        }
        return true;
    }
    if (name == "b" && !hasValue) {
        ++style.bold;
        return true;
    }
    if (name == "br" && !hasValue) {
        lineBreak = true;
        return true;
    }
    if (name == "color" && hasValue) {
        const std::optional<Color> c = ParseTagColor(value);
        if (!c) return false;
        style.colors.push_back(*c);
        return true;
    }
    if (name == "size" && hasValue && !value.empty()) {
        // Relative forms build on the innermost size in force: with 40 current, -15 gives 25 and
        // 80% gives 32.
        const float current = style.sizes.back();
        std::optional<float> size;
        if (value.front() == '+' || value.front() == '-') {
            // The sign is cut off before parsing and Number refuses another one, so a value such
            // as +-5 is rejected.
            if (auto d = Number(value.substr(1))) size = current + (value.front() == '-' ? -*d : *d);
        } else if (value.back() == '%') {
            if (auto p = Number(value.substr(0, value.size() - 1))) size = current * *p / 100.0f;
        } else if (value.size() > 2 && value.substr(value.size() - 2) == "px") {
            size = Number(value.substr(0, value.size() - 2));
        } else {
            size = Number(value);
        }
        if (!size) return false;
        // The floor keeps a large reduction usable: 10 with -15 would be -5 and becomes 1.
        style.sizes.push_back(std::max(1.0f, *size));
        return true;
    }
    if (name == "pos" && hasValue && !value.empty()) {
        if (value.back() == '%') {
            auto p = Number(value.substr(0, value.size() - 1));
            if (!p) return false;
            // Percentages are stored as a fraction of the line width, so 62% becomes 0.62, and the
            // flag tells layout which unit to apply.
            pos = *p / 100.0f;
            posIsFraction = true;
        } else {
            auto px = Number(
                value.size() > 2 && value.substr(value.size() - 2) == "px" ? value.substr(0, value.size() - 2) : value);
            if (!px) return false;
            pos = *px;
            posIsFraction = false;
        }
        return true;
    }
    return false;
}

}  // namespace

std::optional<Color> ParseTagColor(std::string_view value) {
    if (value.empty()) return std::nullopt;
    if (value.front() != '#') {
        static const struct {
            const char* name;
            Color color;
        } names[] = {{"white", {1, 1, 1, 1}},         {"black", {0, 0, 0, 1}},
                     {"red", {1, 0, 0, 1}},           {"green", {0, 1, 0, 1}},
                     {"blue", {0, 0, 1, 1}},          {"yellow", {1, 0.92f, 0.016f, 1}},
                     {"orange", {1, 0.5f, 0, 1}},     {"purple", {0.63f, 0.13f, 0.94f, 1}},
                     {"grey", {0.5f, 0.5f, 0.5f, 1}}, {"gray", {0.5f, 0.5f, 0.5f, 1}}};
        const std::string lower = Lower(value);
        for (const auto& n : names)
            if (lower == n.name) return n.color;
        return std::nullopt;
    }
    const std::string_view hex = value.substr(1);
    const size_t n = hex.size();
    // Three or four digits are the short form, one per channel; six or eight use two per channel.
    // The optional last channel is alpha, which stays 1 when absent.
    if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
    const bool shortForm = n <= 4;
    float channels[4] = {1, 1, 1, 1};
    const size_t count = shortForm ? n : n / 2;
    for (size_t i = 0; i < count; ++i) {
        int v;
        if (shortForm) {
            const int d = HexDigit(hex[i]);
            if (d < 0) return std::nullopt;
            // Multiplying by 17 repeats the digit, as in 8 to 0x88 (136) and f to 0xff (255), so
            // the short form spans the full range.
            v = d * 17;
        } else {
            const int hi = HexDigit(hex[2 * i]), lo = HexDigit(hex[2 * i + 1]);
            if (hi < 0 || lo < 0) return std::nullopt;
            v = hi * 16 + lo;
        }
        channels[i] = static_cast<float>(v) / 255.0f;
    }
    return Color{channels[0], channels[1], channels[2], channels[3]};
}

std::string PlainText(const std::vector<RichRun>& runs) {
    std::string text;
    for (const RichRun& run : runs) {
        // This tests whether a position is present, not its value, so a run placed at 0 also gets
        // its tab.
        if (run.pos && !text.empty() && text.back() != '\n') text += '\t';
        text += run.text;
    }
    return text;
}

std::string EscapeMarkup(std::string_view literal) {
    std::string out;
    out.reserve(literal.size());
    for (char c : literal) {
        // Each '<' gets a noparse pair of its own. A literal that itself contains the closing
        // noparse tag therefore cannot end the protection early, because that tag's '<' is wrapped
        // as well.
        if (c == '<') out += kNoParseOpen + "<" + kNoParseClose;
        else out += c;
    }
    return out;
}

std::vector<RichRun> ParseRichText(std::string_view text, float baseSize, bool baseBold) {
    Style style;
    style.sizes.push_back(baseSize);
    std::vector<RichRun> runs;
    RichRun current;
    // Builds an empty run from the innermost colour and size. With baseBold set, closing b tags
    // cannot make the text regular.
    auto styleNow = [&] {
        RichRun r;
        if (!style.colors.empty()) r.color = style.colors.back();
        r.bold = baseBold || style.bold > 0;
        r.size = style.sizes.back();
        return r;
    };
    auto flush = [&] {
        // Empty runs vanish unless they carry a position, which is kept even with no text after
        // it.
        if (current.text.empty() && !current.pos) return;
        // Neighbours of equal style are joined, so an empty pair of b tags inside a word still
        // yields one run. A positioned run must stay separate, or its position would be lost.
        if (!runs.empty() && !current.pos && runs.back().SameStyle(current)) runs.back().text += current.text;
        else runs.push_back(std::move(current));
        // The fresh run has no style yet, so callers that go on adding text must assign one
        // straight away.
        current = RichRun{};
    };
    current = styleNow();

    size_t i = 0;
    while (i < text.size()) {
        // This comes before ordinary tags so that nothing inside the block is interpreted. Without
        // a closing tag the block runs to the end of the text, where the min below keeps the index
        // in range.
        if (text[i] == '<' && StartsWithTag(text, i, kNoParseOpen)) {
            const size_t start = i + kNoParseOpen.size();
            size_t end = start;
            while (end < text.size() && !StartsWithTag(text, end, kNoParseClose)) ++end;
            current.text.append(text.substr(start, end - start));
            i = std::min(text.size(), end + kNoParseClose.size());
            continue;
        }
        if (text[i] == '<') {
            const size_t close = text.find('>', i + 1);
            const size_t nextOpen = text.find('<', i + 1);
            // Another '<' before the next '>' means this one opens no tag, so a lone less-than
            // sign does not swallow a real tag further on.
            if (close != std::string_view::npos && (nextOpen == std::string_view::npos || close < nextOpen)) {
                std::optional<float> pos;
                bool posIsFraction = true, lineBreak = false;
                Style before = style;
                if (ApplyTag(text.substr(i + 1, close - i - 1), style, pos, posIsFraction, lineBreak)) {
                    if (pos) {
                        // A position starts a new run even when the style is unchanged, because a
                        // run holds a single position.
                        flush();
                        current = styleNow();
                        current.pos = pos;
                        current.posIsFraction = posIsFraction;
                    } else if (lineBreak) {
                        current.text += '\n';
                    } else {
                        RichRun next = styleNow();
                        if (!next.SameStyle(current)) {
                            // A style tag directly after a pos tag must not lose the position.
                            // With pos 50% followed by b and then text, the still empty run is
                            // restyled instead of flushed, giving one bold run at 0.5.
                            const std::optional<float> keptPos = current.text.empty() ? current.pos : std::nullopt;
                            const bool keptFraction = current.posIsFraction;
                            if (!keptPos) flush();
                            current = next;
                            current.pos = keptPos;
                            current.posIsFraction = keptFraction;
                        }
                    }
                    i = close + 1;
                    continue;
                }
                style = before;
            }
        }
        // Copying byte by byte is fine for UTF-8, since the bytes of a multi-byte character never
        // equal an ASCII markup character.
        current.text += text[i];
        ++i;
    }
    flush();
    return runs;
}

}  // namespace rg
