#pragma once
// Rich-text markup of labels, parsed into runs of uniform style:
//   <color=#RGB|#RGBA|#RRGGBB|#RRGGBBAA|name>…</color>   <b>…</b>
//   <size=40> absolute, <size=-15> / <size=+5> relative, <size=80%> of the current size …</size>
//   <pos=62%> (or <pos=120>, reference pixels): the text after it starts at that x in the line
//   <br> a line break
//   <noparse>…</noparse> the text inside is shown as written, tags and all
// Tags nest; an unknown or malformed tag stays in the text as written, a stray closing tag of a
// known kind is dropped.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Color.h"

namespace rg {

struct RichRun {
    std::string text;            // UTF-8, may hold '\n'
    std::optional<Color> color;  // none: the label's own colour
    bool bold = false;
    float size = 0;  // reference pixels
    // The run starts at this x of the line: a fraction of the line width, or reference pixels.
    std::optional<float> pos;
    bool posIsFraction = true;

    bool SameStyle(const RichRun& o) const { return color == o.color && bold == o.bold && size == o.size; }
};

std::vector<RichRun> ParseRichText(std::string_view text, float baseSize, bool baseBold);

// The text of the runs as a player reads it: markup applied, tags gone; a positioned run
// starting inside a line is set apart by a tab.
std::string PlainText(const std::vector<RichRun>& runs);

// `literal` as markup that shows it exactly as written (every '<' is made inert).
std::string EscapeMarkup(std::string_view literal);

// A colour value of a tag: #RGB, #RGBA, #RRGGBB, #RRGGBBAA or a few names; empty when invalid.
std::optional<Color> ParseTagColor(std::string_view value);

}  // namespace rg
