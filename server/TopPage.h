#pragma once
// GET /top: the board as a plain HTML page, readable on a phone, with a name search.

#include <string>
#include <string_view>

namespace lbserver {

// `&`, `<`, `>`, `"` and `'` as entities.
std::string EscapeHtml(std::string_view text);

// The page for the service's rows text (its list reply); `search` (may be empty) marks the rows
// whose name contains it, ignoring ASCII case, and says their ranks at the top.
std::string RenderTopPage(std::string_view rowsText, std::string_view search);

}  // namespace lbserver
