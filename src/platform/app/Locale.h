#pragma once
#include <string>

namespace rg {
// The two-letter code of the system's first preferred language (SDL reads LANG, then LANGUAGE),
// or "" when none is set.
std::string DetectSystemLanguage();
}  // namespace rg
