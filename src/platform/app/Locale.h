#pragma once
#include <functional>
#include <string>

namespace rg {

// Reads one environment variable; null when it is not set.
using EnvLookup = std::function<const char*(const char*)>;

// The language of the texts from the environment, as gettext programs choose theirs: the locale
// of the messages is the first of LC_ALL, LC_MESSAGES and LANG that is set; when it is C or POSIX
// the texts are untranslated ("en"). Otherwise each entry of LANGUAGE (a colon-separated list),
// then that locale: the first that names Catalan, Spanish or English gives "ca", "es" or "en".
// "" when none does.
std::string LanguageFromEnvironment(const EnvLookup& lookup);

// LanguageFromEnvironment over the process environment, English when it names none of the three.
std::string DetectSystemLanguage();

}  // namespace rg
